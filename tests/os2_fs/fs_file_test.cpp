/*
 * Files through handles and names: open actions, access and sharing,
 * buffered reads, short writes on a full disk, moves, deletes and
 * directories, floppy disk changes and write protection.
 */
#include "layer_machine.h"

#include "machine.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace os2;

namespace {

// Wraps DosOpen with defaults for the arguments few tests vary. The action is passed back even
// when the open fails, and starts from 0 so that it is never an unset value.
USHORT open_file(const char* path, HFILE* hf, USHORT flags, USHORT mode, ULONG size = 0,
                 USHORT* action = nullptr, USHORT attr = 0) {
    USHORT a = 0;
    USHORT rc = DosOpen(path, hf, &a, size, attr, flags, mode, 0);
    if (action) {
        *action = a;
    }
    return rc;
}

// Makes a single DosWrite call, so s must stay within the 65535 bytes a USHORT can count. A full
// disk shows only as a smaller *done beside NO_ERROR; a caller that leaves done out does not see a
// short write.
USHORT write_all(HFILE hf, const std::string& s, USHORT* done = nullptr) {
    USHORT d = 0;
    USHORT rc = DosWrite(hf, s.data(), static_cast<USHORT>(s.size()), &d);
    if (done) {
        *done = d;
    }
    return rc;
}

// A mode needs a sharing part as well as an access part: the access bits alone are refused with
// ERROR_INVALID_ACCESS, as InitialSizeAttributesAndModes checks.
const USHORT RW_NONE = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
const USHORT RO_NONE = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

TEST(FsOpen, ActionsForExistingAndMissingFiles) {
    TestMachine m;
    struct Case {
        bool exists;
        USHORT flags;
        USHORT rc;
        USHORT action;
        const char* after; /* file contents after the call, "-" = no file */
    };
    // The flags say separately what to do with an existing file and with a missing one. When the
    // flags give no action for the situation found, the open fails with ERROR_OPEN_FAILED and the
    // file stays as it was. Flags that make no valid request at all give ERROR_INVALID_ACCESS.
    const Case cases[] = {
        {true, FILE_OPEN, NO_ERROR, FILE_EXISTED, "old"},
        {true, FILE_OPEN | FILE_CREATE, NO_ERROR, FILE_EXISTED, "old"},
        {true, FILE_TRUNCATE, NO_ERROR, FILE_TRUNCATED, ""},
        {true, FILE_TRUNCATE | FILE_CREATE, NO_ERROR, FILE_TRUNCATED, ""},
        {true, FILE_CREATE, ERROR_OPEN_FAILED, 0, "old"},
        {false, FILE_CREATE, NO_ERROR, FILE_CREATED, ""},
        {false, FILE_TRUNCATE | FILE_CREATE, NO_ERROR, FILE_CREATED, ""},
        {false, FILE_OPEN, ERROR_OPEN_FAILED, 0, "-"},
        {false, FILE_TRUNCATE, ERROR_OPEN_FAILED, 0, "-"},
        {false, 0, ERROR_INVALID_ACCESS, 0, "-"},
        {false, 0x0003 | FILE_CREATE, ERROR_INVALID_ACCESS, 0, "-"},
    };
    for (const Case& c : cases) {
        // Every row starts without the file, whatever the row before left behind; removing a
        // missing file is not an error here.
        std::filesystem::remove(m.host("drives/C/F.TXT"));
        if (c.exists) {
            m.put("drives/C/F.TXT", "old");
        }
        HFILE hf = 0;
        USHORT action = 0;
        USHORT rc = open_file("C:\\F.TXT", &hf, c.flags, RW_NONE, 0, &action);
        EXPECT_EQ(rc, c.rc) << "flags " << c.flags << " exists " << c.exists;
        // Only a successful open yields a handle and a meaningful action. The handle is closed
        // before the host file is examined and before the next row removes it.
        if (rc == NO_ERROR) {
            EXPECT_EQ(action, c.action) << "flags " << c.flags;
            EXPECT_EQ(DosClose(hf), NO_ERROR);
        }
        // "-" stands for a missing file, which keeps it apart from the empty string of a created
        // or truncated one.
        EXPECT_EQ(m.exists("drives/C/F.TXT") ? m.get("drives/C/F.TXT") : "-", c.after)
            << "flags " << c.flags << " exists " << c.exists;
    }
}

TEST(FsOpen, InitialSizeAttributesAndModes) {
    TestMachine m;
    HFILE hf;
    ASSERT_EQ(open_file("C:\\NEW.DAT", &hf, FILE_CREATE, RW_NONE, 3000), NO_ERROR);
    ULONG pos = 0;
    // Seeking to offset 0 from the end returns the file's size as the new position, so this reads
    // the size through the handle; the host file is checked after the close.
    EXPECT_EQ(DosChgFilePtr(hf, 0, FILE_END, &pos), NO_ERROR);
    EXPECT_EQ(pos, 3000u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_EQ(std::filesystem::file_size(m.host("drives/C/NEW.DAT")), 3000u);
    /* A read-only file opens for reading only and cannot be replaced. */
    ASSERT_EQ(open_file("C:\\RO.DAT", &hf, FILE_CREATE, RW_NONE, 0, nullptr, FILE_READONLY),
              NO_ERROR);
    EXPECT_EQ(write_all(hf, "abc"), NO_ERROR); /* the creating handle may write */
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    // The attribute blocks write access even with the plain open action. The next line asks only
    // for read access but wants to truncate, which is refused as well.
    EXPECT_EQ(open_file("C:\\RO.DAT", &hf, FILE_OPEN, RW_NONE), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open_file("C:\\RO.DAT", &hf, FILE_TRUNCATE, RO_NONE), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("C:\\RO.DAT", 0), ERROR_ACCESS_DENIED);
    ASSERT_EQ(open_file("C:\\RO.DAT", &hf, FILE_OPEN, RO_NONE), NO_ERROR);
    // This handle was opened for reading, so unlike the creating handle above it may not write;
    // the size of 3 below shows that nothing was added to "abc".
    EXPECT_EQ(write_all(hf, "x"), ERROR_ACCESS_DENIED);
    FILESTATUS st;
    ASSERT_EQ(DosQFileInfo(hf, 1, &st, sizeof st), NO_ERROR);
    // The unary plus makes a plain value of the field, so EXPECT_EQ does not have to bind a
    // reference to a structure member. The mask ignores other attributes that may be set.
    EXPECT_EQ(+st.attrFile & FILE_READONLY, FILE_READONLY);
    EXPECT_EQ(+st.cbFile, 3u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    /* Bad modes. */
    EXPECT_EQ(open_file("C:\\X", &hf, FILE_CREATE, OPEN_ACCESS_READWRITE), ERROR_INVALID_ACCESS);
    // 3 in the access bits is none of read-only, write-only and read-write; the line above fails
    // for the other reason, a missing sharing part.
    EXPECT_EQ(open_file("C:\\X", &hf, FILE_CREATE, 3 | OPEN_SHARE_DENYNONE), ERROR_INVALID_ACCESS);
    /* A write-only handle cannot read. */
    ASSERT_EQ(open_file("C:\\W.DAT", &hf, FILE_CREATE, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE),
              NO_ERROR);
    char c;
    USHORT got;
    EXPECT_EQ(DosRead(hf, &c, 1, &got), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    // The first close gave the handle back, so the second finds nothing under that number.
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
}

TEST(FsOpen, SharingBetweenHandles) {
    TestMachine m;
    m.put("drives/C/S.DAT", "data");
    // Each row opens the file with first, keeps that handle, and expects rc from a second open.
    struct Case {
        USHORT first;
        USHORT second;
        USHORT rc;
    };
    const USHORT R = OPEN_ACCESS_READONLY, W = OPEN_ACCESS_WRITEONLY, RW = OPEN_ACCESS_READWRITE;
    const USHORT DRW = OPEN_SHARE_DENYREADWRITE, DW = OPEN_SHARE_DENYWRITE,
                 DR = OPEN_SHARE_DENYREAD, DN = OPEN_SHARE_DENYNONE;
    const USHORT SV = ERROR_SHARING_VIOLATION;
    // An open is refused in two ways: its access is denied by the handle already there, or its own
    // sharing mode denies an access that handle already has. With R | DW first, W | DN fails the
    // first way; with W | DN first, R | DW fails the second. W | DR twice succeeds because neither
    // side reads.
    const Case cases[] = {
        {R | DN, R | DN, NO_ERROR}, {R | DN, RW | DN, NO_ERROR}, {R | DW, R | DN, NO_ERROR},
        {R | DW, W | DN, SV},       {R | DN, R | DW, NO_ERROR},  {W | DN, R | DW, SV},
        {R | DRW, R | DN, SV},      {R | DN, R | DRW, SV},       {R | DR, R | DN, SV},
        {R | DR, W | DN, NO_ERROR}, {W | DR, W | DR, NO_ERROR},  {R | DR, R | DR, SV},
        {W | DN, W | DN, NO_ERROR}, {RW | DW, R | DW, SV},       {R | DW, R | DW, NO_ERROR},
    };
    for (const Case& c : cases) {
        HFILE a, b = 0;
        ASSERT_EQ(open_file("C:\\S.DAT", &a, FILE_OPEN, c.first), NO_ERROR);
        // The second open spells the name in lower case, so the conflict must be found on the file
        // itself and not by comparing the names as given.
        EXPECT_EQ(open_file("c:\\s.dat", &b, FILE_OPEN, c.second), c.rc)
            << std::hex << c.first << " then " << c.second;
        if (c.rc == NO_ERROR) {
            DosClose(b);
        }
        DosClose(a);
    }
    /* An open file cannot be deleted, moved or replaced by another open. */
    HFILE a, b;
    ASSERT_EQ(open_file("C:\\S.DAT", &a, FILE_OPEN, R | DN), NO_ERROR);
    EXPECT_EQ(DosDelete("C:\\S.DAT", 0), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosMove("C:\\S.DAT", "C:\\T.DAT", 0), ERROR_SHARING_VIOLATION);
    // Truncation is treated like other write access: a first handle that denies nothing lets it
    // through, while the deny-write handle opened next makes the same call fail.
    EXPECT_EQ(open_file("C:\\S.DAT", &b, FILE_TRUNCATE, RW | DN), NO_ERROR);
    DosClose(b);
    DosClose(a);
    ASSERT_EQ(open_file("C:\\S.DAT", &a, FILE_OPEN, R | DW), NO_ERROR);
    EXPECT_EQ(open_file("C:\\S.DAT", &b, FILE_TRUNCATE, RW | DN), ERROR_SHARING_VIOLATION);
    DosClose(a);
    // With both handles closed, the delete that was refused above succeeds.
    EXPECT_EQ(DosDelete("C:\\S.DAT", 0), NO_ERROR);
}

TEST(FsReadWrite, BufferedReadsSeeWritesOfOtherHandles) {
    TestMachine m;
    std::string data;
    // Each byte follows from its position, so a read from a wrong place shows up: byte 20000 is
    // 'a' + 20000 % 26, which is 'g'.
    for (int i = 0; i < 40000; i++) {
        data += static_cast<char>('a' + i % 26);
    }
    m.put("drives/C/BIG.DAT", data);
    HFILE r, w;
    ASSERT_EQ(open_file("C:\\BIG.DAT", &r, FILE_OPEN, RO_NONE), NO_ERROR);
    /* One byte at a time, as the line reader does. */
    std::string got;
    char c;
    USHORT n;
    // The loop leaves r at position 20000, exactly where the other handle writes next.
    for (int i = 0; i < 20000; i++) {
        ASSERT_EQ(DosRead(r, &c, 1, &n), NO_ERROR);
        ASSERT_EQ(n, 1);
        got += c;
    }
    EXPECT_EQ(got, data.substr(0, 20000));
    /* Another handle changes bytes the read buffer already holds. */
    ASSERT_EQ(open_file("C:\\BIG.DAT", &w, FILE_OPEN, RW_NONE), NO_ERROR);
    ULONG pos;
    ASSERT_EQ(DosChgFilePtr(w, 20000, FILE_BEGIN, &pos), NO_ERROR);
    ASSERT_EQ(write_all(w, "XYZ"), NO_ERROR);
    char buf[3];
    // The file had "ghi" here; getting that back would mean stale bytes were served from the
    // buffer.
    ASSERT_EQ(DosRead(r, buf, 3, &n), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), "XYZ");
    /* Seeks move within and outside the buffer. */
    ASSERT_EQ(DosChgFilePtr(r, -5, FILE_CURRENT, &pos), NO_ERROR);
    // The three bytes just read put r at 20003, and 5 back from there is 19998.
    EXPECT_EQ(pos, 19998u);
    ASSERT_EQ(DosRead(r, buf, 3, &n), NO_ERROR);
    // The read spans the edge of the change: two original bytes, then the first of the three new
    // ones.
    EXPECT_EQ(std::string(buf, n), data.substr(19998, 2) + "X");
    ASSERT_EQ(DosChgFilePtr(r, -2, FILE_END, &pos), NO_ERROR);
    // Static, to keep 64000 bytes off the stack. The size also exceeds the whole file, so the
    // reads below must stop at its end.
    static char big[64000];
    ASSERT_EQ(DosRead(r, big, sizeof big, &n), NO_ERROR);
    // Only the last 2 of 40000 bytes remain, so the count is short without an error; the next
    // read, at the end, gives 0 and still NO_ERROR.
    EXPECT_EQ(n, 2);
    ASSERT_EQ(DosRead(r, big, sizeof big, &n), NO_ERROR);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(DosChgFilePtr(r, -1, FILE_BEGIN, &pos), ERROR_NEGATIVE_SEEK);
    // 7 is not one of the origins FILE_BEGIN, FILE_CURRENT and FILE_END.
    EXPECT_EQ(DosChgFilePtr(r, 0, 7, &pos), ERROR_INVALID_FUNCTION);
    /* A large read in one piece. */
    ASSERT_EQ(DosChgFilePtr(r, 100, FILE_BEGIN, &pos), NO_ERROR);
    ASSERT_EQ(DosRead(r, big, 30000, &n), NO_ERROR);
    EXPECT_EQ(n, 30000);
    // Bytes 100 to 129 lie before the overwritten place at 20000, so the original data is still
    // the right comparison.
    EXPECT_EQ(std::string(big, 30), data.substr(100, 30));
    DosClose(r);
    DosClose(w);
}

/* The same host file reached through two drives: a disk folder that lies
 * inside drive C:'s folder. A write through C: reaches what A: has read. */
TEST(FsReadWrite, BufferedReadsSeeWritesThroughAnotherDrive) {
    TestMachine m;
    std::string data(20000, 'd');
    m.put("drives/C/SHARE/F.DAT", data);
    // symlink fails if the name is taken, so the disk folder has to go first. The link then makes
    // A: show the contents of C:\SHARE.
    remove_tree(m.host("disks/one"));
    ASSERT_EQ(symlink(m.host("drives/C/SHARE").c_str(), m.host("disks/one").c_str()), 0);
    HFILE r, w;
    ASSERT_EQ(open_file("A:\\F.DAT", &r, FILE_OPEN, RO_NONE), NO_ERROR);
    ASSERT_EQ(open_file("C:\\SHARE\\F.DAT", &w, FILE_OPEN, RW_NONE), NO_ERROR);
    char buf[10];
    USHORT n;
    // Ten bytes are read and r stands at 10, where w writes next. The two handles have different
    // drives and paths, so only the identity of the host file connects them.
    ASSERT_EQ(DosRead(r, buf, sizeof buf, &n), NO_ERROR);
    ASSERT_EQ(n, sizeof buf);
    ULONG pos;
    ASSERT_EQ(DosChgFilePtr(w, 10, FILE_BEGIN, &pos), NO_ERROR);
    ASSERT_EQ(write_all(w, "XYZ"), NO_ERROR);
    ASSERT_EQ(DosRead(r, buf, 3, &n), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), "XYZ");
    DosClose(r);
    DosClose(w);
}

TEST(FsReadWrite, WriteThatDoesNotFitWritesWhatFits) {
    /* 16 clusters of 512 bytes; 3 are taken by a 1100-byte file. */
    TestMachine m("", 16 * 512, 512);
    // 1100 bytes need 3 clusters, as two hold only 1024; that leaves 13 of the 16.
    m.put("drives/C/TAKEN.DAT", std::string(1100, 't'));
    FSALLOCATE a;
    // Drive 3 is C:, and level 1 asks for the allocation figures.
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnit, 16u);
    EXPECT_EQ(+a.cUnitAvail, 13u);
    EXPECT_EQ(+a.cSectorUnit * a.cbSector, 512u);
    HFILE hf;
    ASSERT_EQ(open_file("C:\\FILL.DAT", &hf, FILE_CREATE, RW_NONE), NO_ERROR);
    std::string chunk(5000, 'x');
    USHORT done = 0;
    EXPECT_EQ(write_all(hf, chunk, &done), NO_ERROR);
    // 5000 bytes occupy 10 clusters, the last one partly, so room for more is left both in that
    // cluster and in 3 free ones.
    EXPECT_EQ(done, 5000);
    EXPECT_EQ(write_all(hf, chunk, &done), NO_ERROR);
    EXPECT_EQ(done, 13 * 512 - 5000); /* what fits */
    EXPECT_EQ(write_all(hf, "more", &done), NO_ERROR);
    // A full disk is not an error for DosWrite: the call succeeds and only the count of 0 tells
    // the caller.
    EXPECT_EQ(done, 0);
    /* Overwriting inside the file needs no room. */
    ULONG pos;
    ASSERT_EQ(DosChgFilePtr(hf, 0, FILE_BEGIN, &pos), NO_ERROR);
    EXPECT_EQ(write_all(hf, "head", &done), NO_ERROR);
    EXPECT_EQ(done, 4);
    // Drive 0 means the current drive, here C: again; the overwrite has neither taken nor freed a
    // cluster.
    ASSERT_EQ(DosQFSInfo(0, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnitAvail, 0u);
    DosClose(hf);
    EXPECT_EQ(std::filesystem::file_size(m.host("drives/C/FILL.DAT")), 13u * 512);
    /* An initial size that does not fit fails and leaves no file. */
    EXPECT_EQ(open_file("C:\\BIG.DAT", &hf, FILE_CREATE, RW_NONE, 600), ERROR_DISK_FULL);
    EXPECT_FALSE(m.exists("drives/C/BIG.DAT"));
    /* Replacing a file with an initial size that does not fit keeps it as it was. */
    m.put("drives/C/KEEP.DAT", "keep");
    // 4096 bytes need 8 clusters and none is free. The size must be checked before the old
    // contents are dropped, or "keep" would be lost.
    EXPECT_EQ(open_file("C:\\KEEP.DAT", &hf, FILE_TRUNCATE, RW_NONE, 4096), ERROR_DISK_FULL);
    EXPECT_EQ(m.get("drives/C/KEEP.DAT"), "keep");
    // Deleted so that its cluster does not count below: 16 less the 13 of FILL.DAT gives the 3
    // expected there.
    EXPECT_EQ(DosDelete("C:\\KEEP.DAT", 0), NO_ERROR);
    /* Space freed behind the layer's back is seen at the next call. */
    std::filesystem::remove(m.host("drives/C/TAKEN.DAT"));
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnitAvail, 3u);
    // The same request that failed before now fits: 600 bytes take 2 of the 3 free clusters.
    ASSERT_EQ(open_file("C:\\BIG.DAT", &hf, FILE_CREATE, RW_NONE, 600), NO_ERROR);
    DosClose(hf);
}

TEST(FsReadWrite, StandardHandles) {
    TestMachine m;
    // Each capture has to be collected before the output is checked; standard output and standard
    // error are taken one after the other to show that handles 1 and 2 do not mix.
    testing::internal::CaptureStdout();
    USHORT done = 0;
    EXPECT_EQ(DosWrite(1, "hello\n", 6, &done), NO_ERROR);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(DosWrite(2, "oops", 4, &done), NO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "oops");
    // Handle 0 is open but is standard input, so the refusal concerns access; 77 was never opened,
    // so there the handle itself is invalid.
    EXPECT_EQ(DosWrite(0, "x", 1, &done), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosWrite(77, "x", 1, &done), ERROR_INVALID_HANDLE);
}

TEST(FsNames, DeleteMoveMkDirRmDir) {
    TestMachine m;
    m.put("drives/C/A.TXT", "a");
    m.put("drives/C/B.TXT", "b");
    m.put("drives/C/DIR/IN.TXT", "i");
    m.put("drives/D/R.TXT", "r");
    m.put("drives/C/LABELLED/.label", "OLD DISK\n"); /* empty as programs see it */
    m.put("drives/C/HIDDEN/.git", "x");              /* a host file of someone else */
    // rc is what the call returned when the table was built, want is what it should have returned.
    struct Case {
        const char* what;
        USHORT rc;
        USHORT want;
    };
    // The calls run while this array is initialized, in the order of the rows, and each works on
    // what the earlier ones left. A.TXT becomes DIR\MOVED.TXT, DIR becomes DIR2, and the last row
    // deletes dir2\moved.txt. Moving or inserting a row can change the results of those after it.
    const Case cases[] = {
        {"move onto existing", DosMove("C:\\A.TXT", "C:\\B.TXT", 0), ERROR_ACCESS_DENIED},
        {"move across drives", DosMove("C:\\A.TXT", "D:\\A.TXT", 0), ERROR_NOT_SAME_DEVICE},
        {"move missing", DosMove("C:\\NONE.TXT", "C:\\X.TXT", 0), ERROR_FILE_NOT_FOUND},
        {"move into missing dir", DosMove("C:\\A.TXT", "C:\\NODIR\\A.TXT", 0),
         ERROR_PATH_NOT_FOUND},
        {"move into dir", DosMove("C:\\A.TXT", "C:\\DIR\\MOVED.TXT", 0), NO_ERROR},
        {"rename case", DosMove("C:\\B.TXT", "C:\\b.txt", 0), NO_ERROR},
        {"move dir", DosMove("C:\\DIR", "C:\\DIR2", 0), NO_ERROR},
        {"mkdir", DosMkDir("C:\\NEW", 0), NO_ERROR},
        {"mkdir exists", DosMkDir("C:\\new", 0), ERROR_ACCESS_DENIED},
        {"mkdir over file", DosMkDir("C:\\b.txt", 0), ERROR_ACCESS_DENIED},
        {"mkdir no parent", DosMkDir("C:\\X\\Y", 0), ERROR_PATH_NOT_FOUND},
        {"rmdir not empty", DosRmDir("C:\\DIR2", 0), ERROR_ACCESS_DENIED},
        {"rmdir a file", DosRmDir("C:\\b.txt", 0), ERROR_ACCESS_DENIED},
        {"rmdir missing", DosRmDir("C:\\NONE", 0), ERROR_PATH_NOT_FOUND},
        {"rmdir", DosRmDir("C:\\NEW", 0), NO_ERROR},
        {"rmdir holding only .label", DosRmDir("C:\\LABELLED", 0), NO_ERROR},
        {"rmdir holding other host files", DosRmDir("C:\\HIDDEN", 0), ERROR_ACCESS_DENIED},
        {"delete a dir", DosDelete("C:\\DIR2", 0), ERROR_ACCESS_DENIED},
        {"delete missing", DosDelete("C:\\NONE", 0), ERROR_FILE_NOT_FOUND},
        {"delete wildcard", DosDelete("C:\\*.TXT", 0), ERROR_INVALID_NAME},
        {"delete", DosDelete("c:\\dir2\\moved.txt", 0), NO_ERROR},
    };
    // Nothing is executed here; the loop only compares results already collected, so one failure
    // does not stop the remaining rows from being reported.
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, c.want) << c.what;
    }
    EXPECT_FALSE(m.exists("drives/C/A.TXT"));
    // Renaming to the same name in another case is not a move onto an existing file, and the host
    // file takes the new spelling.
    EXPECT_EQ(m.get("drives/C/b.txt"), "b");
    EXPECT_EQ(m.get("drives/C/DIR2/IN.TXT"), "i");
    EXPECT_FALSE(m.exists("drives/C/DIR2/MOVED.TXT"));
    EXPECT_FALSE(m.exists("drives/C/NEW"));
    /* The current directory cannot be removed. */
    ASSERT_EQ(DosMkDir("C:\\CUR", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("C:\\CUR", 0), NO_ERROR);
    EXPECT_EQ(DosRmDir("C:\\CUR", 0), ERROR_CURRENT_DIRECTORY);
    // Going back to the root releases CUR, and the removal that was just refused succeeds.
    ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
    EXPECT_EQ(DosRmDir("C:\\CUR", 0), NO_ERROR);
}

TEST(FsFloppy, DiskChangesAndMissingDisks) {
    TestMachine m;
    m.put("disks/one/.label", "INSTALL\n");
    m.put("disks/one/ONE.TXT", "1");
    m.put("disks/two/.label", "SYSTEM 1\n");
    m.put("disks/two/TWO.TXT", "2");
    FSINFO fi;
    // Level 2 asks for the volume label, which comes from the .label file without its line end: 7
    // characters for "INSTALL".
    ASSERT_EQ(DosQFSInfo(1, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi), NO_ERROR);
    EXPECT_STREQ(fi.vol.szVolLabel, "INSTALL");
    EXPECT_EQ(+fi.vol.cch, 7);
    HFILE hf;
    // This file handle and the search below stay open across the disk changes, to show what
    // happens to each when its disk is gone.
    ASSERT_EQ(open_file("A:\\ONE.TXT", &hf, FILE_OPEN, RO_NONE), NO_ERROR);
    HDIR h = HDIR_CREATE;
    FILEFINDBUF f;
    // n is both input and output, the entries wanted and then the entries found, so it is set to 1
    // again before each later search call.
    USHORT n = 1;
    ASSERT_EQ(DosFindFirst("A:\\*.*", &h, 0, &f, sizeof f, &n, 0), NO_ERROR);

    // The first argument is the drive, 0 for A:, the second the disk: 0 is disks/one, 1 is
    // disks/two, 2 is disks/missing, and -1 leaves the drive empty.
    machine_insert_disk(0, 1);
    ASSERT_EQ(DosQFSInfo(1, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi), NO_ERROR);
    EXPECT_STREQ(fi.vol.szVolLabel, "SYSTEM 1");
    char c;
    USHORT got;
    // The drive is ready but holds another disk than the one hf was opened on. Reading must fail
    // rather than deliver bytes from the wrong disk.
    EXPECT_EQ(DosRead(hf, &c, 1, &got), ERROR_WRONG_DISK);
    n = 1;
    EXPECT_EQ(DosFindNext(h, &f, sizeof f, &n), ERROR_WRONG_DISK);
    HFILE two;
    // Handles left over from the first disk do not prevent work with the second.
    ASSERT_EQ(open_file("A:\\TWO.TXT", &two, FILE_OPEN, RO_NONE), NO_ERROR);
    DosClose(two);

    /* The same disk back in: the handle works again. */
    machine_insert_disk(0, 0);
    // The failed read did not move the position, so the first byte of ONE.TXT is still the next
    // one.
    ASSERT_EQ(DosRead(hf, &c, 1, &got), NO_ERROR);
    EXPECT_EQ(c, '1');

    machine_insert_disk(0, -1);
    FSALLOCATE a;
    EXPECT_EQ(DosQFSInfo(1, 1, reinterpret_cast<PBYTE>(&a), sizeof a), ERROR_NOT_READY);
    // With no disk at all the error is ERROR_NOT_READY, unlike the ERROR_WRONG_DISK given while
    // another disk was in.
    EXPECT_EQ(DosRead(hf, &c, 1, &got), ERROR_NOT_READY);
    EXPECT_EQ(open_file("A:\\ONE.TXT", &two, FILE_OPEN, RO_NONE), ERROR_NOT_READY);
    /* A disk of the changer whose folder does not exist. */
    machine_insert_disk(0, 2);
    EXPECT_EQ(DosQFSInfo(1, 1, reinterpret_cast<PBYTE>(&a), sizeof a), ERROR_NOT_READY);
    n = 1;
    h = HDIR_CREATE;
    EXPECT_EQ(DosFindFirst("A:\\*.*", &h, 0, &f, sizeof f, &n, 0), ERROR_NOT_READY);
    EXPECT_EQ(DosMkDir("A:\\X", 0), ERROR_NOT_READY);
    /* The disk folder made while it is in the drive is seen at the next call. */
    m.put("disks/missing/LATE.TXT", "late");
    HFILE late;
    // No new insert call is made, so the state of the drive has to be looked up again at each call
    // and not remembered from the failures above.
    ASSERT_EQ(open_file("A:\\LATE.TXT", &late, FILE_OPEN, RO_NONE), NO_ERROR);
    DosClose(late);
    remove_tree(m.host("disks/missing"));
    /* A folder that disappears while in the drive. */
    machine_insert_disk(0, 1);
    ASSERT_EQ(DosQFSInfo(1, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    // A floppy reports a fixed capacity of 1457664 bytes in 512-byte units, 2847 in all, whatever
    // space the host has.
    EXPECT_EQ(+a.cUnit, 1457664u / 512);
    remove_tree(m.host("disks/two"));
    EXPECT_EQ(DosQFSInfo(1, 1, reinterpret_cast<PBYTE>(&a), sizeof a), ERROR_NOT_READY);
    DosClose(hf);
}

TEST(FsFloppy, WriteProtectedDiskFolder) {
    TestMachine m;
    m.put("disks/one/F.TXT", "f");
    // The file is put in place first, because taking write permission from the folder is what
    // marks the whole disk as protected.
    chmod(m.host("disks/one").c_str(), 0555);
    HFILE hf;
    EXPECT_EQ(open_file("A:\\NEW.TXT", &hf, FILE_CREATE, RW_NONE), ERROR_WRITE_PROTECT);
    // F.TXT keeps its own host permissions, so this refusal follows from the folder alone. Asking
    // for write access is enough to fail, before any write.
    EXPECT_EQ(open_file("A:\\F.TXT", &hf, FILE_OPEN, RW_NONE), ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosDelete("A:\\F.TXT", 0), ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosMkDir("A:\\D", 0), ERROR_WRITE_PROTECT);
    ASSERT_EQ(open_file("A:\\F.TXT", &hf, FILE_OPEN, RO_NONE), NO_ERROR);
    DosClose(hf);
    // Write permission is given back because entries cannot be removed from a folder without it,
    // and the test's folders have to be cleaned up.
    chmod(m.host("disks/one").c_str(), 0755);
}

TEST(FsHandles, LimitAndSetMaxFH) {
    TestMachine m;
    m.put("drives/C/F.TXT", "f");
    std::vector<HFILE> open;
    USHORT rc = NO_ERROR;
    // The bound of 300 ends the loop even if no limit is enforced; the test then fails on rc
    // instead of running on.
    while (rc == NO_ERROR && open.size() < 300) {
        HFILE hf;
        rc = open_file("C:\\F.TXT", &hf, FILE_OPEN, RO_NONE);
        if (rc == NO_ERROR) {
            open.push_back(hf);
        }
    }
    EXPECT_EQ(rc, ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_EQ(open.size(), 17u); /* 20 less the three standard handles */
    // 10 lies under the present limit of 20 and 256 is one past the largest value accepted here,
    // so both leave the limit as it was.
    EXPECT_EQ(DosSetMaxFH(10), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetMaxFH(256), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetMaxFH(255), NO_ERROR);
    HFILE hf;
    // The 17 earlier handles are still open, so this open succeeds only because the limit was
    // really raised.
    EXPECT_EQ(open_file("C:\\F.TXT", &hf, FILE_OPEN, RO_NONE), NO_ERROR);
    for (HFILE x : open) {
        DosClose(x);
    }
    DosClose(hf);
}

} // namespace

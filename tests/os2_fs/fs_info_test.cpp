/*
 * What the layer tells about drives and files: labels, attachments,
 * dates and times, extended attributes and the error classes.
 */
#include "layer_machine.h"

#include "machine.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <cstring>
#include <functional>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <algorithm>
#include <vector>

using namespace os2;

namespace {

// Asks the layer about drives, files, extended attributes and error codes through the OS/2 calls,
// and compares the answers with what was put on the host. Each test builds its own TestMachine,
// whose host folders drives/C and so on stand for the drives, so that a test can change a file
// behind the layer's back and ask again. The attribute tests build their binary lists with
// fea_list and read single values back with query_ea, which needs a handle that is still open. The
// last test holds the layer's error table against the header that declares the codes.
const USHORT RW_NONE = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;

TEST(FsInfo, LabelsAndAttachments) {
    TestMachine m;
    m.put("drives/C/.label", "BOOT DISK\r\nsecond line\n");
    FSINFO fi;
    // Drives are numbered from 1 for A:, so 3 is C:, 4 is D: and 2 is B:. Level 2 asks for the
    // volume label and level 1 for the allocation figures.
    ASSERT_EQ(DosQFSInfo(3, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi), NO_ERROR);
    EXPECT_STREQ(fi.vol.szVolLabel, "BOOT DISK");
    // The label ends at the carriage return, and the count leaves out the terminating NUL: "BOOT
    // DISK" is 9.
    EXPECT_EQ(+fi.vol.cch, 9);
    // D: exists but has no label, which must be told apart from a drive that does not exist, as B:
    // below.
    EXPECT_EQ(DosQFSInfo(4, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi), ERROR_NO_VOLUME_LABEL);
    EXPECT_EQ(DosQFSInfo(3, 2, reinterpret_cast<PBYTE>(&fi), 10), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQFSInfo(3, 9, reinterpret_cast<PBYTE>(&fi), sizeof fi), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQFSInfo(2, 1, reinterpret_cast<PBYTE>(&fi), sizeof fi), ERROR_INVALID_DRIVE);

    struct Case {
        const char* drive;
        USHORT rc;
        USHORT type;
    };
    // A drive name is exactly a letter of either case and a colon: without the colon, or with a
    // backslash after it, the name is refused like a drive that is not there.
    const Case cases[] = {{"C:", NO_ERROR, FSAT_LOCALDRV}, {"d:", NO_ERROR, FSAT_REMOTEDRV},
                          {"A:", NO_ERROR, FSAT_LOCALDRV}, {"B:", ERROR_INVALID_DRIVE, 0},
                          {"C", ERROR_INVALID_DRIVE, 0},   {"C:\\", ERROR_INVALID_DRIVE, 0}};
    for (const Case& c : cases) {
        BYTE buf[1024];
        USHORT cb = sizeof buf;
        EXPECT_EQ(DosQFSAttach(c.drive, 0, FSAIL_QUERYNAME, buf, &cb, 0), c.rc) << c.drive;
        if (c.rc == NO_ERROR) {
            USHORT type, cbName;
            // The answer is packed: the type in bytes 0 and 1, the length of the name in bytes 2
            // and 3, the name from byte 4. The length counts "C:" without its NUL, hence 2.
            std::memcpy(&type, buf, 2);
            std::memcpy(&cbName, buf + 2, 2);
            EXPECT_EQ(type, c.type) << c.drive;
            EXPECT_EQ(cbName, 2);
            // The name comes back in upper case even when it was asked for as "d:".
            EXPECT_EQ(std::toupper(static_cast<unsigned char>(c.drive[0])), buf[4]);
        }
    }
    // Four bytes would hold only the two leading words and nothing of the name.
    BYTE small[4];
    USHORT cb = sizeof small;
    EXPECT_EQ(DosQFSAttach("C:", 0, FSAIL_QUERYNAME, small, &cb, 0), ERROR_BUFFER_OVERFLOW);
}

/* .label is read only as a regular file of the root itself, and only as
 * far as a label goes: a link, a FIFO or a device shows no label. */
TEST(FsInfo, LabelComesOnlyFromARegularFileInTheRoot) {
    TestMachine m;
    // The target has a readable first line, so a link that was followed would show up as the label
    // HOST LINE.
    m.put("outside/host.txt", "HOST LINE\n");
    std::string label = m.host("drives/C/.label");
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"link to a host file",
         [&] { ASSERT_EQ(symlink(m.host("outside/host.txt").c_str(), label.c_str()), 0); }},
        {"link to a device", [&] { ASSERT_EQ(symlink("/dev/zero", label.c_str()), 0); }},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(label.c_str(), 0644), 0); }},
        {"folder", [&] { ASSERT_EQ(mkdir(label.c_str(), 0755), 0); }},
    };
    FSINFO fi;
    // Kinds that could also stall a careless read are among the cases: a FIFO without a writer
    // blocks a plain open for reading, and /dev/zero never comes to an end.
    for (const Case& c : cases) {
        // What the case before left must go first, as symlink, mkfifo and mkdir all fail on a name
        // that exists. unlink takes links and the FIFO, rmdir the folder; the call that does not
        // fit fails, and its result is ignored.
        unlink(label.c_str());
        rmdir(label.c_str());
        c.make();
        machine_use(m.dir);
        EXPECT_EQ(DosQFSInfo(3, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi), ERROR_NO_VOLUME_LABEL)
            << c.what;
    }
    // The last case left a folder under this name, which would keep the regular file from being
    // written.
    rmdir(label.c_str());
    /* A huge file gives its first line, read no further than a label's bytes. */
    m.put("drives/C/.label", "BIG" + std::string(5 << 20, 'x'));
    machine_use(m.dir);
    ASSERT_EQ(DosQFSInfo(3, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi), NO_ERROR);
    // A label has at most 11 characters: BIG and eight of the x's.
    EXPECT_STREQ(fi.vol.szVolLabel, "BIGxxxxxxxx");
}

TEST(FsInfo, FreeSpaceCountsWholeClusters) {
    // A drive of 100 clusters of 2048 bytes each.
    TestMachine m("", 100 * 2048, 2048);
    m.put("drives/C/ONE", std::string(1, 'x'));        /* 1 cluster */
    m.put("drives/C/SUB/TWO", std::string(2049, 'x')); /* 2 clusters */
    m.put("drives/C/EMPTY", "");                       /* none */
    m.put("drives/C/.label", std::string(5000, 'L'));  /* the layer's own: not counted */
    FSALLOCATE a;
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnit, 100u);
    // 100 - 1 - 2 = 97. Were .label counted, its 5000 bytes would take 3 more clusters and leave
    // 94.
    EXPECT_EQ(+a.cUnitAvail, 97u);
    // 4 sectors of 512 bytes make the cluster of 2048.
    EXPECT_EQ(+a.cSectorUnit, 4u);
    EXPECT_EQ(+a.cbSector, 512);
    /* Space another process frees or takes is seen at the next call. */
    remove_tree(m.host("drives/C/SUB"));
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    // Only the one cluster of ONE is still in use; the 10 clusters of OTHER then bring 99 down to
    // 89.
    EXPECT_EQ(+a.cUnitAvail, 99u);
    m.put("drives/C/OTHER", std::string(10 * 2048, 'o'));
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnitAvail, 89u);
}

/* FAT date and time fields of a FILESTATUS-like record. */
struct Stamp {
    // The date packs the years since 1980 from bit 9, the month from bit 5 and the day below; the
    // time packs hours from bit 11, minutes from bit 5 and half the seconds below. 58 seconds are
    // therefore stored as 29, and odd seconds cannot be expressed.
    USHORT date, time;
};

TEST(FsInfo, DatesAndTimesRoundTrip) {
    TestMachine m;
    HFILE hf;
    USHORT action;
    ASSERT_EQ(DosOpen("C:\\DATED.TXT", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
    USHORT done;
    ASSERT_EQ(DosWrite(hf, "abc", 3, &done), NO_ERROR);
    FILESTATUS st{};
    /* 1993-07-14 13:45:58: date (13 << 9) | (7 << 5) | 14, time (13 << 11) | (45 << 5) | 29. */
    Stamp w = {0x1AEE, 0x6DBD};
    /* 1994-01-02 03:04:06: date (14 << 9) | (1 << 5) | 2, time (3 << 11) | (4 << 5) | 3. */
    Stamp acc = {0x1C22, 0x1883};
    // Copied as whole 16-bit words, so the test also pins down how the fields are packed, not just
    // their separate values.
    std::memcpy(&st.fdateLastWrite, &w.date, 2);
    std::memcpy(&st.ftimeLastWrite, &w.time, 2);
    std::memcpy(&st.fdateLastAccess, &acc.date, 2);
    std::memcpy(&st.ftimeLastAccess, &acc.time, 2);
    ASSERT_EQ(DosSetFileInfo(hf, 1, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(DosSetFileInfo(hf, 1, &st, 10), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosSetFileInfo(hf, 7, &st, sizeof st), ERROR_INVALID_LEVEL);
    // The write came before the dates were set, so closing the handle must not stamp the file with
    // the current time again.
    ASSERT_EQ(DosClose(hf), NO_ERROR);

    FILESTATUS q;
    ASSERT_EQ(DosQPathInfo("c:\\dated.txt", 1, &q, sizeof q, 0), NO_ERROR);
    Stamp got;
    std::memcpy(&got.date, &q.fdateLastWrite, 2);
    std::memcpy(&got.time, &q.ftimeLastWrite, 2);
    EXPECT_EQ(got.date, w.date);
    EXPECT_EQ(got.time, w.time);
    std::memcpy(&got.date, &q.fdateLastAccess, 2);
    EXPECT_EQ(got.date, acc.date);
    EXPECT_EQ(+q.cbFile, 3u);
    // 3 bytes take up one whole cluster, 512 bytes on this machine.
    EXPECT_EQ(+q.cbFileAlloc, 512u);
    // The file was created with attribute 0 and still shows as archived.
    EXPECT_EQ(+q.attrFile, FILE_ARCHIVED);
    /* A directory search shows the same stamp. */
    HDIR h = HDIR_SYSTEM;
    FILEFINDBUF f;
    USHORT n = 1;
    ASSERT_EQ(DosFindFirst("C:\\DATED.TXT", &h, 0, &f, sizeof f, &n, 0), NO_ERROR);
    std::memcpy(&got.time, &f.ftimeLastWrite, 2);
    EXPECT_EQ(got.time, w.time);
    /* Odd host seconds read back rounded down to two seconds. */
    struct stat hs;
    ASSERT_EQ(stat(m.host("drives/C/DATED.TXT").c_str(), &hs), 0);
    // The first entry is the access time, kept as it was, and the second the write time. The host
    // file goes from second 58 to 59, and 59 / 2 is again 29, so the packed time must not change.
    struct timespec ts[2] = {{hs.st_atime, 0}, {hs.st_mtime + 1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, m.host("drives/C/DATED.TXT").c_str(), ts, 0), 0);
    ASSERT_EQ(DosQPathInfo("C:\\DATED.TXT", 1, &q, sizeof q, 0), NO_ERROR);
    std::memcpy(&got.time, &q.ftimeLastWrite, 2);
    EXPECT_EQ(got.time, w.time);
    /* A read-only handle cannot set them. */
    ASSERT_EQ(DosOpen("C:\\DATED.TXT", &hf, &action, 0, 0, FILE_OPEN,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0),
              NO_ERROR);
    EXPECT_EQ(DosSetFileInfo(hf, 1, &st, sizeof st), ERROR_ACCESS_DENIED);
    DosClose(hf);
    char full[CCHMAXPATH];
    // The relative name below is resolved against the current directory, so that is set to the
    // root first.
    ASSERT_EQ(DosChDir("C:\\", 0), NO_ERROR);
    // The full name is worked out from the text alone: this test creates neither sub nor x.txt.
    ASSERT_EQ(DosQPathInfo("sub\\..\\x.txt", FIL_QUERYFULLNAME, full, sizeof full, 0), NO_ERROR);
    EXPECT_STREQ(full, "C:\\x.txt");
}

/* An FEA list holding the given attributes. */
std::vector<unsigned char> fea_list(const std::vector<std::pair<std::string, std::string>>& eas) {
    // Room for the length of the whole list, which is known only at the end. Each entry is then a
    // flag byte, the name's length in one byte, the value's length in two with the low byte first,
    // the name, a NUL and the value. A name may thus have at most 255 bytes and a value 65535.
    std::vector<unsigned char> out(4);
    for (const auto& [name, value] : eas) {
        out.push_back(0);
        out.push_back(static_cast<unsigned char>(name.size()));
        out.push_back(static_cast<unsigned char>(value.size() & 0xff));
        out.push_back(static_cast<unsigned char>(value.size() >> 8));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        out.insert(out.end(), value.begin(), value.end());
    }
    // The total includes its own 4 bytes: one attribute GOOD with a 5-byte value gives 4 + 4 + 4 +
    // 1 + 5 = 18.
    ULONG n = static_cast<ULONG>(out.size());
    std::memcpy(out.data(), &n, 4);
    return out;
}

/* The value of one attribute through a GEA list (level 3). */
std::string query_ea(HFILE hf, const std::string& name, USHORT* rc_out = nullptr) {
    // The list of names asked for: its total length in 4 bytes, then the name's length in one
    // byte, the name and a NUL.
    std::vector<unsigned char> gea(4);
    gea.push_back(static_cast<unsigned char>(name.size()));
    gea.insert(gea.end(), name.begin(), name.end());
    gea.push_back(0);
    ULONG n = static_cast<ULONG>(gea.size());
    std::memcpy(gea.data(), &n, 4);
    std::vector<unsigned char> fea(name.size() + 64009);
    // The output list goes in with its length field telling how much room there is. After 4 bytes
    // of length, 4 of entry header, the name and its NUL, 63999 bytes remain for the value.
    ULONG cap = static_cast<ULONG>(name.size() + 64008);
    std::memcpy(fea.data(), &cap, 4);
    EAOP op{reinterpret_cast<PGEALIST>(gea.data()), reinterpret_cast<PFEALIST>(fea.data()), 0};
    USHORT rc = DosQFileInfo(hf, 3, &op, sizeof op);
    if (rc_out) {
        *rc_out = rc;
    }
    if (rc != NO_ERROR) {
        // A failed query returns its code as text, so a comparison with the expected value fails
        // and shows the reason.
        return "rc=" + std::to_string(rc);
    }
    // The first entry starts at byte 4: flags at 4, name length at 5, value length at 6, name at
    // 8. For .TYPE the value therefore starts at 4 + 4 + 5 + 1 = 14. An attribute that comes back
    // with value length 0 gives an empty string.
    USHORT cv;
    std::memcpy(&cv, fea.data() + 6, 2);
    unsigned cb = fea[5];
    return std::string(reinterpret_cast<char*>(fea.data()) + 4 + 4 + cb + 1, cv);
}

TEST(FsEas, SetQueryEnumerateAndRemove) {
    TestMachine m;
    HFILE hf;
    USHORT action;
    ASSERT_EQ(DosOpen("C:\\EA.DAT", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
    std::string type("\xFD\xFF\x05\x00Kryx", 8);
    // The literal is in two pieces because a, b and c are hex digits and would be read as part of
    // the \x00 escape. The explicit length is needed too, since the string would otherwise stop at
    // its zero byte.
    std::string icon("\xF9\xFF\x03\x00"
                     "abc",
                     7);
    std::vector<unsigned char> list = fea_list({{".TYPE", type}, {".ICON", icon}});
    EAOP op{nullptr, reinterpret_cast<PFEALIST>(list.data()), 0};
    // The buffer handed over at level 2 is the EAOP, which points to the list, so the size is that
    // of the EAOP and not of the list.
    ASSERT_EQ(DosSetFileInfo(hf, 2, &op, sizeof op), NO_ERROR);

    EXPECT_EQ(query_ea(hf, ".TYPE"), type);
    EXPECT_EQ(query_ea(hf, ".type"), type); /* names without regard to case */
    EXPECT_EQ(query_ea(hf, ".ICON"), icon);
    EXPECT_EQ(query_ea(hf, ".NONE"), ""); /* a missing one has no value */

    /* The host holds them as user.os2.ea.NAME with the type in front. */
    char raw[64];
    // The two dots are right: one ends the prefix, the other begins the name .TYPE.
    ssize_t len = getxattr(m.host("drives/C/EA.DAT").c_str(), "user.os2.ea..TYPE", raw, sizeof raw);
    ASSERT_EQ(len, 8);
    EXPECT_EQ(std::string(raw, 8), type);

    /* Enumerated as packed DENA1 entries. */
    std::vector<unsigned char> buf(60000);
    // The count goes in as the most entries wanted and comes back as the number delivered, so it
    // is set again before every call.
    ULONG count = 0xFFFF;
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, buf.data(),
                               static_cast<ULONG>(buf.size()), &count, 1, 0),
              NO_ERROR);
    ASSERT_EQ(count, 2u);
    std::vector<std::pair<std::string, USHORT>> seen;
    size_t off = 0;
    for (ULONG i = 0; i < count; i++) {
        // An entry is a flag byte, the name's length, the value's length in two bytes, the name
        // and a NUL, with no value. The next one follows directly: .ICON takes 5 + 5 = 10 bytes.
        unsigned cb = buf[off + 1];
        USHORT cv;
        std::memcpy(&cv, &buf[off + 2], 2);
        seen.push_back({std::string(reinterpret_cast<char*>(&buf[off + 4]), cb), cv});
        EXPECT_EQ(buf[off + 4 + cb], 0);
        off += cb + 5;
    }
    // Sorted first, so that the test does not depend on the order in which the attributes are
    // listed.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, USHORT>>{{".ICON", 7}, {".TYPE", 8}}));
    count = 0xFFFF;
    // Entries are numbered from 1, so starting at 2 leaves one of the two. This also goes by path,
    // in another case, instead of by handle.
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>("c:\\ea.dat"), 2, buf.data(),
                               static_cast<ULONG>(buf.size()), &count, 1, 0),
              NO_ERROR);
    EXPECT_EQ(count, 1u);
    count = 0xFFFF;
    // Either entry needs 10 bytes, so not even one fits into 6.
    EXPECT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, buf.data(), 6, &count, 1, 0),
              ERROR_BUFFER_OVERFLOW);

    /* Level 2 gives the size of the whole list. */
    FILESTATUS2 st2;
    ASSERT_EQ(DosQFileInfo(hf, 2, &st2, sizeof st2), NO_ERROR);
    EXPECT_EQ(+st2.cbList, 4u + (4 + 5 + 1 + 8) + (4 + 5 + 1 + 7));

    /* A value length of 0 removes the attribute. */
    list = fea_list({{".ICON", ""}});
    op = EAOP{nullptr, reinterpret_cast<PFEALIST>(list.data()), 0};
    ASSERT_EQ(DosSetFileInfo(hf, 2, &op, sizeof op), NO_ERROR);
    count = 0xFFFF;
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, buf.data(),
                               static_cast<ULONG>(buf.size()), &count, 1, 0),
              NO_ERROR);
    EXPECT_EQ(count, 1u);

    /* An inconsistent list changes nothing and points at the bad entry. */
    list = fea_list({{"GOOD", std::string("\xFD\xFF\x01\x00x", 5)},
                     {"BAD", std::string("\xFD\xFF\x01\x00y", 5)}});
    // The two entries make a list of 31 bytes. Claiming 29 lets the value of BAD run 2 bytes past
    // the end while GOOD stays whole.
    ULONG too_short = static_cast<ULONG>(list.size() - 2);
    std::memcpy(list.data(), &too_short, 4);
    op = EAOP{nullptr, reinterpret_cast<PFEALIST>(list.data()), 0};
    EXPECT_EQ(DosSetFileInfo(hf, 2, &op, sizeof op), ERROR_EA_LIST_INCONSISTENT);
    // The offset of BAD: the list's length, then the header, name, NUL and value of GOOD, 18 in
    // all.
    EXPECT_EQ(op.oError, 4u + 4 + 4 + 1 + 5);
    // GOOD came first and was valid by itself, so its absence shows that no entry is stored before
    // the whole list has been checked.
    EXPECT_EQ(query_ea(hf, "GOOD"), "");
    list = fea_list({{"BAD*NAME", std::string("\xFD\xFF\x01\x00y", 5)}});
    op = EAOP{nullptr, reinterpret_cast<PFEALIST>(list.data()), 0};
    EXPECT_EQ(DosSetFileInfo(hf, 2, &op, sizeof op), ERROR_INVALID_EA_NAME);
    DosClose(hf);
}

/* Values and name lists longer than a first small read come back whole,
 * and short ones exactly (no bytes of a buffer with them). Two files: a
 * host file holds some 4 KB of attributes in all. */
TEST(FsEas, LongValuesAndLongNameListsComeBackWhole) {
    TestMachine m;
    std::vector<std::pair<std::string, std::string>> values, names;
    // With the 4 bytes of type and length in front, 1020 and 1021 give values of 1024 and 1025
    // bytes, one on each side of a kilobyte.
    for (size_t text : {1, 1020, 1021, 1500}) {
        std::string v = "\xFD\xFF";
        v += static_cast<char>(text & 0xff);
        v += static_cast<char>(text >> 8);
        v += std::string(text, 'v');
        values.push_back({"TEXT." + std::to_string(text), v});
    }
    /* Names enough that their host list passes a kilobyte. */
    for (int i = 0; i < 45; i++)
        names.push_back({"NAME.NUMBER." + std::to_string(i), std::string("\xFD\xFF\x01\x00z", 5)});
    // On the host each name carries the prefix user.os2.ea. and a NUL: 10 names of 26 bytes and 35
    // of 27 make 1205 bytes.
    for (const auto* eas : {&values, &names}) {
        HFILE hf;
        USHORT action;
        ASSERT_EQ(DosOpen("C:\\LONG.DAT", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
        std::vector<unsigned char> list = fea_list(*eas);
        EAOP op{nullptr, reinterpret_cast<PFEALIST>(list.data()), 0};
        ASSERT_EQ(DosSetFileInfo(hf, 2, &op, sizeof op), NO_ERROR);
        for (const auto& [name, value] : *eas)
            EXPECT_EQ(query_ea(hf, name), value) << name;
        std::vector<unsigned char> buf(60000);
        ULONG count = 0xFFFF;
        ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, buf.data(),
                                   static_cast<ULONG>(buf.size()), &count, 1, 0),
                  NO_ERROR);
        EXPECT_EQ(count, eas->size());
        DosClose(hf);
        // Both rounds use the same name, and FILE_CREATE refuses a file that exists. Deleting it
        // also gives the second set of attributes the host file's whole room.
        ASSERT_EQ(DosDelete("C:\\LONG.DAT", 0), NO_ERROR);
    }
}

TEST(FsErrors, ClassesActionsAndLoci) {
    TestMachine m;
    struct Case {
        USHORT code, cls, action, locus;
    };
    // 60000 stands for a code the table does not know and shows the fallback answer that the check
    // of the header below looks for.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, ERRCLASS_NOTFND, ERRACT_USER, ERRLOC_DISK},
        {ERROR_PATH_NOT_FOUND, ERRCLASS_NOTFND, ERRACT_USER, ERRLOC_DISK},
        {ERROR_ACCESS_DENIED, ERRCLASS_AUTH, ERRACT_USER, ERRLOC_DISK},
        {ERROR_WRITE_PROTECT, ERRCLASS_MEDIA, ERRACT_INTRET, ERRLOC_DISK},
        {ERROR_NOT_READY, ERRCLASS_HRDFAIL, ERRACT_INTRET, ERRLOC_DISK},
        {ERROR_SHARING_VIOLATION, ERRCLASS_TEMPSIT, ERRACT_DLYRET, ERRLOC_DISK},
        {ERROR_LOCK_VIOLATION, ERRCLASS_LOCKED, ERRACT_DLYRET, ERRLOC_DISK},
        {ERROR_INVALID_HANDLE, ERRCLASS_APPERR, ERRACT_ABORT, ERRLOC_UNK},
        {ERROR_NOT_ENOUGH_MEMORY, ERRCLASS_OUTRES, ERRACT_ABORT, ERRLOC_MEM},
        {ERROR_DISK_FULL, ERRCLASS_OUTRES, ERRACT_USER, ERRLOC_DISK},
        {ERROR_NOT_DOS_DISK, ERRCLASS_MEDIA, ERRACT_INTRET, ERRLOC_DISK},
        {ERROR_WRONG_DISK, ERRCLASS_MEDIA, ERRACT_INTRET, ERRLOC_DISK},
        {ERROR_INVALID_PARAMETER, ERRCLASS_APPERR, ERRACT_ABORT, ERRLOC_UNK},
        {60000, ERRCLASS_UNK, ERRACT_ABORT, ERRLOC_UNK},
    };
    for (const Case& c : cases) {
        USHORT cls = 0, action = 0, locus = 0;
        EXPECT_EQ(DosErrClass(c.code, &cls, &action, &locus), NO_ERROR);
        EXPECT_EQ(cls, c.cls) << c.code;
        EXPECT_EQ(action, c.action) << c.code;
        EXPECT_EQ(locus, c.locus) << c.code;
    }
    /* Every code os2def.h declares has its own entry, not the fallback,
     * except these: ERROR_MR_UN_PERFORM's own entry equals the fallback,
     * and the others have no entry yet. */
    const std::set<std::string> fallback = {"ERROR_MR_UN_PERFORM",
                                            "ERROR_BAD_LENGTH",
                                            "ERROR_ENVVAR_NOT_FOUND",
                                            "ERROR_VIO_ROW",
                                            "ERROR_VIO_COL",
                                            "ERROR_INVALID_FREQUENCY",
                                            "ERROR_MR_MSG_TOO_LONG",
                                            "ERROR_NLS_NO_COUNTRY_FILE",
                                            "ERROR_NLS_TABLE_TRUNCATED",
                                            "ERROR_CPLIST_TOO_SMALL"};
    std::string header = read_file(OS2DEF_H);
    // Matches only single spaces and a decimal number; a code defined in another form is passed
    // over.
    std::regex define("#define (ERROR_[A-Z0-9_]+) ([0-9]+)");
    int seen = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), define), end; it != end; ++it) {
        USHORT code = static_cast<USHORT>(std::stoul((*it)[2]));
        USHORT cls = 0, action = 0, locus = 0;
        DosErrClass(code, &cls, &action, &locus);
        bool falls_back = cls == ERRCLASS_UNK && action == ERRACT_ABORT && locus == ERRLOC_UNK;
        // The comparison works both ways: a newly declared code without an entry fails until it
        // gets one or is listed above, and a listed code whose answer stops being the fallback
        // fails until it is taken off the list.
        EXPECT_EQ(falls_back, fallback.count((*it)[1]) == 1) << (*it)[1];
        seen++;
    }
    // Without this, a header in which the expression matched nothing would let the loop pass
    // without checking a single code.
    EXPECT_GT(seen, 50) << "codes read from " << OS2DEF_H;
    EXPECT_EQ(DosError(HARDERROR_DISABLE), NO_ERROR);
    EXPECT_EQ(DosError(HARDERROR_ENABLE), NO_ERROR);
    EXPECT_EQ(DosError(8), ERROR_INVALID_PARAMETER);
}

} // namespace

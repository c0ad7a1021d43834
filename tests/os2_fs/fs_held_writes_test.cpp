/*
 * Writes that a handle holds back and hands to the host in larger pieces:
 * every way the program (or a program it starts) can look at the file
 * finds the data at once, the bytes land in order whatever the pattern of
 * writes and seeks, the process's end hands over what is held, and a host
 * failure met on the way is answered, not lost.
 */
#include "layer_machine.h"

#include "os2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const USHORT RW_NONE = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
const USHORT RO_NONE = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

/* Bytes that tell their position apart. */
std::string pattern(size_t n, char base = 'a') {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; i++) {
        s[i] = static_cast<char>(base + i % 23);
    }
    return s;
}

/* Creates path and writes data in pieces of `piece` bytes; the handle stays open. */
HFILE create_and_write(const char* path, const std::string& data, size_t piece) {
    HFILE hf = 0;
    USHORT action = 0;
    EXPECT_EQ(DosOpen(path, &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
    for (size_t at = 0; at < data.size(); at += piece) {
        USHORT n = static_cast<USHORT>(std::min(piece, data.size() - at));
        USHORT done = 0;
        EXPECT_EQ(DosWrite(hf, data.data() + at, n, &done), NO_ERROR);
        EXPECT_EQ(done, n);
    }
    return hf;
}

/* Each way of looking at a file just written through a handle that is
 * still open: the size and the bytes are those written. */
TEST(FsHeldWrites, EveryLookAtTheFileFindsTheData) {
    const std::string data = pattern(3 * 5000 + 123);
    struct Look {
        const char* what;
        std::function<void(HFILE)> check;
    };
    const Look looks[] = {
        {"DosQPathInfo",
         [&](HFILE) {
             FILESTATUS st;
             ASSERT_EQ(DosQPathInfo("C:\\F.DAT", FIL_STANDARD, reinterpret_cast<PBYTE>(&st),
                                    sizeof st, 0),
                       NO_ERROR);
             EXPECT_EQ(+st.cbFile, data.size());
         }},
        {"DosFindFirst",
         [&](HFILE) {
             HDIR h = HDIR_CREATE;
             FILEFINDBUF f;
             USHORT n = 1;
             ASSERT_EQ(DosFindFirst("C:\\*.DAT", &h, FILE_NORMAL, &f, sizeof f, &n, 0), NO_ERROR);
             EXPECT_EQ(+f.cbFile, data.size());
             DosFindClose(h);
         }},
        {"DosQFileInfo",
         [&](HFILE hf) {
             FILESTATUS st;
             ASSERT_EQ(DosQFileInfo(hf, FIL_STANDARD, reinterpret_cast<PBYTE>(&st), sizeof st),
                       NO_ERROR);
             EXPECT_EQ(+st.cbFile, data.size());
         }},
        {"seek to the end",
         [&](HFILE hf) {
             ULONG pos = 0;
             ASSERT_EQ(DosChgFilePtr(hf, 0, FILE_END, &pos), NO_ERROR);
             EXPECT_EQ(pos, data.size());
         }},
        {"DosRead through the same handle",
         [&](HFILE hf) {
             ULONG pos = 0;
             ASSERT_EQ(DosChgFilePtr(hf, 0, FILE_BEGIN, &pos), NO_ERROR);
             std::string got(data.size(), '\0');
             USHORT n = 0;
             ASSERT_EQ(DosRead(hf, got.data(), static_cast<USHORT>(got.size()), &n), NO_ERROR);
             EXPECT_EQ(got.substr(0, n), data);
         }},
        {"DosRead through another handle",
         [&](HFILE) {
             HFILE r;
             USHORT action;
             ASSERT_EQ(DosOpen("C:\\F.DAT", &r, &action, 0, 0, FILE_OPEN, RO_NONE, 0), NO_ERROR);
             std::string got(data.size() + 10, '\0');
             USHORT n = 0;
             ASSERT_EQ(DosRead(r, got.data(), static_cast<USHORT>(got.size()), &n), NO_ERROR);
             EXPECT_EQ(got.substr(0, n), data);
             DosClose(r);
         }},
        {"DosQFSInfo",
         [&](HFILE) {
             FSALLOCATE a;
             ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
             /* 1 MB in 512-byte clusters, the file in whole clusters. */
             EXPECT_EQ(+a.cUnitAvail, 2048u - (data.size() + 511) / 512);
         }},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        TestMachine m;
        HFILE hf = create_and_write("C:\\F.DAT", data, 5000);
        look.check(hf);
        EXPECT_EQ(DosClose(hf), NO_ERROR);
        EXPECT_EQ(m.get("drives/C/F.DAT"), data);
    }
}

/* More than is held back at once, writes that go back over held bytes and
 * over bytes handed over, a seek past the end, the largest piece a write
 * takes: the file holds what was written, in the order it was. */
TEST(FsHeldWrites, BytesLandInTheOrderWritten) {
    TestMachine m;
    std::string expect = pattern(200000);
    HFILE hf = create_and_write("C:\\ORDER.DAT", expect, 8192);
    ULONG pos = 0;
    /* Over held bytes and bytes already handed over. */
    for (ULONG at : {199990ul, 100ul, 65530ul, 150000ul}) {
        ASSERT_EQ(DosChgFilePtr(hf, static_cast<LONG>(at), FILE_BEGIN, &pos), NO_ERROR);
        USHORT done = 0;
        ASSERT_EQ(DosWrite(hf, "XYZXYZXYZXYZ", 12, &done), NO_ERROR);
        expect.replace(at, 12, "XYZXYZXYZXYZ", std::min<size_t>(12, expect.size() - at));
        if (at + 12 > expect.size()) {
            expect.append(std::string("XYZXYZXYZXYZ").substr(expect.size() - at));
        }
    }
    /* A gap past the end reads as zeros. */
    ASSERT_EQ(DosChgFilePtr(hf, 0, FILE_END, &pos), NO_ERROR);
    ASSERT_EQ(DosChgFilePtr(hf, 1000, FILE_CURRENT, &pos), NO_ERROR);
    std::string big = pattern(65000, 'A');
    USHORT done = 0;
    ASSERT_EQ(DosWrite(hf, big.data(), static_cast<USHORT>(big.size()), &done), NO_ERROR);
    EXPECT_EQ(done, big.size());
    expect += std::string(1000, '\0') + big;
    ASSERT_EQ(DosWrite(hf, "tail", 4, &done), NO_ERROR);
    expect += "tail";
    ASSERT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_EQ(m.get("drives/C/ORDER.DAT"), expect);
}

/* The dates set after writing are the file's: the data held goes to the
 * host before the times are set, not after. */
TEST(FsHeldWrites, DatesSetAfterTheWritesStand) {
    TestMachine m;
    HFILE hf = create_and_write("C:\\DATED.DAT", pattern(30000), 8192);
    FILESTATUS st{};
    /* 1993-10-15 12:00:00: date (13 << 9) | (10 << 5) | 15, time 12 << 11. */
    const USHORT date = 0x1B4F, time = 0x6000;
    std::memcpy(&st.fdateLastWrite, &date, 2);
    std::memcpy(&st.ftimeLastWrite, &time, 2);
    ASSERT_EQ(DosSetFileInfo(hf, FIL_STANDARD, &st, sizeof st), NO_ERROR);
    ASSERT_EQ(DosClose(hf), NO_ERROR);
    FILESTATUS q;
    ASSERT_EQ(DosQPathInfo("C:\\DATED.DAT", FIL_STANDARD, &q, sizeof q, 0), NO_ERROR);
    USHORT got_date, got_time;
    std::memcpy(&got_date, &q.fdateLastWrite, 2);
    std::memcpy(&got_time, &q.ftimeLastWrite, 2);
    EXPECT_EQ(got_date, date);
    EXPECT_EQ(got_time, time);
    EXPECT_EQ(+q.cbFile, 30000u);
}

/* A process that ends without closing its files, by returning or by
 * DosExit, leaves all it wrote. */
TEST(FsHeldWrites, TheEndOfTheProcessHandsOverWhatIsHeld) {
    for (bool dos_exit : {false, true}) {
        SCOPED_TRACE(dos_exit ? "DosExit" : "exit");
        TestMachine m;
        const std::string data = pattern(20000);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            create_and_write("C:\\LEFT.DAT", data, 4096);
            if (dos_exit) {
                DosExit(EXIT_PROCESS, 0);
            }
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(m.get("drives/C/LEFT.DAT"), data);
    }
}

/* The host refuses bytes past a size limit (as a full host disk or a
 * failing device would refuse them) after the writes had answered: the
 * failure is the answer of the calls that follow, DosClose included,
 * which still closes the handle. */
TEST(FsHeldWrites, AHostFailureIsAnsweredByTheCallsThatFollow) {
    TestMachine m;
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    HFILE hf = create_and_write("C:\\REFUSED.DAT", pattern(3 * 8000), 8000);
    USHORT done = 0;
    /* Continuing past what is held hands it over and meets the limit. */
    std::string more = pattern(60000);
    EXPECT_EQ(DosWrite(hf, more.data(), static_cast<USHORT>(more.size()), &done),
              ERROR_WRITE_FAULT);
    EXPECT_EQ(DosWrite(hf, "x", 1, &done), ERROR_WRITE_FAULT);
    EXPECT_EQ(DosClose(hf), ERROR_WRITE_FAULT);
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
    /* A failure found by another call (a look at the drive) is the next
     * answer of the file's own handle. */
    hf = create_and_write("C:\\REFUSED2.DAT", pattern(3 * 8000), 8000);
    FSALLOCATE a;
    EXPECT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(DosClose(hf), ERROR_WRITE_FAULT);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(m.get("drives/C/REFUSED.DAT").size(), 20000u);
}

} // namespace

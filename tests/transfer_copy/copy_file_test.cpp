/*
 * In-process tests of the plain file copy: sizes around the 64,000-byte
 * piece with the number of reads and writes, dates and times, the normal
 * attribute, a target that is the source under another spelling, every
 * failing call cleaned up (no target left, slots empty) and a retry that
 * writes the file whole, the retry rule's Enter and F3, and the extended
 * attributes of the program files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "copy_fixture.h"
#include "memory.h"
#include "state.h"
#include "transfer/copy.h"
#include "testing/vio_testing.h"

namespace {

const char SRC[] = "C:\\SRC\\FILE.DAT";
const char DST[] = "C:\\KRYX\\FILE.DAT";

/* A machine with C:\SRC\FILE.DAT of a given size and an empty C:\KRYX. */
class CopyFile : public CopyFixture {
  protected:
    virtual size_t size() { return 1000; }
    void prepare(TestMachine& m) override {
        m.put(SRC, pattern_bytes(size()));
        std::filesystem::create_directories(m.host("C:\\KRYX"));
    }
    void expect_slots_empty() {
        EXPECT_EQ(cb.CopySrcOpen, 0);
        EXPECT_EQ(cb.CopyDstOpen, 0);
        EXPECT_STREQ(cb.CopySrcName, "");
        EXPECT_STREQ(cb.CopyDstName, "");
    }
};

/* Sizes: the content arrives whole, in ceil(size / 64,000) reads and writes. */
class CopySizes : public CopyFile, public ::testing::WithParamInterface<size_t> {
  protected:
    size_t size() override { return GetParam(); }
};

TEST_P(CopySizes, WholeInPiecesOf64000) {
    FILEFINDBUF entry = entry_of(SRC);
    int reads = trace_count("DosRead "), writes = trace_count("DosWrite ");
    size_t blocks = memory_live_blocks();
    EXPECT_EQ(copy_file(SRC, DST, &entry, 1), COPY_DONE);
    EXPECT_EQ(bytes(DST), pattern_bytes(size()));
    int pieces = (int)((size() + 63999) / 64000);
    EXPECT_EQ(trace_count("DosRead ") - reads, pieces);
    EXPECT_EQ(trace_count("DosWrite ") - writes, pieces);
    EXPECT_EQ(memory_live_blocks(), blocks);
    expect_slots_empty();
    EXPECT_NE(vio_test_row_text(cb.BodyRow + 10).find("Copying file FILE.DAT"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySizes,
                         ::testing::Values(0, 1, 63999, 64000, 64001, 128000, 128001, 300000));

/* The last-write date and time come from the entry; the target gets the normal attribute. */
class CopyStamps : public CopyFile {
    void prepare(TestMachine& m) override {
        CopyFile::prepare(m);
        set_mtime(m.host(SRC), 740139630); /* 1993, an even second */
        std::filesystem::permissions(m.host(SRC), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read);
    }
};

TEST_F(CopyStamps, DatesKeptAttributeNormal) {
    FILEFINDBUF entry = entry_of(SRC);
    EXPECT_TRUE(entry.attrFile & FILE_READONLY);
    cb.CopyEas = 0;
    EXPECT_EQ(copy_file(SRC, DST, &entry, 0), COPY_DONE);
    FILESTATUS src, dst;
    ASSERT_EQ(DosQPathInfo(SRC, FIL_STANDARD, &src, sizeof src, 0), 0);
    ASSERT_EQ(DosQPathInfo(DST, FIL_STANDARD, &dst, sizeof dst, 0), 0);
    EXPECT_EQ(memcmp(&dst.fdateLastWrite, &src.fdateLastWrite, 2), 0);
    EXPECT_EQ(memcmp(&dst.ftimeLastWrite, &src.ftimeLastWrite, 2), 0);
    EXPECT_EQ(dst.attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM), 0);
    /* show 0: no "Copying file" line. */
    EXPECT_EQ(vio_test_row_text(cb.BodyRow + 10).find("Copying"), std::string::npos);
}

/* Source and target the same file under another spelling: left as it is. */
TEST_F(CopyFile, OntoItselfLeavesTheFile) {
    FILEFINDBUF entry = entry_of(SRC);
    EXPECT_EQ(copy_file(SRC, "c:\\kryx\\..\\SRC\\.\\file.dat", &entry, 1), COPY_DONE);
    EXPECT_EQ(bytes(SRC), pattern_bytes(size()));
    expect_slots_empty();
}

/* One failing call of a copy: the result, nothing left under the target's name, a retry whole. */
struct FaultCase {
    const char* name;
    const char* rule;
    USHORT result;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyFault : public CopyFile, public ::testing::WithParamInterface<FaultCase> {
  protected:
    size_t size() override { return 150000; }
    std::string faults() override { return GetParam().rule; }
    /* The error box of the failure waits for Enter. */
    std::string keys() override { return "<Enter>"; }
};

TEST_P(CopyFault, CleanedUpAndRetriedWhole) {
    FILEFINDBUF entry = entry_of(SRC);
    size_t blocks = memory_live_blocks();
    EXPECT_EQ(copy_file(SRC, DST, &entry, 1), GetParam().result);
    EXPECT_FALSE(exists(DST));
    EXPECT_FALSE(exists("C:\\KRYX\\VORLACPY.$$$"));
    expect_slots_empty();
    /* The box names the source or the target, never the temporary the copy is written under. */
    EXPECT_EQ(transcript().find("VORLACPY"), std::string::npos);
    EXPECT_EQ(memory_live_blocks(), blocks);
    EXPECT_EQ(vio_test_keys_left(), 0u) << "the failure was shown once";
    EXPECT_EQ(copy_file(SRC, DST, &entry, 1), COPY_DONE);
    EXPECT_EQ(bytes(DST), pattern_bytes(size()));
    EXPECT_EQ(bytes(SRC), pattern_bytes(size()));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CopyFault,
    ::testing::Values(
        FaultCase{"OpenSourceShared", "DosOpen@C:\\SRC\\FILE.DAT:1=32", COPY_RETRY},
        FaultCase{"OpenTargetDenied", "DosOpen@C:\\KRYX\\VORLACPY.$$$:1=5", COPY_RETRY},
        FaultCase{"FirstReadNotReady", "DosRead@C:\\SRC\\*:1=21", COPY_RETRY},
        FaultCase{"SecondReadFault", "DosRead@C:\\SRC\\*:2=30", COPY_FINAL},
        FaultCase{"ThirdReadFault", "DosRead@C:\\SRC\\*:3=23", COPY_FINAL},
        FaultCase{"FirstWriteFull", "DosWrite@C:\\KRYX\\*:1=112", COPY_RETRY},
        FaultCase{"SecondWriteFault", "DosWrite@C:\\KRYX\\*:2=29", COPY_FINAL},
        FaultCase{"SetDatesDenied", "DosSetFileInfo@C:\\KRYX\\*:1=5", COPY_RETRY},
        FaultCase{"CloseSource", "DosClose@C:\\SRC\\*:1=6", COPY_FINAL},
        FaultCase{"CloseTarget", "DosClose@C:\\KRYX\\*:1=29", COPY_FINAL},
        /* Giving the complete temporary its name. */
        FaultCase{"DeleteOlderDenied", "DosDelete@C:\\KRYX\\FILE.DAT:1=5", COPY_RETRY},
        FaultCase{"MoveDenied", "DosMove@C:\\KRYX\\*:1=5", COPY_RETRY}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return i.param.name; });

/* A file shorter than its entry says: reported as a full disk, nothing left behind. */
class CopyShortRead : public CopyFile {
    std::string keys() override { return "<Enter>"; }
};

TEST_F(CopyShortRead, ReportedAsFullDisk) {
    FILEFINDBUF entry = entry_of(SRC);
    entry.cbFile += 10;
    EXPECT_EQ(copy_file(SRC, DST, &entry, 1), COPY_RETRY);
    EXPECT_FALSE(exists(DST));
    expect_slots_empty();
    EXPECT_NE(transcript().find("Disk became full while writing or creating"), std::string::npos);
    EXPECT_NE(transcript().find("C:\\SRC\\FILE.DAT"), std::string::npos);
}

/*
 * A source that changed since it was listed, now shorter and whole: the
 * short read is reported naming the source, and the retry takes the
 * file's entry again, so it copies what the file holds now.
 */
class CopyShrunk : public CopyFile {
    size_t size() override { return 150000; }
    /* The full-disk box, then Enter at the retry question. */
    std::string keys() override { return "<Enter> <Enter>"; }
};

TEST_F(CopyShrunk, RetryTakesTheEntryAgain) {
    FILEFINDBUF entry = entry_of(SRC);
    machine_->put(SRC, pattern_bytes(100000, 3));
    copy_file_retrying(SRC, DST, &entry, 1);
    EXPECT_EQ(bytes(DST), pattern_bytes(100000, 3));
    EXPECT_NE(flat_text(transcript())
                  .find("Disk became full while writing or creating C:\\SRC\\FILE.DAT"),
              std::string::npos);
    EXPECT_EQ(vio_test_keys_left(), 0u);
    expect_slots_empty();
}

/* Replacing a file: the old one stays whole under its name until the new one is. */
class CopyReplace : public CopyFile, public ::testing::WithParamInterface<const char*> {
  protected:
    size_t size() override { return 150000; }
    void prepare(TestMachine& m) override {
        CopyFile::prepare(m);
        m.put(DST, "the older file");
    }
    std::string faults() override { return GetParam(); }
    std::string keys() override { return "<Enter>"; }
};

TEST_P(CopyReplace, OldFileKeptUntilTheNewIsWhole) {
    FILEFINDBUF entry = entry_of(SRC);
    EXPECT_NE(copy_file(SRC, DST, &entry, 1), COPY_DONE);
    EXPECT_EQ(bytes(DST), "the older file");
    EXPECT_FALSE(exists("C:\\KRYX\\VORLACPY.$$$"));
    EXPECT_EQ(copy_file(SRC, DST, &entry, 1), COPY_DONE);
    EXPECT_EQ(bytes(DST), pattern_bytes(size()));
    EXPECT_FALSE(exists("C:\\KRYX\\VORLACPY.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Failures, CopyReplace,
                         ::testing::Values("DosWrite@C:\\KRYX\\*:2=112", "DosRead@C:\\SRC\\*:3=21",
                                           "DosSetFileInfo@C:\\KRYX\\*:1=5",
                                           "DosClose@C:\\KRYX\\*:1=29"));

/* A target named like the temporary itself is copied through the other temporary name. */
TEST_F(CopyFile, TargetNamedLikeTheTemporary) {
    FILEFINDBUF entry = entry_of(SRC);
    EXPECT_EQ(copy_file(SRC, "C:\\KRYX\\vorlacpy.$$$", &entry, 1), COPY_DONE);
    EXPECT_EQ(bytes("C:\\KRYX\\vorlacpy.$$$"), pattern_bytes(size()));
    EXPECT_FALSE(exists("C:\\KRYX\\VORLACPZ.$$$"));
    char temp[CCHMAXPATH];
    ASSERT_TRUE(copy_temp_path(temp, sizeof temp, "C:\\KRYX\\FILE.DAT"));
    EXPECT_STREQ(temp, "C:\\KRYX\\VORLACPY.$$$");
    ASSERT_TRUE(copy_temp_path(temp, sizeof temp, "FILE.DAT"));
    EXPECT_STREQ(temp, "VORLACPY.$$$");
    EXPECT_FALSE(copy_temp_path(temp, 12, "C:\\FILE.DAT"));
}

/* A target drive too small for the file: a retryable failure, no partial file. */
class CopyDiskFull : public CopyFile {
    size_t size() override { return 100000; }
    std::string keys() override { return "<Enter>"; }
    std::string extra_toml() override {
        return "\n[drive.D]\nkind = \"fixed\"\nroot = \"drives/D\"\ncapacity = 65536\n"
               "cluster = 512\n";
    }
    void prepare(TestMachine& m) override {
        CopyFile::prepare(m);
        std::filesystem::create_directories(m.dir() + "/drives/D");
    }
};

TEST_F(CopyDiskFull, NothingLeft) {
    FILEFINDBUF entry = entry_of(SRC);
    EXPECT_EQ(copy_file(SRC, "D:\\FILE.DAT", &entry, 1), COPY_RETRY);
    EXPECT_FALSE(std::filesystem::exists(machine_->dir() + "/drives/D/FILE.DAT"));
    expect_slots_empty();
}

/* The retry rule: Enter at INSERROR 0 tries again, F3 ends the run with exit code 1. */
struct RetryCase {
    const char* name;
    const char* rule;
    const char* keys;
    bool ends;
    const char* shown;
};
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyRetrying : public CopyFile, public ::testing::WithParamInterface<RetryCase> {
  protected:
    size_t size() override { return 150000; }
    std::string faults() override { return GetParam().rule; }
    std::string keys() override { return GetParam().keys; }
};

TEST_P(CopyRetrying, EnterRetriesF3Ends) {
    FILEFINDBUF entry = entry_of(SRC);
    if (GetParam().ends) {
        EXPECT_EXIT(copy_file_retrying(SRC, DST, &entry, 1), ::testing::ExitedWithCode(1), "");
        EXPECT_FALSE(exists(DST));
        return;
    }
    copy_file_retrying(SRC, DST, &entry, 1);
    EXPECT_EQ(bytes(DST), pattern_bytes(size()));
    EXPECT_NE(transcript().find(GetParam().shown), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Keys, CopyRetrying,
                         ::testing::Values(RetryCase{"SecondReadRetried", "DosRead@C:\\SRC\\*:2=21",
                                                     "<Enter> <Enter>", false,
                                                     "Cannot copy file C:\\SRC\\FILE.DAT"},
                                           RetryCase{"SecondReadQuit", "DosRead@C:\\SRC\\*:2=21",
                                                     "<Enter> <F3>", true, ""},
                                           RetryCase{"WriteFaultFinal", "DosWrite@C:\\KRYX\\*:2=29",
                                                     "<Enter> <F3>", true, ""}),
                         [](const ::testing::TestParamInfo<RetryCase>& i) { return i.param.name; });

/* Extended attributes: copied with CopyEas, all of them past the name table's ten. */
struct EaCase {
    const char* name;
    USHORT copy_eas;
    int count;
};
void PrintTo(const EaCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyEas : public CopyFile, public ::testing::WithParamInterface<EaCase> {
  protected:
    void prepare(TestMachine& m) override {
        CopyFile::prepare(m);
        for (int i = 0; i < GetParam().count; i++)
            set_host_ea(m.host(SRC), ea_name(i), ea_value(i));
    }
    static std::string ea_name(int i) { return i == 0 ? ".TYPE" : "EA" + std::to_string(i); }
    /* A value with its leading 16-bit type; one large one. */
    static std::string ea_value(int i) {
        return std::string("\xFD\xFF", 2) + pattern_bytes(i == 3 ? 1500 : 10 + i, (unsigned)i);
    }
};

TEST_P(CopyEas, AllOrNone) {
    FILEFINDBUF entry = entry_of(SRC);
    cb.CopyEas = GetParam().copy_eas;
    size_t blocks = memory_live_blocks();
    EXPECT_EQ(copy_file(SRC, DST, &entry, 1), COPY_DONE);
    EXPECT_EQ(memory_live_blocks(), blocks);
    for (int i = 0; i < GetParam().count; i++)
        EXPECT_EQ(host_ea(machine_->host(DST), ea_name(i)), GetParam().copy_eas ? ea_value(i) : "")
            << ea_name(i);
}

INSTANTIATE_TEST_SUITE_P(Counts, CopyEas,
                         ::testing::Values(EaCase{"Three", 1, 3}, EaCase{"Ten", 1, 10},
                                           EaCase{"Eleven", 1, 11}, EaCase{"TwentyFive", 1, 25},
                                           EaCase{"NotAsked", 0, 3}),
                         [](const ::testing::TestParamInfo<EaCase>& i) { return i.param.name; });

/* An attribute without a value ends the run; the target does not stay. */
class CopyEaWithoutValue : public CopyFile {
    void prepare(TestMachine& m) override {
        CopyFile::prepare(m);
        set_host_ea(m.host(SRC), "EMPTY", "");
    }
    std::string keys() override { return "<Enter> <Enter>"; }
};

TEST_F(CopyEaWithoutValue, EndsWithoutTarget) {
    FILEFINDBUF entry = entry_of(SRC);
    cb.CopyEas = 1;
    EXPECT_EXIT(copy_file(SRC, DST, &entry, 1), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(exists(DST));
}

/* abort_copy by kind: what it closes and removes. */
TEST_F(CopyFile, AbortKinds) {
    for (USHORT kind : {ABORT_BOTH, ABORT_SOURCE, ABORT_TARGET}) {
        HFILE src = 0, dst = 0;
        USHORT action = 0;
        ASSERT_EQ(DosOpen(SRC, &src, &action, 0, 0, FILE_OPEN, OPEN_SHARE_DENYNONE, 0), 0);
        ASSERT_EQ(DosOpen(DST, &dst, &action, 0, 0, FILE_CREATE | FILE_TRUNCATE,
                          OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
                  0);
        cb.CopySrcHandle = src;
        cb.CopySrcOpen = 1;
        snprintf(cb.CopySrcName, sizeof cb.CopySrcName, "%s", SRC);
        cb.CopyDstHandle = dst;
        cb.CopyDstOpen = 1;
        snprintf(cb.CopyDstName, sizeof cb.CopyDstName, "%s", DST);
        abort_copy(kind);
        bool source_closed = kind != ABORT_TARGET;
        bool target_gone = kind != ABORT_SOURCE;
        EXPECT_EQ(cb.CopySrcOpen, source_closed ? 0 : 1) << kind;
        EXPECT_EQ(cb.CopyDstOpen, target_gone ? 0 : 1) << kind;
        EXPECT_EQ(DosClose(src), source_closed ? ERROR_INVALID_HANDLE : NO_ERROR) << kind;
        EXPECT_EQ(exists(DST), !target_gone) << kind;
        if (!target_gone) {
            EXPECT_EQ(DosClose(dst), NO_ERROR);
        }
        EXPECT_TRUE(exists(SRC));
    }
}

} // namespace

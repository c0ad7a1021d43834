/*
 * The launcher as a user starts it: the calls it makes into the core
 * library (seen through the stand-in's log), its exit code, and what
 * happens when the library or one of its entries cannot be found.
 */
#include "res_elf.h"
#include "vtl_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

const std::string tag_hex = "0x4e4b4c5a";

struct CallCase {
    const char* what;
    std::vector<std::string> argv;
    std::string expected_266;
};

/* The log shows 380, then 266 with the count, the tag, 0 and every word. */
TEST(Launcher, CallsBothEntriesInOrderWithTheCommandLine) {
    const CallCase cases[] = {
        {"no words", {"vtl"}, "266 1 " + tag_hex + " 0 vtl"},
        {"a file to open",
         {"vtl", "C:\\WORK\\SALES.PRS"},
         "266 2 " + tag_hex + " 0 vtl C:\\WORK\\SALES.PRS"},
        {"program path and several words",
         {"C:\\VISTREL\\VTL.EXE", "/P", "one", ""},
         "266 4 " + tag_hex + " 0 C:\\VISTREL\\VTL.EXE /P one "},
        /* Blanks and line breaks inside a word keep it one word on one line. */
        {"words with blanks, breaks and controls",
         {"vtl", "two words", "a\nb\r", "tab\there", "C:\\x\\y"},
         "266 5 " + tag_hex + " 0 vtl two\\x20words a\\x0ab\\x0d tab\\x09here C:\\x5cx\\y"},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        RunResult r = run_program(VTL_BIN, c.argv, {{"KV2CORE_LOG", tmp / "calls.log"}}, tmp.path);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(tmp / "calls.log"), "380\n" + c.expected_266 + "\n");
    }
}

/* Each run adds its lines after what the log already holds. */
TEST(Launcher, AppendsToTheLog) {
    TempDir tmp;
    write_file(tmp / "calls.log", "earlier line\n");
    for (const char* word : {"first", "second"}) {
        RunResult r =
            run_program(VTL_BIN, {"vtl", word}, {{"KV2CORE_LOG", tmp / "calls.log"}}, tmp.path);
        EXPECT_EQ(r.exit_code, 0);
    }
    EXPECT_EQ(read_file(tmp / "calls.log"), "earlier line\n"
                                            "380\n266 2 " +
                                                tag_hex +
                                                " 0 vtl first\n"
                                                "380\n266 2 " +
                                                tag_hex + " 0 vtl second\n");
}

/* Without KV2CORE_LOG the library records nothing; a log that cannot be
 * written stops the run before the launcher calls anything. */
TEST(Launcher, AnUnusableLogIsAnErrorAtStart) {
    struct Case {
        const char* what;
        bool set;
        std::string value;
        int exit_code;
    };
    TempDir tmp;
    const Case cases[] = {
        {"variable unset", false, "", 0},
        {"variable empty", true, "", 1},
        {"folder of the log missing", true, tmp / "missing/calls.log", 1},
        {"log is a folder", true, tmp.path, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> env;
        if (c.set)
            env.push_back({"KV2CORE_LOG", c.value});
        RunResult r = run_program(VTL_BIN, {"vtl", "word"}, env, tmp.path);
        EXPECT_EQ(r.exit_code, c.exit_code);
        if (c.exit_code == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind("kv2core: KV2CORE_LOG=" + c.value + " cannot be written: ", 0),
                      0u)
                << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "the run left files behind";
    }
}

/* A copy of the launcher finds the library beside it or in ../lib. */
TEST(Launcher, InstalledCopyFindsTheLibrary) {
    struct Case {
        const char* what;
        const char* program;
        const char* library;
    };
    const Case cases[] = {
        {"library beside the program", "app/vtl", "app/libkv2core.so"},
        {"library in ../lib", "app/bin/vtl", "app/lib/libkv2core.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::filesystem::create_directories(std::filesystem::path(tmp / c.program).parent_path());
        std::filesystem::create_directories(std::filesystem::path(tmp / c.library).parent_path());
        copy_file(VTL_BIN, tmp / c.program);
        copy_file(KV2CORE_LIB, tmp / c.library);
        RunResult r =
            run_program(tmp / c.program, {"vtl", "x"}, {{"KV2CORE_LOG", tmp / "log"}}, tmp.path);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_file(tmp / "log"), "380\n266 2 " + tag_hex + " 0 vtl x\n");
    }
}

/* Without the library, or with one that lacks an entry, the program never starts. */
TEST(Launcher, DoesNotStartWithoutTheLibraryOrAnEntry) {
    struct Case {
        const char* what;
        const char* library; /* placed beside the copy, or nullptr */
        const char* named;   /* what the loader's message names */
    };
    const Case cases[] = {
        {"no library", nullptr, "libkv2core.so"},
        {"library without entry 266", KV2CORE_PARTIAL_LIB, "KV2CORE_266"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::filesystem::create_directories(tmp / "app");
        copy_file(VTL_BIN, tmp / "app/vtl");
        if (c.library != nullptr)
            copy_file(c.library, tmp / "app/libkv2core.so");
        RunResult r =
            run_program(tmp / "app/vtl", {"vtl"}, {{"KV2CORE_LOG", tmp / "log"}}, tmp.path);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        /* Not even entry 380 ran: the entries are bound before the program starts. */
        EXPECT_FALSE(file_exists(tmp / "log")) << read_file(tmp / "log");
    }
}

/* The defined dynamic symbols of an ELF module. */
std::set<std::string> exported_names(const std::string& path) {
    std::vector<uint8_t> image;
    std::string err;
    EXPECT_TRUE(res_read_file(path.c_str(), image, err)) << err;
    ResSpan syms, names;
    bool found_syms = false, found_names = false;
    EXPECT_TRUE(res_elf_section(image, ".dynsym", syms, found_syms, err)) << err;
    EXPECT_TRUE(res_elf_section(image, ".dynstr", names, found_names, err)) << err;
    std::set<std::string> out;
    if (!found_syms || !found_names)
        return out;
    const size_t entry = 24; /* 64-bit symbol entries */
    for (size_t at = syms.offset + entry; at + entry <= syms.offset + syms.size; at += entry) {
        uint32_t name =
            image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
        uint16_t section = static_cast<uint16_t>(image[at + 6] | image[at + 7] << 8);
        if (section == 0 || name >= names.size)
            continue; /* undefined here: imported */
        out.insert(reinterpret_cast<const char*>(&image[names.offset + name]));
    }
    return out;
}

/* The stand-in offers exactly the two entries and nothing else. */
TEST(CoreLibrary, ExportsExactlyTheTwoEntries) {
    EXPECT_EQ(exported_names(KV2CORE_LIB), (std::set<std::string>{"KV2CORE_266", "KV2CORE_380"}));
}

} // namespace

/*
 * An end of the process in the middle of writing the settings file: the
 * write step runs in a child process that the layer kills right before
 * its Nth call of one kind, for every N in turn and every kind of call
 * the step makes. Each time, KRYX.SET must be the old file or the
 * complete new one, or, between the two renames, missing with the
 * complete new copy beside it, which the next read takes back, even when
 * another program has put a file under the name in the meantime and even
 * when that read is itself ended half-way.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "settings_bytes.h"
#include "host_files.h"
#include "settings_fixture.h"

namespace {

class SettingsKill : public ::testing::Test {
  protected:
    std::string dir, kryx;
    void SetUp() override {
        dir = make_temp_dir("settings-kill");
        kryx = dir + "/drives/C/KRYX";
        settings_make_machine(dir);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    void put(const std::string& name, const Bytes& b) {
        std::ofstream(kryx + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
    }
    bool exists(const std::string& name) {
        struct stat st;
        return stat((kryx + "/" + name).c_str(), &st) == 0;
    }
    Bytes get(const std::string& name) {
        std::ifstream in(kryx + "/" + name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    /* Only the old file in the program directory. */
    void reset(const Bytes& old) {
        std::system(("rm -f '" + kryx + "'/*").c_str());
        put("KRYX.SET", old);
    }
    /* Runs the step with the keys of a key script; its exit code (-1 when killed). */
    int step_code(const char* what, const std::string& faults, const std::string& keys) {
        std::string script = dir + "/keys";
        std::ofstream(script) << keys << "\n";
        std::string cmd = "OS2_MACHINE='" + dir + "' OS2_KEYS='" + script + "' OS2_FAULTS='" +
                          faults + "' " + SETTINGS_STEP + " " + what + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /* Every file of the program directory with its bytes. */
    std::map<std::string, Bytes> files() {
        std::map<std::string, Bytes> all;
        for (const auto& e : std::filesystem::directory_iterator(kryx))
            all[e.path().filename().string()] = get(e.path().filename().string());
        return all;
    }
    /* The file a check that changes nothing reads for KRYX.SET (settings_step whole). */
    std::string whole_file() {
        std::string script = dir + "/keys";
        std::ofstream(script) << "\n";
        std::string cmd = "OS2_MACHINE='" + dir + "' OS2_KEYS='" + script + "' " +
                          std::string(SETTINGS_STEP) + " whole 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        return out;
    }
    /* Runs the step; true when it ran to its end (it was not killed). */
    bool step(const char* what, const std::string& faults) {
        return step_code(what, faults, "") == 0;
    }
};

TEST_F(SettingsKill, AnEndAtAnyCallLeavesTheOldOrTheCompleteNewFile) {
    Bytes old = prepared_file(true);
    reset(old);
    ASSERT_TRUE(step("write", ""));
    Bytes fresh = get("KRYX.SET");
    ASSERT_NE(fresh, old);
    ASSERT_GT(fresh.size(), old.size());

    const char* calls[] = {"DosOpen",      "DosRead",   "DosChgFilePtr",
                           "DosQFileInfo", "DosWrite",  "DosSetFileInfo",
                           "DosClose",     "DosDelete", "DosMove"};
    int kills_total = 0, missing = 0;
    for (const char* call : calls) {
        int kills = 0;
        for (int n = 1; n < 1000; n++) {
            reset(old);
            std::string rule = std::string(call) + ":" + std::to_string(n) + "=kill";
            if (step("write", rule))
                break;
            kills++;
            if (exists("KRYX.SET")) {
                Bytes now = get("KRYX.SET");
                EXPECT_TRUE(now == old || now == fresh) << rule << ": a mixed file";
            } else {
                missing++;
                EXPECT_EQ(get("KRYX.$$N"), fresh) << rule << ": no complete copy";
            }
            /* A check that changes nothing finds a whole file, and changes nothing. */
            std::map<std::string, Bytes> before = files();
            std::string whole = whole_file();
            EXPECT_EQ(files(), before) << rule << ": the check changed a file";
            size_t slash = whole.rfind('\\');
            std::string base = slash == std::string::npos ? whole : whole.substr(slash + 1);
            Bytes read = get(base);
            EXPECT_TRUE(read == old || read == fresh) << rule << ": reads " << whole;
            /* The next read finds a whole file under the name. */
            EXPECT_TRUE(step("read", "")) << rule;
            Bytes after = get("KRYX.SET");
            EXPECT_TRUE(after == old || after == fresh) << rule << ": after the next read";
        }
        EXPECT_GT(kills, 0) << call << " was never called";
        kills_total += kills;
    }
    /* The step writes well over a hundred items; the renames leave one gap. */
    EXPECT_GT(kills_total, 100);
    EXPECT_EQ(missing, 1);
}

/*
 * The gap between the renames: the next read brings the complete new file
 * back. A file another program made under the name meanwhile (say, one
 * that found no settings file) is kept as KRYX.000, and an end of that
 * read at any call leaves a state the read after it finishes.
 */
TEST_F(SettingsKill, TheNewFileComesBackFromTheGapAndAFileMadeThereIsKept) {
    Bytes old = prepared_file(true);
    reset(old);
    ASSERT_TRUE(step("write", ""));
    Bytes fresh = get("KRYX.SET");
    reset(old);
    ASSERT_FALSE(step("write", "DosMove:2=kill"));
    ASSERT_FALSE(exists("KRYX.SET"));
    ASSERT_EQ(get("KRYX.$$N"), fresh);
    ASSERT_EQ(get("KRYX.$$O"), old);
    Bytes mark = get("KRYX.$$C");
    ASSERT_FALSE(mark.empty()) << "the copy is marked whole";

    Bytes other;
    put_item(other, 4, u16s({1}));
    const char* calls[] = {"DosOpen", "DosMove", "DosDelete"};
    for (bool made : {false, true}) {
        for (const char* call : calls) {
            for (int n = 1; n < 100; n++) {
                std::system(("rm -f '" + kryx + "'/*").c_str());
                put("KRYX.$$N", fresh);
                put("KRYX.$$O", old);
                put("KRYX.$$C", mark);
                if (made)
                    put("KRYX.SET", other);
                std::string rule = std::string(call) + ":" + std::to_string(n) + "=kill";
                bool whole = step("read", rule);
                /* Whatever the end, the new file is under its name or still beside it. */
                EXPECT_TRUE(get("KRYX.SET") == fresh || get("KRYX.$$N") == fresh) << rule;
                if (!whole) {
                    EXPECT_TRUE(step("read", "")) << rule;
                }
                EXPECT_EQ(get("KRYX.SET"), fresh) << rule;
                EXPECT_FALSE(exists("KRYX.$$N")) << rule;
                EXPECT_FALSE(exists("KRYX.$$O")) << rule;
                EXPECT_FALSE(exists("KRYX.$$C")) << rule;
                EXPECT_EQ(exists("KRYX.000"), made) << rule;
                if (made) {
                    EXPECT_EQ(get("KRYX.000"), other) << rule;
                }
                if (whole)
                    break;
            }
        }
    }

    /* A later write leaves the kept file alone. */
    ASSERT_TRUE(step("write", ""));
    EXPECT_EQ(get("KRYX.000"), other);
}

/* When the file made in the gap cannot be moved aside, the next write stops rather than lose the
 * copy. */
TEST_F(SettingsKill, AWriteThatCannotPutTheGapRightLeavesTheCopies) {
    Bytes old = prepared_file(true), other;
    put_item(other, 4, u16s({1}));
    reset(old);
    ASSERT_TRUE(step("write", ""));
    Bytes fresh = get("KRYX.SET");
    /* The gap between the renames, and a file another program made there. */
    reset(old);
    ASSERT_FALSE(step("write", "DosMove:2=kill"));
    put("KRYX.SET", other);
    EXPECT_EQ(step_code("write", "DosMove@*KRYX.SET:1+=32", "<F3> <F3>"), 1);
    EXPECT_EQ(get("KRYX.SET"), other);
    EXPECT_EQ(get("KRYX.$$N"), fresh);
    EXPECT_EQ(get("KRYX.$$O"), old);

    ASSERT_TRUE(step("read", ""));
    EXPECT_EQ(get("KRYX.SET"), fresh);
    EXPECT_EQ(get("KRYX.000"), other);
}

/* A first write where there was no file: an end leaves no file or, after recovery, the new one. */
TEST_F(SettingsKill, AFirstWriteEndedAnywhereLeavesNoFileOrTheCompleteOne) {
    Bytes old = prepared_file(false);
    reset(old);
    ASSERT_TRUE(step("create", ""));
    Bytes fresh = get("NEW.SET");
    ASSERT_EQ(fresh, old);
    ASSERT_FALSE(exists("NEW.$$O"));

    const char* calls[] = {"DosOpen", "DosWrite", "DosClose", "DosMove", "DosDelete"};
    int missing = 0;
    for (const char* call : calls) {
        for (int n = 1; n < 1000; n++) {
            reset(old);
            std::string rule = std::string(call) + ":" + std::to_string(n) + "=kill";
            if (step("create", rule))
                break;
            EXPECT_TRUE(step("recover-new", "")) << rule;
            if (exists("NEW.SET")) {
                EXPECT_EQ(get("NEW.SET"), fresh) << rule;
            } else {
                missing++;
            }
            /* Right before the copy takes the name, it is known complete and comes back. */
            if (rule == "DosMove:2=kill") {
                EXPECT_EQ(get("NEW.SET"), fresh);
            }
            EXPECT_FALSE(exists("NEW.$$O")) << rule;
        }
    }
    EXPECT_GT(missing, 0);
}

/* A failing write is reported; quitting leaves the old file, retrying completes the new one. */
TEST_F(SettingsKill, AFailedWriteIsRetriedOrLeavesTheOldFile) {
    Bytes old = prepared_file(true);
    reset(old);
    ASSERT_TRUE(step("write", ""));
    Bytes fresh = get("KRYX.SET");

    struct Case {
        const char* faults;
        const char* keys;
        int code;
        bool done;
    } cases[] = {
        {"DosWrite:5=112", "<F3> <F3>", 1, false},
        {"DosWrite:40=19", "<F3> <F3>", 1, false},
        {"DosMove:1=32", "<F3> <F3>", 1, false},
        {"DosWrite:5=19", "<Enter> <Enter>", 0, true},
        {"DosSetFileInfo:1=19", "<Enter> <Enter>", 0, true},
        {"DosMove:2=32", "<Enter> <Enter>", 0, true},
    };
    for (const Case& c : cases) {
        reset(old);
        EXPECT_EQ(step_code("write", c.faults, c.keys), c.code) << c.faults;
        EXPECT_EQ(get("KRYX.SET"), c.done ? fresh : old) << c.faults;
        EXPECT_FALSE(exists("KRYX.$$O")) << c.faults;
    }
}

} // namespace

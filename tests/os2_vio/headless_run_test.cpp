/* The probe program run headless: key scripts in, transcripts out, the
 * exit code EXIT_KEYS_ENDED when the keys run out, and a bad script stopping the run
 * before the program writes anything. */
#include "child_run.h"

#include <gtest/gtest.h>

namespace {

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        n++;
    return n;
}

struct Probe {
    ProbeMachine dir;
    RunResult run(const std::string& script, const char* os2_program = nullptr) {
        write_file((dir / "keys"), script);
        std::vector<std::pair<std::string, std::string>> env = {{"OS2_MACHINE", dir.path},
                                                                {"OS2_KEYS", (dir / "keys")},
                                                                {"OS2_SCREENS", (dir / "screens")}};
        if (os2_program != nullptr)
            env.push_back({"OS2_PROGRAM", os2_program});
        return run_program({VIO_PROBE}, env, dir.path);
    }
    std::string screens() { return read_file((dir / "screens")); }
};

TEST(HeadlessRun, ExitCodesFollowTheKeys) {
    struct Case {
        const char* script;
        int code;
    } cases[] = {
        {"\"ab\" <Enter>", 0}, {"<Esc>", 1}, {"<F3>", 3}, {"<F5>", 2}, {"<Up> <F3>", 3},
    };
    for (const Case& c : cases) {
        Probe p;
        RunResult r = p.run(c.script);
        EXPECT_EQ(r.exit_code, c.code) << c.script << "\n" << r.err;
        // The output is compared in full, so anything else written to standard output, such as
        // screen drawing, would fail here.
        EXPECT_EQ(r.out, "probe start\n") << c.script;
    }
}

TEST(HeadlessRun, EveryWaitAppendsTheScreen) {
    Probe p;
    // A quoted string is one key per character, so this script holds four keys: a, b, F2 and
    // Enter. Each is taken by its own wait, which gives the four screens counted below.
    RunResult r = p.run("\"ab\" <F2> <Enter>");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string s = p.screens();
    EXPECT_EQ(count(s, "=== screen "), 4u);
    EXPECT_EQ(count(s, "--- attr\n"), 4u);
    EXPECT_NE(s.find("=== screen 1\n Probe ä"), std::string::npos);
    EXPECT_NE(s.find("--- cursor 1 1 on\n=== screen 2"), std::string::npos);
    EXPECT_NE(s.find("\n ab       "), std::string::npos);
    // Typing two characters moved the cursor from column 1 to 3. The beep stands between screens 3
    // and 4 because F2, the third key, causes it.
    EXPECT_NE(s.find("--- cursor 1 3 on\n=== beep 440 100\n=== screen 4\n"), std::string::npos);
    /* Row 0: black on cyan, the title bright white on cyan. */
    EXPECT_NE(s.find("--- attr\n303f3f3f3f3f3f3f3030"), std::string::npos);
}

TEST(HeadlessRun, ScreenChangedAfterTheLastWaitIsAppendedAtTheEnd) {
    Probe p;
    RunResult r = p.run("<Tab>");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string s = p.screens();
    // One key means one wait and so one screen. The second is the one appended when the program
    // ends.
    EXPECT_EQ(count(s, "=== screen "), 2u);
    size_t second = s.find("=== screen 2\n");
    ASSERT_NE(second, std::string::npos);
    // The first " done" in the whole transcript must also be the first one after screen 2 begins,
    // so screen 1 has none. Two failed searches would compare equal too, hence the next check.
    EXPECT_EQ(s.find(" done"), s.find(" done", second));
    EXPECT_NE(s.find(" done"), std::string::npos);
}

TEST(HeadlessRun, NoKeysLeftEndsWith125AfterTheScreen) {
    Probe p;
    RunResult r = p.run("\"x\"");
    EXPECT_EQ(r.exit_code, EXIT_KEYS_ENDED);
    /* The layer speaks for the program that runs: here the probe itself. */
    EXPECT_EQ(r.err,
              "vio_probe: the key script " + (p.dir / "keys") + " has no more keys after line 1\n");
    std::string s = p.screens();
    EXPECT_EQ(count(s, "=== screen "), 2u);
    EXPECT_NE(s.find("\n x        "), std::string::npos);
}

/* A sync point met lets the keys after it go on; one that is not met ends
 * the run naming the script line, the text and what the screen shows. */
TEST(HeadlessRun, SyncPointsHoldTheReplayInStep) {
    Probe good;
    RunResult ok = good.run("<expect \"Probe ä\"> \"x\"\n<expect \"adapter\"> <Enter>\n");
    EXPECT_EQ(ok.exit_code, 0) << ok.err;

    Probe p;
    RunResult r = p.run("<expect \"Probe\">\n\"x\"\n# the screen moved on\n<expect "
                        "\"Destination\"> <Enter>\n");
    EXPECT_EQ(r.exit_code, EXIT_KEYS_ENDED);
    EXPECT_EQ(r.err.rfind("vio_probe: the key script " + (p.dir / "keys") +
                              " expects \"Destination\" on line 4, but the screen shows:\n"
                              "  Probe ä\n  x\n  colour adapter 3\n",
                          0),
              0u)
        << r.err;
    /* The screen it met is in the transcript, and the key after it was not typed. */
    std::string s = p.screens();
    EXPECT_EQ(count(s, "=== screen "), 2u);
    EXPECT_NE(s.find("\n x        "), std::string::npos);
}

TEST(HeadlessRun, MessagesNameTheProgramThatRuns) {
    struct Case {
        const char* os2_program; /* null: not set */
        const char* name;
    } cases[] = {
        {nullptr, "vio_probe"},      {"", "vio_probe"},           {"A:\\INSTALL.EXE", "install"},
        {"C:\\VTL\\VTL.EXE", "vtl"}, {"c:/tools/Probe", "probe"},
    };
    for (const Case& c : cases) {
        Probe p;
        RunResult r = p.run("# no keys\n", c.os2_program);
        EXPECT_EQ(r.exit_code, EXIT_KEYS_ENDED) << r.err;
        EXPECT_EQ(r.err,
                  std::string(c.name) + ": the key script " + (p.dir / "keys") + " has no keys\n")
            << (c.os2_program ? c.os2_program : "(unset)");
    }
}

TEST(HeadlessRun, BadScriptStopsBeforeTheProgramWrites) {
    Probe p;
    RunResult r = p.run("<Enter>\n  \"ok\" <Entr>\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind((p.dir / "keys") + ":2:9: key script: expected a key name", 0), 0u)
        << r.err;
    EXPECT_EQ(p.screens(), "");
}

TEST(HeadlessRun, MissingScriptFileIsAnError) {
    ProbeMachine dir;
    RunResult r = run_program({VIO_PROBE},
                              {{"OS2_MACHINE", dir.path}, {"OS2_KEYS", (dir / "none")}}, dir.path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot read the key script"), std::string::npos);
}

/* Test hooks that would let a run go on without what the test meant are
 * refused before the program writes anything. */
TEST(HeadlessRun, HooksThatCannotWorkStopTheRunAtStart) {
    ProbeMachine dir;
    write_file((dir / "empty"), "");
    write_file((dir / "keys"), "<Enter>");
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        std::string says;
    } cases[] = {
        {{{"OS2_KEYS", dir.path}}, "is not a regular file"},
        {{{"OS2_KEYS", "/dev/zero"}}, "is not a regular file"},
        {{{"OS2_KEYS", (dir / "empty")}}, "is empty"},
        {{{"OS2_KEYS", (dir / "keys")}, {"OS2_SCREENS", (dir / "no/such/dir/s")}},
         "the screen transcript " + (dir / "no/such/dir/s") + " cannot be written"},
        {{{"OS2_KEYS", (dir / "keys")}, {"OS2_SCREENS", dir.path}}, "is a folder"},
        {{{"OS2_KEYS", (dir / "keys")}, {"OS2_FAULTS", "DosOpn:1=5"}},
         "DosOpn:1=5: no OS/2 call of that name"},
        {{{"OS2_KEYS", (dir / "keys")}, {"OS2_FAULTS", "DosRead:1=torn"}},
         "only DosWrite can be torn"},
        {{{"OS2_KEYS", (dir / "keys")}, {"OS2_PROGRAM", "C:\\" + std::string(260, 'P')}},
         "longer than an OS/2 path may be"},
        {{{"OS2_KEYS", (dir / "keys")}, {"OS2_CWD", "C:\\" + std::string(257, 'D')}},
         "longer than an OS/2 path may be"},
    };
    for (Case& c : cases) {
        c.env.push_back({"OS2_MACHINE", dir.path});
        RunResult r = run_program({"/usr/bin/timeout", "20", VIO_PROBE}, c.env, dir.path);
        EXPECT_EQ(r.exit_code, 1) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

/* Without a key script and with standard input at its end, the first wait
 * ends the run as a script out of keys does, instead of spinning. */
TEST(HeadlessRun, EndOfInputEndsATerminalRunWith125) {
    ProbeMachine dir;
    RunResult r = run_program({"/usr/bin/timeout", "20", VIO_PROBE},
                              {{"OS2_MACHINE", dir.path}, {"TERM", "xterm"}}, dir.path);
    EXPECT_EQ(r.exit_code, EXIT_KEYS_ENDED) << r.err;
    EXPECT_EQ(r.err, "vio_probe: standard input has ended; no more keys can be read\n");
}

} // namespace

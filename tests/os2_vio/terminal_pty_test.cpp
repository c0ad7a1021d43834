/* The terminal back end on a pseudo terminal: a changed cell sends only
 * that cell, and the terminal is given back on every way out. */
#include "pty_util.h"
#include "child_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// These are the xterm sequences that enter and leave the alternate screen. The tests take the
// first as the sign that the probe has taken the terminal, and the second as the sign that it has
// given it back.
const char* alt_on = "\x1b[?1049h";
const char* alt_off = "\x1b[?1049l";

PtyChild start_probe(const ProbeMachine& dir, const char* faults = nullptr) {
    std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"OS2_MACHINE", dir.path}};
    if (faults)
        env.push_back({"OS2_FAULTS", faults});
    return pty_spawn({VIO_PROBE}, env, 25, 80);
}

TEST(TerminalPty, TypedCharacterSendsOnlyThatCell) {
    ProbeMachine dir;
    PtyChild c = start_probe(dir);
    std::string first = pty_read(c, "adapter");
    ASSERT_NE(first.find(alt_on), std::string::npos);
    ASSERT_NE(first.find("Probe \xC3\xA4"), std::string::npos); /* ä as UTF-8 */
    pty_type(c, "x");
    std::string typed = pty_read(c, "x");
    EXPECT_NE(typed.find('x'), std::string::npos);
    EXPECT_EQ(typed.find("Probe"), std::string::npos);
    EXPECT_LE(typed.size(), 64u) << typed;
    pty_type(c, "\r");
    pty_read(c, alt_off);
    int st = pty_wait(c);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(TerminalPty, TerminalIsGivenBackOnEveryWayOut) {
    struct Case {
        const char* what;
        const char* keys; /* null: send the signal */
        int sig_to_send;
        int exit_code; /* -1: ends by signal */
        int end_signal;
        const char* faults = nullptr;
    } cases[] = {
        {"Enter", "\r", 0, 0, 0},
        {"Esc", "\x1b", 0, 1, 0},
        {"F3", "\x1bOR", 0, 3, 0},
        {"DosExit", "\x1b[15~", 0, 2, 0},
        {"crash", "\x1b[20~", 0, -1, SIGSEGV},
        {"SIGTERM", nullptr, SIGTERM, -1, SIGTERM},
        {"SIGHUP", nullptr, SIGHUP, -1, SIGHUP},
        /* A power failure leaves the machine's files as they are, not the terminal. */
        {"kill rule", nullptr, 0, 137, 0, "KbdCharIn:1=kill"},
    };
    for (const Case& k : cases) {
        ProbeMachine dir;
        PtyChild c = start_probe(dir, k.faults);
        std::string out = pty_read(c, "adapter");
        ASSERT_NE(out.find(alt_on), std::string::npos) << k.what;
        if (k.keys)
            pty_type(c, k.keys);
        else if (k.sig_to_send)
            kill(c.pid, k.sig_to_send);
        out += pty_read(c, "", 300, 10000);
        int st = pty_wait(c);
        if (k.exit_code >= 0) {
            EXPECT_TRUE(WIFEXITED(st)) << k.what;
            EXPECT_EQ(WEXITSTATUS(st), k.exit_code) << k.what;
        } else {
            EXPECT_TRUE(WIFSIGNALED(st)) << k.what;
            EXPECT_EQ(WTERMSIG(st), k.end_signal) << k.what;
        }
        /* The alternate screen was left after it was last entered, and
         * the line discipline is back to echo and lines. */
        size_t on = out.rfind(alt_on), off = out.rfind(alt_off);
        EXPECT_TRUE(off != std::string::npos && off > on) << k.what;
        struct termios t {};
        ASSERT_EQ(tcgetattr(c.fd, &t), 0);
        EXPECT_TRUE(t.c_lflag & ECHO) << k.what;
        EXPECT_TRUE(t.c_lflag & ICANON) << k.what;
        close(c.fd);
    }
}

} // namespace

namespace {

TEST(TerminalPty, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
    ProbeMachine dir;
    PtyChild c = pty_spawn(
        {VIO_PROBE}, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"OS2_MACHINE", dir.path}},
        20, 60);
    std::string out = pty_read(c, "at least 80 x 25");
    EXPECT_NE(out.find("it is 60 x 20"), std::string::npos) << out;
    EXPECT_EQ(out.find("Probe"), std::string::npos);
    pty_type(c, "z"); /* not taken while the screen cannot be seen */
    pty_read(c, "", 200);
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(c.fd, TIOCSWINSZ, &ws); /* the kernel sends SIGWINCH */
    out = pty_read(c, "adapter");
    EXPECT_NE(out.find("Probe"), std::string::npos);
    EXPECT_EQ(out.find('z'), std::string::npos);
    pty_type(c, "\r");
    pty_read(c, alt_off);
    int st = pty_wait(c);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    close(c.fd);
}

TEST(TerminalPty, NoColorMakesTheDisplayMonochrome) {
    for (bool no_color : {false, true}) {
        ProbeMachine dir;
        std::vector<std::pair<std::string, std::string>> env = {
            {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"OS2_MACHINE", dir.path}};
        if (no_color)
            env.push_back({"NO_COLOR", "1"});
        PtyChild c = pty_spawn({VIO_PROBE}, env, 25, 80);
        std::string out = pty_read(c, "adapter");
        EXPECT_NE(out.find(no_color ? "mono adapter 0" : "colour adapter 3"), std::string::npos)
            << no_color;
        /* Without colour no colour sequences are sent. */
        EXPECT_EQ(out.find("\x1b[46m") == std::string::npos, no_color);
        pty_type(c, "\r");
        pty_read(c, alt_off);
        pty_wait(c);
        close(c.fd);
    }
}

TEST(TerminalPty, RecordedKeysReplayTheSameRun) {
    ProbeMachine dir;
    PtyChild c = pty_spawn({VIO_PROBE},
                           {{"TERM", "xterm-256color"},
                            {"LC_ALL", "C.UTF-8"},
                            {"OS2_MACHINE", dir.path},
                            {"OS2_RECORD", (dir / "rec.keys")}},
                           25, 80);
    pty_read(c, "adapter");
    for (const char* k : {"a", "\xC3\xBC", "\x1bOA", "\x1bOQ", "\"", "\x1bOR"}) {
        pty_type(c, k);
        pty_read(c, "", 150);
    }
    int st = pty_wait(c);
    close(c.fd);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    std::string rec = read_file((dir / "rec.keys"));
    EXPECT_NE(rec.find("\"a\"\n\"ü\"\n<Up>\n<F2>\n\"\\\"\"\n<F3>\n"), std::string::npos) << rec;

    /* The same keys headless end the same way with the same field. */
    RunResult r = run_program({VIO_PROBE},
                              {{"OS2_MACHINE", dir.path},
                               {"OS2_KEYS", (dir / "rec.keys")},
                               {"OS2_SCREENS", (dir / "screens")}},
                              dir.path);
    EXPECT_EQ(r.exit_code, 3) << r.err;
    std::string s = read_file((dir / "screens"));
    EXPECT_NE(s.find("\n aü\"      "), std::string::npos);
    EXPECT_NE(s.find("=== beep 440 100"), std::string::npos);
}

} // namespace

namespace {

TEST(TerminalPty, CtrlF4SwapsTheDiskAndIsRecordedAsAnInsert) {
    ProbeMachine dir;
    write_file((dir / "machine.toml"),
               "[system]\nboot = \"A\"\n[drive.A]\nkind = \"floppy\"\ncapacity = 1457664\n"
               "disks = [\"disks/one\", \"disks/two\"]\ninserted = 0\n");
    for (const char* d : {"one", "two"}) {
        std::filesystem::create_directories((dir / "disks/") + d);
        write_file((dir / "disks/") + d + "/.label", std::string("DISK_") + d + "\n");
    }
    PtyChild c = pty_spawn({VIO_PROBE},
                           {{"TERM", "xterm-256color"},
                            {"LC_ALL", "C.UTF-8"},
                            {"OS2_MACHINE", dir.path},
                            {"OS2_RECORD", (dir / "rec.keys")}},
                           25, 80);
    /* From the start the title says which disk is in and how to change it. */
    EXPECT_NE(pty_read(c, "adapter")
                  .find("\x1b]2;A: one, DISK_one (disk 1 of 2); Ctrl+F4: next "
                        "disk\x07"),
              std::string::npos);
    pty_type(c, "\x1b[18~"); /* F7 */
    EXPECT_NE(pty_read(c, "DISK_one").find("DISK_one"), std::string::npos);
    pty_type(c, "\x1b[1;5S"); /* Ctrl+F4 */
    /* The title names the disk now in: folder, label, place in the changer. */
    std::string title = pty_read(c, "\x07", 200);
    EXPECT_NE(title.find("\x1b]2;A: two, DISK_two (disk 2 of 2); Ctrl+F4: next disk\x07"),
              std::string::npos)
        << title;
    pty_type(c, "\x1b[18~");
    /* Only the cells that changed are sent: "one" becomes "two". */
    std::string swapped = pty_read(c, "two");
    EXPECT_NE(swapped.find("two"), std::string::npos);
    EXPECT_EQ(swapped.find("DISK"), std::string::npos);
    pty_type(c, "\x1b[1;6S"); /* Ctrl+Shift+F4: back to the first */
    EXPECT_NE(pty_read(c, "\x07", 200).find("A: one, DISK_one (disk 1 of 2)"), std::string::npos);
    pty_type(c, "\x1bOR");
    int st = pty_wait(c);
    close(c.fd);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3);
    std::string rec = read_file((dir / "rec.keys"));
    EXPECT_NE(rec.find("<F7>\n<insert A: 1>\n<F7>\n<insert A: 0>\n<F3>\n"), std::string::npos)
        << rec;

    RunResult r = run_program({VIO_PROBE},
                              {{"OS2_MACHINE", dir.path},
                               {"OS2_KEYS", (dir / "rec.keys")},
                               {"OS2_SCREENS", (dir / "screens")}},
                              dir.path);
    EXPECT_EQ(r.exit_code, 3) << r.err;
    std::string s = read_file((dir / "screens"));
    size_t one = s.find(" A: DISK_one");
    ASSERT_NE(one, std::string::npos);
    EXPECT_NE(s.find(" A: DISK_two", one), std::string::npos);
    EXPECT_EQ(read_file((dir / "machine.toml")).find("inserted = 1"), std::string::npos);
}

} // namespace

namespace {

/* What the terminal sends for each key becomes the PC key, seen through the
 * recording: a named key records by name only when character and scan code
 * both match, and the replay checks the typed characters reach the field. */
TEST(TerminalPty, TerminalKeysArriveAsThePcKeyboardGivesThem) {
    struct Key {
        const char* sent;
        const char* recorded;
    } keys[] = {
        {"\x1bOP", "<F1>"},
        {"\x1bOS", "<F4>"},
        {"\x1b[19~", "<F8>"},
        {"\x1b[21~", "<F10>"},
        {"\x1b[23~", "<F11>"},
        {"\x1b[24~", "<F12>"},
        {"\x1bOH", "<Home>"},
        {"\x1bOF", "<End>"},
        {"\x1b[5~", "<PgUp>"},
        {"\x1b[6~", "<PgDn>"},
        {"\x1b[2~", "<Ins>"},
        {"\x1b[3~", "<Del>"},
        {"\x1bOD", "<Left>"},
        {"\x1bOC", "<Right>"},
        {"\x1bOB", "<Down>"},
        {"\x7f", "<Bksp>"},
        {"\x1b[Z", "<BackTab>"},
        {"\x01", "\"\xE2\x98\xBA\""}, /* Ctrl+A: byte 1, shown as its glyph */
        {"\x14", "\"\x14\""},         /* Ctrl+T: the control character itself */
        {"\xC3\xA4", "\"\xC3\xA4\""},
        {"7", "\"7\""},
        {"\xC2\xB6", "\"\xC2\xB6\""},
    };
    ProbeMachine dir;
    PtyChild c = pty_spawn({VIO_PROBE},
                           {{"TERM", "xterm-256color"},
                            {"LC_ALL", "C.UTF-8"},
                            {"OS2_MACHINE", dir.path},
                            {"OS2_RECORD", (dir / "rec.keys")}},
                           25, 80);
    pty_read(c, "adapter");
    /* The first key of the screen comes after a sync point with its heading. */
    std::string want = "# keys recorded in a terminal run\n<expect \"Probe \xC3\xA4\">\n";
    for (const Key& k : keys) {
        pty_type(c, k.sent);
        pty_read(c, "", 100);
        want += std::string(k.recorded) + "\n";
    }
    pty_type(c, "\x1bOR");
    int st = pty_wait(c);
    close(c.fd);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_EQ(read_file((dir / "rec.keys")), want + "<F3>\n");

    RunResult r = run_program({VIO_PROBE},
                              {{"OS2_MACHINE", dir.path},
                               {"OS2_KEYS", (dir / "rec.keys")},
                               {"OS2_SCREENS", (dir / "screens")}},
                              dir.path);
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_NE(read_file((dir / "screens"))
                  .find("\n \xC3\xA4"
                        "7\xC2\xB6 "),
              std::string::npos);
}

} // namespace

namespace {

/* Reads everything until the program closes the pty, then its wait status. */
int run_to_end(PtyChild& c, std::string* out) {
    *out += pty_read(c, "", 500, 10000);
    int st = pty_wait(c);
    return st;
}

/* Lines written while the screen is taken are on the terminal after it is
 * given back, in the order written, and the prompt after them starts on a
 * line of its own (the last words had no line end). */
TEST(TerminalPty, LinesWrittenDuringTheScreenFollowIt) {
    ProbeMachine dir;
    PtyChild c = start_probe(dir);
    std::string out = pty_read(c, "adapter");
    pty_type(c, "!");
    int st = run_to_end(c, &out);
    close(c.fd);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 4);
    size_t start = out.find("probe start"), on = out.find(alt_on), off = out.rfind(alt_off);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(start, on);
    size_t one = out.find("probe: line one\r\n");
    EXPECT_GT(one, off) << out;
    EXPECT_EQ(out.find("probe: line two\r\nprobe: last words", one),
              one + std::strlen("probe: line one\r\n"));
    /* xterm wraps only at the next character: as many spaces as columns
     * move a cursor that is not at the start of a line to the next one. */
    EXPECT_EQ(out.substr(out.find("last words") + 10), std::string(80, ' ') + "\r");
}

/* The size notice says how to leave; F3 ends the run there with exit 1 and
 * the terminal given back, Ctrl+C and other keys do nothing. */
TEST(TerminalPty, F3AtTheSizeNoticeEndsTheRun) {
    ProbeMachine dir;
    PtyChild c = pty_spawn(
        {VIO_PROBE}, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"OS2_MACHINE", dir.path}},
        24, 80);
    std::string out = pty_read(c, "F3 ends the program.");
    EXPECT_NE(out.find("Please make the terminal at least 80 x 25 (it is 80 x 24)."),
              std::string::npos)
        << out;
    pty_type(c, "\x03q\x1b");
    pty_read(c, "", 300);
    int st = 0;
    EXPECT_EQ(waitpid(c.pid, &st, WNOHANG), 0) << "ended by a key other than F3";
    pty_type(c, "\x1bOR");
    st = run_to_end(c, &out);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_GT(out.rfind(alt_off), out.rfind(alt_on));
    struct termios t {};
    ASSERT_EQ(tcgetattr(c.fd, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO);
    close(c.fd);
}

/* In the C locale nothing above 0x7F reaches the terminal: the accented
 * title letter becomes its ASCII letter, and the shade of F6 comes from the
 * terminal's line-drawing set. */
TEST(TerminalPty, CLocaleSendsOnlyAscii) {
    ProbeMachine dir;
    PtyChild c =
        pty_spawn({VIO_PROBE},
                  {{"TERM", "xterm-256color"}, {"LC_ALL", "C"}, {"OS2_MACHINE", dir.path}}, 25, 80);
    std::string out = pty_read(c, "adapter");
    EXPECT_NE(out.find("Probe a"), std::string::npos);
    pty_type(c, "\x1b[17~"); /* F6: the screen full of shades */
    out += pty_read(c, "", 300);
    size_t smacs = out.find("\x1b(0");
    ASSERT_NE(smacs, std::string::npos) << "no line-drawing set";
    EXPECT_NE(out.find("m\x1b[44ma", smacs), std::string::npos); /* its shade letter */
    pty_type(c, "\r");
    int st = run_to_end(c, &out);
    close(c.fd);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    for (size_t i = 0; i < out.size(); i++)
        ASSERT_LT(static_cast<unsigned char>(out[i]), 0x80u) << "at " << i;
}

/* A terminal that cannot place the cursor, or one not known here, is
 * refused with one line before anything is drawn. */
TEST(TerminalPty, UnusableTerminalsAreRefused) {
    struct Case {
        const char* term;
        const char* why;
    } cases[] = {{"dumb", "cannot place the cursor"}, {"no-such-terminal", "is not known here"}};
    for (const Case& k : cases) {
        ProbeMachine dir;
        PtyChild c = pty_spawn({VIO_PROBE}, {{"TERM", k.term}, {"OS2_MACHINE", dir.path}}, 25, 80);
        std::string out;
        int st = run_to_end(c, &out);
        close(c.fd);
        ASSERT_TRUE(WIFEXITED(st)) << k.term;
        EXPECT_EQ(WEXITSTATUS(st), 1) << k.term;
        EXPECT_EQ(out,
                  "probe start\r\nvio_probe: the terminal (TERM=" + std::string(k.term) + ") " +
                      k.why +
                      "; run it in a full-screen terminal or with a key script (OS2_KEYS)\r\n");
    }
}

/* Without an alternate screen, a run ended by SIGTERM clears the screen and
 * leaves the cursor on the bottom line for the shell. */
TEST(TerminalPty, SigtermWithoutAlternateScreenClearsIt) {
    ProbeMachine dir;
    PtyChild c = pty_spawn(
        {VIO_PROBE}, {{"TERM", "linux"}, {"LC_ALL", "C.UTF-8"}, {"OS2_MACHINE", dir.path}}, 25, 80);
    std::string out = pty_read(c, "adapter");
    EXPECT_EQ(out.find(alt_on), std::string::npos);
    kill(c.pid, SIGTERM);
    std::string end;
    int st = run_to_end(c, &end);
    close(c.fd);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
    EXPECT_NE(end.find("\x1b[H\x1b[J\x1b[25;1H"), std::string::npos) << end;
}

} // namespace

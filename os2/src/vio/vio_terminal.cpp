/*
 * Terminal back end (ncursesw). The virtual screen is shown in the
 * terminal's alternate screen: each cell's byte in the current code page
 * as its Unicode character, the attribute as one of the 16 text-mode
 * colours on one of 8 backgrounds with the high bit as blink (or, on a
 * monochrome display, as bold, reverse and blink). Only cells that differ
 * from what the terminal shows are handed to curses, which sends only
 * what changed.
 *
 * In a locale whose character set is not UTF-8, characters it cannot show
 * are drawn with the terminal's line-drawing set or as ASCII
 * (term_glyphs.h). A terminal that cannot place the cursor is refused.
 *
 * Keys are read as a PC keyboard gives them (character, scan code); input
 * in the locale's set becomes the code page byte. Ctrl+F4 puts the next
 * disk into the first floppy drive, Ctrl+Shift+F4 the one before; neither
 * is passed on, and the terminal's title names the disk now in. OS2_RECORD
 * receives every key as a key-script token, and before the first key of
 * each new screen a sync point with the screen's heading.
 *
 * Lines the program writes to standard output or standard error meanwhile
 * are held and written after the screen is given back (term_hold.h), and
 * the shell's prompt then starts on a line of its own.
 *
 * The terminal is given back on every way out: at exit (atexit), and on
 * SIGTERM, SIGHUP, SIGQUIT and the crash signals, whose handler restores
 * the terminal with async-signal-safe writes and then re-raises.
 */
#include "proc/program_name.h"
#include "vio/vio_terminal.h"
#include "vio/keys_ended.h"

#include "kbd/kbd_keys.h"
#include "machine.h"
#include "nls/codepage.h"
#include "fs/fs_state.h"
#include "proc/exit_hooks.h"
#include "kbd/keyscript.h"
#include "vio/screen_text.h"
#include "vio/term_glyphs.h"
#include "vio/term_hold.h"

#include <clocale>
#include <climits>
#include <csignal>
#include <cwchar>
#include <cwctype>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <term.h>
#undef lines
#undef columns

namespace {

/* What the signal handler writes to give the terminal back, and after the
 * held lines, what puts the shell's prompt on a line of its own. */
char term_restore_seq[256];
size_t term_restore_len = 0;
char term_newline_seq[300];
size_t term_newline_len = 0;
struct termios term_saved;
bool term_saved_ok = false;
volatile sig_atomic_t term_active = 0;
/* Where curses writes: the terminal standard output was at the start. */
int term_fd = -1;
FILE* term_out = nullptr;

void write_seq(const char* p, size_t n) {
    if (n) {
        ssize_t w = write(term_fd, p, n);
        (void)w;
    }
}

/* Restores the terminal from a signal handler: only write(), dup2() and
 * tcsetattr(). */
void term_restore_raw() {
    if (!term_active)
        return;
    term_active = 0;
    write_seq(term_restore_seq, term_restore_len);
    if (term_saved_ok)
        tcsetattr(STDIN_FILENO, TCSANOW, &term_saved);
    term_hold_release();
    write_seq(term_newline_seq, term_newline_len);
}

void term_on_signal(int sig) {
    term_restore_raw();
    signal(sig, SIG_DFL);
    raise(sig);
}

/* A terminfo string, null when the terminal has none. */
const char* term_cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

/* Appends s to the restore sequence. */
void add_restore(const char* s) {
    if (!s)
        return;
    size_t n = std::strlen(s);
    if (term_restore_len + n < sizeof term_restore_seq) {
        std::memcpy(term_restore_seq + term_restore_len, s, n);
        term_restore_len += n;
    }
}

void fill_restore(int rows, int cols);

/*
 * The sequences that give a terminal of `rows` x `cols` back. A terminal
 * without an alternate screen is cleared and the cursor left on its
 * bottom line, so that the shell does not write into the program's screen.
 * The prompt goes to a new line only when the cursor is not at the start
 * of one: cols - 1 spaces (cols with the last-column wrap delay) wrap just
 * when something stands before them, and a carriage return follows.
 */
void build_restore(int rows, int cols) {
    static int built_rows = -1, built_cols = -1;
    if (rows == built_rows && cols == built_cols)
        return;
    built_rows = rows;
    built_cols = cols;
    /* A signal in between would send half a sequence. */
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    fill_restore(rows, cols);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

/* build_restore's sequences, made with the signals held off. */
void fill_restore(int rows, int cols) {
    term_restore_len = 0;
    add_restore(term_cap("sgr0"));
    add_restore(term_cap("cnorm"));
    add_restore(term_cap("rmkx"));
    if (term_cap("smcup")) {
        add_restore(term_cap("rmcup"));
    } else if (const char* cup = term_cap("cup")) {
        add_restore(term_cap("clear"));
        add_restore(tiparm(cup, rows > 0 ? rows - 1 : 0, 0));
    }
    term_newline_len = 0;
    int n = cols - (tigetflag(const_cast<char*>("xenl")) > 0 ? 0 : 1);
    if (tigetflag(const_cast<char*>("am")) <= 0 || !isatty(term_fd) || n <= 0 ||
        static_cast<size_t>(n) >= sizeof term_newline_seq)
        return;
    std::memset(term_newline_seq, ' ', static_cast<size_t>(n));
    term_newline_seq[n] = '\r';
    term_newline_len = static_cast<size_t>(n) + 1;
}

/* True when the locale's character set can show u. */
bool locale_shows(char32_t u) {
    char buf[MB_LEN_MAX];
    std::mbstate_t ps{};
    wchar_t w = static_cast<wchar_t>(u);
    return std::wcrtomb(buf, w, &ps) != static_cast<size_t>(-1) && std::iswprint(w);
}

/* The key codes curses gives for Ctrl+F4 and Ctrl+Shift+F4 (defined below). */
const int KEY_NEXT_DISK = KEY_F(28);
const int KEY_PREV_DISK = KEY_F(40);

/* A shown cell that matches no real cell. */
const uint32_t cell_unknown = 0xFFFFFFFFu;

/* PC colour number -> curses colour number. */
short pc_to_curses(int pc) {
    static const short map[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return map[pc & 7];
}

/* The first floppy drive, whose changer Ctrl+F4 turns; -1 without one. */
int changer_drive() {
    if (!os2::machine_loaded())
        return -1;
    for (int d = 0; d < os2::MACHINE_DRIVES; d++) {
        if (os2::machine().drives[d].kind == os2::DriveKind::Floppy)
            return d;
    }
    return -1;
}

class TerminalBackend : public VioBackend {
  public:
    TerminalBackend(VioState& st, const std::string& record_path);
    void changed() override;
    bool read_key(KBDKEYINFO* key, bool wait) override;
    void flush_keys() override;
    void beep(unsigned frequency, unsigned duration) override;
    void finish() override;

  private:
    void draw();
    void follow_resize();
    bool fits() const { return LINES >= st_.rows && COLS >= st_.cols; }
    void show_notice();
    void put_cell(int r, int c, char32_t u, attr_t attrs, short pair);
    void style(uint8_t attr, attr_t* attrs, short* pair);
    bool map_key(int r, wint_t wc, KbdKey* out);
    void record(const KeyEvent& ev);
    void record_heading();
    void swap_disk(int step);
    void show_disk(int drive, int index, size_t count);
    bool input_ended();
    [[noreturn]] void quit_at_notice();
    [[noreturn]] void end_of_input();

    VioState& st_;
    std::vector<uint32_t> shown_; /* cells as the terminal shows them (char | attr << 8) */
    bool utf8_ = true;            /* the locale's set is UTF-8: every character shows */
    std::string acsc_;            /* the terminal's line-drawing set, "" without one */
    std::string last_heading_;    /* the heading of the last sync point recorded */
    int shown_cp_ = 0;
    bool colour16_ = false;
    bool colour_ = false;
    std::vector<bool> pair_ready_;
    FILE* record_ = nullptr;
    int cursor_vis_ = -1;
    bool finished_ = false;
    int err_streak_ = 0; /* failed waits in a row with the input ready */
};

/* Ends the run before the screen is taken: the terminal cannot show it. */
[[noreturn]] void refuse_terminal(const char* why) {
    const char* term = getenv("TERM");
    std::fprintf(stderr,
                 "%s: the terminal (TERM=%s) %s; run it in a full-screen terminal or "
                 "with a key script (OS2_KEYS)\n",
                 program_name().c_str(), term ? term : "", why);
    std::exit(1);
}

TerminalBackend::TerminalBackend(VioState& st, const std::string& record_path) : st_(st) {
    /* The character type of the user's locale decides what can be shown;
     * nothing else of the locale changes (numbers keep their C form). */
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    term_saved_ok = tcgetattr(STDIN_FILENO, &term_saved) == 0;
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK)
        refuse_terminal("is not known here");
    bool addressable = term_cap("cup") != nullptr;
    del_curterm(cur_term);
    if (!addressable)
        refuse_terminal("cannot place the cursor");
    std::fflush(stdout);
    term_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    term_out = term_fd >= 0 ? fdopen(term_fd, "w") : nullptr;
    if (!term_out || !newterm(nullptr, term_out, stdin))
        refuse_terminal("cannot be used");
    term_hold_begin();
    if (const char* a = term_cap("acsc"); a && term_cap("smacs"))
        acsc_ = a;
    build_restore(LINES, COLS);
    term_active = 1;
    /* A `kill` fault rule ends the process without clean-up, but the
     * user's terminal is still given back. */
    os2::fault_before_kill(term_restore_raw);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        signal(sig, term_on_signal);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    /* Ctrl+F4 as xterm-like and rxvt-like terminals send it, whatever
     * their terminfo entry says. */
    define_key("\x1b[1;5S", KEY_NEXT_DISK);
    define_key("\x1b[14;5~", KEY_NEXT_DISK);
    define_key("\x1b[14^", KEY_NEXT_DISK);
    define_key("\x1b[1;6S", KEY_PREV_DISK);
    define_key("\x1b[14;6~", KEY_PREV_DISK);
    define_key("\x1b[26^", KEY_PREV_DISK);
    leaveok(stdscr, FALSE);
    if (!st.mono && has_colors()) {
        start_color();
        colour_ = true;
        colour16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
        pair_ready_.assign(130, false);
    }
    if (!record_path.empty()) {
        record_ = std::fopen(record_path.c_str(), "w");
        if (!record_) {
            finish();
            std::fprintf(stderr, "%s: cannot write the key record %s\n", program_name().c_str(),
                         record_path.c_str());
            std::exit(1);
        }
        std::fputs("# keys recorded in a terminal run\n", record_);
        std::fflush(record_);
    }
    shown_.assign(st.cells.size() / 2, cell_unknown);
    clearok(stdscr, TRUE);
    /* The title tells from the start which disk is in and how to change it. */
    int drive = changer_drive();
    if (drive >= 0 && os2::machine().drives[drive].inserted >= 0)
        show_disk(drive, os2::machine().drives[drive].inserted,
                  os2::machine().drives[drive].disks.size());
    changed();
}

void TerminalBackend::style(uint8_t attr, attr_t* attrs, short* pair) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    *attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
    *pair = 0;
    if (!colour_) {
        /* Monochrome: light on dark, reverse for a light background. */
        if (bg != 0 && (fg & 7) == 0)
            *attrs |= A_REVERSE;
        if (fg & 8)
            *attrs |= A_BOLD;
        if (fg == 0 && bg == 0)
            *attrs |= A_INVIS;
        return;
    }
    int index = colour16_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
    if (!colour16_ && (fg & 8))
        *attrs |= A_BOLD;
    if (!pair_ready_[index]) {
        short f = pc_to_curses(fg);
        if (colour16_ && (fg & 8))
            f = static_cast<short>(f + 8);
        init_pair(static_cast<short>(index), f, pc_to_curses(bg));
        pair_ready_[index] = true;
    }
    *pair = static_cast<short>(index);
}

void TerminalBackend::show_notice() {
    erase();
    char msg[160];
    std::snprintf(msg, sizeof msg, "Please make the terminal at least %d x %d (it is %d x %d).",
                  st_.cols, st_.rows, COLS, LINES);
    mvaddnstr(0, 0, msg, COLS > 0 ? COLS : 0);
    if (LINES > 1)
        mvaddnstr(1, 0, "F3 ends the program.", COLS > 0 ? COLS : 0);
    refresh();
    std::fill(shown_.begin(), shown_.end(), cell_unknown);
}

void TerminalBackend::draw() {
    int cp = os2_current_codepage();
    if (cp != shown_cp_) {
        /* The same bytes show other characters now. */
        std::fill(shown_.begin(), shown_.end(), cell_unknown);
        shown_cp_ = cp;
    }
    for (int r = 0; r < st_.rows; r++) {
        for (int c = 0; c < st_.cols; c++) {
            VioCell v = vio_cell(st_, r, c);
            uint8_t ch = v.ch, at = v.attr;
            uint32_t cell = ch | (static_cast<uint32_t>(at) << 8);
            size_t k = static_cast<size_t>(r) * st_.cols + c;
            if (shown_[k] == cell)
                continue;
            shown_[k] = cell;
            char32_t u = vio_cell_char(cp, ch);
            attr_t attrs;
            short pair;
            style(at, &attrs, &pair);
            put_cell(r, c, u == 0xFFFD ? U'?' : u, attrs, pair);
        }
    }
}

/* One cell: the character itself where the locale can show it, else its
 * line-drawing or ASCII form. */
void TerminalBackend::put_cell(int r, int c, char32_t u, attr_t attrs, short pair) {
    if (!utf8_ && !locale_shows(u)) {
        TermGlyph g = term_glyph(u, acsc_);
        if (g.acs) {
            mvaddch(r, c, NCURSES_ACS(g.acs) | attrs | COLOR_PAIR(pair));
            return;
        }
        u = static_cast<unsigned char>(g.ascii);
    }
    wchar_t w[2] = {static_cast<wchar_t>(u), 0};
    cchar_t cc;
    setcchar(&cc, w, attrs, pair, nullptr);
    mvadd_wch(r, c, &cc);
}

/* Takes a new terminal size seen between key waits (during long work the
 * program reads no keys, so curses would only learn of it later). */
void TerminalBackend::follow_resize() {
    struct winsize ws {};
    if (ioctl(term_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return;
    if (ws.ws_row == LINES && ws.ws_col == COLS)
        return;
    resize_term(ws.ws_row, ws.ws_col);
    clearok(stdscr, TRUE);
    std::fill(shown_.begin(), shown_.end(), cell_unknown);
    erase();
}

void TerminalBackend::changed() {
    if (finished_)
        return;
    follow_resize();
    build_restore(LINES, COLS);
    if (!fits()) {
        show_notice();
        return;
    }
    draw();
    int vis = st_.cursor.attr == 0xFFFF ? 0 : (st_.cursor.yStart + 4 < st_.cursor.cEnd ? 2 : 1);
    if (vis != cursor_vis_) {
        curs_set(vis);
        cursor_vis_ = vis;
    }
    move(st_.cur_row, st_.cur_col);
    refresh();
}

void TerminalBackend::record(const KeyEvent& ev) {
    if (!record_)
        return;
    record_heading();
    std::fputs((keyscript_token(ev) + "\n").c_str(), record_);
    std::fflush(record_);
}

/* Before the first key of a screen with a new heading, a sync point that
 * a replay checks: the keys after it are meant for that screen. */
void TerminalBackend::record_heading() {
    std::string heading = vio_screen_heading(st_);
    if (heading.empty() || heading == last_heading_)
        return;
    last_heading_ = heading;
    KeyEvent ev;
    ev.kind = KeyEvent::Expect;
    ev.text = heading;
    std::fputs((keyscript_token(ev) + "\n").c_str(), record_);
}

/* Ctrl+F4 (step 1) and Ctrl+Shift+F4 (step -1): the next or the previous
 * disk of the first floppy drive's changer, round at either end. */
void TerminalBackend::swap_disk(int step) {
    int drive = changer_drive();
    size_t count = drive >= 0 ? os2::machine().drives[drive].disks.size() : 0;
    if (count == 0) {
        ::beep();
        return;
    }
    int now = os2::machine().drives[drive].inserted;
    int n = static_cast<int>(count);
    int next = now < 0 ? (step > 0 ? 0 : n - 1) : ((now + step) % n + n) % n;
    os2::machine_insert_disk(drive, next);
    show_disk(drive, next, count);
    KeyEvent ev;
    ev.kind = KeyEvent::Insert;
    ev.drive = drive;
    ev.disk = next;
    record(ev);
}

/*
 * Names the disk now in the drive in the terminal's title, where it does
 * not cover the program's screen: "A: kryx-2, SYSTEM 1 (disk 2 of 5);
 * Ctrl+F4: next disk". Terminals without a title are left as they are.
 */
void TerminalBackend::show_disk(int drive, int index, size_t count) {
    const char* tsl = term_cap("tsl");
    const char* fsl = term_cap("fsl");
    const char* term = getenv("TERM");
    bool osc =
        !tsl &&
        (tigetflag(const_cast<char*>("XT")) > 0 ||
         (term && (std::strncmp(term, "xterm", 5) == 0 || std::strncmp(term, "rxvt", 4) == 0 ||
                   std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0)));
    if (!tsl && !osc)
        return;
    std::string path = os2::machine().drives[drive].disks[static_cast<size_t>(index)];
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string name = path.substr(path.rfind('/') + 1);
    std::shared_ptr<os2::Volume> vol;
    std::string label;
    if (os2::fs_volume(drive, vol) == NO_ERROR && vol)
        label = vol->label();
    char title[200];
    std::snprintf(title, sizeof title, "%c: %s%s%s (disk %d of %zu); Ctrl+F4: next disk",
                  'A' + drive, name.c_str(), label.empty() ? "" : ", ", label.c_str(), index + 1,
                  count);
    /* Only printable characters the terminal can show reach it. */
    std::string shown;
    size_t pos = 0;
    std::string t = title;
    while (pos < t.size()) {
        char32_t u = utf8_next(t, &pos);
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            u = '?';
        if (utf8_)
            utf8_append(shown, u);
        else
            shown += locale_shows(u) && u < 0x80 ? static_cast<char>(u) : term_ascii(u);
    }
    /* Straight to the terminal: curses has sent everything it had. */
    std::string seq =
        tsl ? std::string(tiparm(tsl, 0)) + shown + (fsl ? fsl : "") : "\x1b]2;" + shown + "\x07";
    write_seq(seq.data(), seq.size());
}

/* Maps what curses read to a PC key; false for keys the PC has no form of. */
bool TerminalBackend::map_key(int r, wint_t wc, KbdKey* out) {
    if (r == KEY_CODE_YES) {
        struct {
            wint_t code;
            KbdKey key;
        } static const table[] = {
            {KEY_HOME, {0xE0, 0x47}},  {KEY_UP, {0xE0, 0x48}},    {KEY_PPAGE, {0xE0, 0x49}},
            {KEY_LEFT, {0xE0, 0x4B}},  {KEY_RIGHT, {0xE0, 0x4D}}, {KEY_END, {0xE0, 0x4F}},
            {KEY_DOWN, {0xE0, 0x50}},  {KEY_NPAGE, {0xE0, 0x51}}, {KEY_IC, {0xE0, 0x52}},
            {KEY_DC, {0xE0, 0x53}},    {KEY_ENTER, {0x0D, 0x1C}}, {KEY_BACKSPACE, {0x08, 0x0E}},
            {KEY_F(11), {0x00, 0x85}}, {KEY_F(12), {0x00, 0x86}}, {KEY_BTAB, {0x00, 0x0F}},
        };
        if (wc >= static_cast<wint_t>(KEY_F(1)) && wc <= static_cast<wint_t>(KEY_F(10))) {
            *out = {0x00, static_cast<uint8_t>(0x3B + (wc - KEY_F(1)))};
            return true;
        }
        for (const auto& t : table) {
            if (t.code == wc) {
                *out = t.key;
                return true;
            }
        }
        return false;
    }
    switch (wc) {
    case '\r':
    case '\n':
        *out = {0x0D, 0x1C};
        return true;
    case 0x1B:
        *out = {0x1B, 0x01};
        return true;
    case 0x7F:
    case 0x08:
        *out = {0x08, 0x0E};
        return true;
    case '\t':
        *out = {0x09, 0x0F};
        return true;
    default:
        break;
    }
    if (wc < 0x20) {
        /* Ctrl+letter: the control character with the letter's scan code. */
        *out = kbd_char_key(static_cast<uint8_t>(wc));
        return wc != 0;
    }
    int b = cp_from_unicode(os2_current_codepage(), static_cast<char32_t>(wc));
    if (b < 0x20)
        return false;
    *out = kbd_char_key(static_cast<uint8_t>(b));
    return true;
}

bool TerminalBackend::read_key(KBDKEYINFO* key, bool wait) {
    for (;;) {
        timeout(wait ? -1 : 0);
        wint_t wc = 0;
        int r = get_wch(&wc);
        if (r == ERR) {
            if (!wait)
                return false;
            if (input_ended())
                end_of_input();
            continue;
        }
        err_streak_ = 0;
        if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
            if (fits()) {
                clearok(stdscr, TRUE);
                std::fill(shown_.begin(), shown_.end(), cell_unknown);
                erase();
            }
            changed();
            continue;
        }
        if (r == KEY_CODE_YES && (wc == static_cast<wint_t>(KEY_NEXT_DISK) ||
                                  wc == static_cast<wint_t>(KEY_PREV_DISK))) {
            swap_disk(wc == static_cast<wint_t>(KEY_NEXT_DISK) ? 1 : -1);
            continue;
        }
        KbdKey k;
        if (!map_key(r, wc, &k))
            continue;
        /* While the notice hides the screen, keys would act blind; F3 ends
         * the program there as a confirmed quit does (its box would not fit). */
        if (!fits()) {
            if (k.ch == 0 && k.scan == 0x3D)
                quit_at_notice();
            continue;
        }
        KeyEvent ev;
        ev.key = k;
        record(ev);
        key->chChar = k.ch;
        key->chScan = k.scan;
        key->fbStatus = 0x40;
        return true;
    }
}

/*
 * True when a waiting read failed because standard input is at its end
 * (a closed terminal, </dev/null, a finished pipe) rather than because a
 * signal broke the wait: the input then reports a hang-up, or reads as
 * ready again and again while no key comes.
 */
bool TerminalBackend::input_ended() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    if ((p.revents & POLLIN) == 0) {
        err_streak_ = 0;
        return false;
    }
    return ++err_streak_ >= 3;
}

/* Ends the run as a key script that has run out does, the terminal given back first. */
void TerminalBackend::end_of_input() {
    finish();
    vio_keys_ended(program_name() + ": standard input has ended; no more keys can be read");
}

void TerminalBackend::quit_at_notice() {
    os2_run_exit_hooks();
    finish();
    std::fflush(nullptr);
    std::exit(1);
}

void TerminalBackend::flush_keys() {
    flushinp();
}

void TerminalBackend::beep(unsigned, unsigned) {
    ::beep();
}

void TerminalBackend::finish() {
    if (finished_)
        return;
    finished_ = true;
    if (record_)
        std::fclose(record_);
    record_ = nullptr;
    /* What the program still has buffered was written while the screen was taken. */
    std::fflush(stdout);
    std::fflush(stderr);
    endwin();
    std::fflush(term_out);
    term_active = 0;
    if (term_saved_ok)
        tcsetattr(STDIN_FILENO, TCSANOW, &term_saved);
    term_hold_release();
    write_seq(term_newline_seq, term_newline_len);
}

} // namespace

std::unique_ptr<VioBackend> vio_terminal_new(VioState& st, const std::string& record_path) {
    return std::make_unique<TerminalBackend>(st, record_path);
}

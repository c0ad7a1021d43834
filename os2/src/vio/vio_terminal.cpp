/*
 * Terminal back end (ncursesw). The virtual screen is shown in the
 * terminal's alternate screen: each cell's byte in the current code page
 * as its Unicode character, the attribute as one of the 16 text-mode
 * colours on one of 8 backgrounds with the high bit as blink (or, on a
 * monochrome display, as bold, reverse and blink). Only cells that differ
 * from what the terminal shows are handed to curses, which sends only
 * what changed.
 *
 * Keys are read as a PC keyboard gives them (character, scan code); UTF-8
 * input becomes the code page byte. Ctrl+F4 changes the disk in the first
 * floppy drive and is not passed on. OS2_RECORD receives every key as a
 * key-script token.
 *
 * The terminal is given back on every way out: at exit (atexit), and on
 * SIGTERM, SIGHUP, SIGQUIT and the crash signals, whose handler restores
 * the terminal with async-signal-safe writes and then re-raises.
 */
#include "proc/program_name.h"
#include "vio/vio_terminal.h"

#include "vio/kbd_keys.h"
#include "machine.h"
#include "nls/codepage.h"
#include "vio/keyscript.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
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

/* What the signal handler writes to give the terminal back. */
char term_restore_seq[256];
size_t term_restore_len = 0;
struct termios term_saved;
bool term_saved_ok = false;
volatile sig_atomic_t term_active = 0;

/* Restores the terminal from a signal handler: only write() and tcsetattr(). */
void term_restore_raw() {
    if (!term_active)
        return;
    term_active = 0;
    if (term_restore_len) {
        ssize_t w = write(STDOUT_FILENO, term_restore_seq, term_restore_len);
        (void)w;
    }
    if (term_saved_ok)
        tcsetattr(STDIN_FILENO, TCSANOW, &term_saved);
}

void term_on_signal(int sig) {
    term_restore_raw();
    signal(sig, SIG_DFL);
    raise(sig);
}

/* Appends one terminfo string to the restore sequence. */
void add_restore_cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1))
        return;
    size_t n = std::strlen(s);
    if (term_restore_len + n < sizeof term_restore_seq) {
        std::memcpy(term_restore_seq + term_restore_len, s, n);
        term_restore_len += n;
    }
}

/* A shown cell that matches no real cell. */
const uint32_t cell_unknown = 0xFFFFFFFFu;

/* PC colour number -> curses colour number. */
short pc_to_curses(int pc) {
    static const short map[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return map[pc & 7];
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
    void style(uint8_t attr, attr_t* attrs, short* pair);
    bool map_key(int r, wint_t wc, KbdKey* out);
    void record(const KeyEvent& ev);
    void swap_disk();
    bool input_ended();
    [[noreturn]] void end_of_input();

    VioState& st_;
    std::vector<uint32_t> shown_; /* cells as the terminal shows them (char | attr << 8) */
    int shown_cp_ = 0;
    bool colour16_ = false;
    bool colour_ = false;
    std::vector<bool> pair_ready_;
    FILE* record_ = nullptr;
    int cursor_vis_ = -1;
    bool finished_ = false;
    int err_streak_ = 0; /* failed waits in a row with the input ready */
};

TerminalBackend::TerminalBackend(VioState& st, const std::string& record_path) : st_(st) {
    /* Wide characters need a UTF-8 character type; nothing else of the
     * locale changes (numbers keep their C form). */
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    term_saved_ok = tcgetattr(STDIN_FILENO, &term_saved) == 0;
    if (!newterm(nullptr, stdout, stdin)) {
        std::fprintf(stderr, "%s: cannot use the terminal (TERM=%s)\n", program_name().c_str(),
                     getenv("TERM") ? getenv("TERM") : "");
        std::exit(1);
    }
    term_restore_len = 0;
    add_restore_cap("sgr0");
    add_restore_cap("cnorm");
    add_restore_cap("rmkx");
    add_restore_cap("rmcup");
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
    define_key("\x1b[1;5S", KEY_F(28));
    define_key("\x1b[14;5~", KEY_F(28));
    define_key("\x1b[14^", KEY_F(28));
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
            endwin();
            term_active = 0;
            std::fprintf(stderr, "%s: cannot write the key record %s\n", program_name().c_str(),
                         record_path.c_str());
            std::exit(1);
        }
        std::fputs("# keys recorded in a terminal run\n", record_);
        std::fflush(record_);
    }
    shown_.assign(st.cells.size() / 2, cell_unknown);
    clearok(stdscr, TRUE);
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
            wchar_t w[2] = {static_cast<wchar_t>(u == 0xFFFD ? U'?' : u), 0};
            attr_t attrs;
            short pair;
            style(at, &attrs, &pair);
            cchar_t cc;
            setcchar(&cc, w, attrs, pair, nullptr);
            mvadd_wch(r, c, &cc);
        }
    }
}

/* Takes a new terminal size seen between key waits (during long work the
 * program reads no keys, so curses would only learn of it later). */
void TerminalBackend::follow_resize() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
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
    std::fputs((keyscript_token(ev) + "\n").c_str(), record_);
    std::fflush(record_);
}

void TerminalBackend::swap_disk() {
    int drive = -1;
    if (os2::machine_loaded()) {
        for (int d = 0; d < os2::MACHINE_DRIVES; d++) {
            if (os2::machine().drives[d].kind == os2::DriveKind::Floppy) {
                drive = d;
                break;
            }
        }
    }
    int n = os2::machine_next_disk();
    if (n < 0 || drive < 0) {
        ::beep();
        return;
    }
    KeyEvent ev;
    ev.kind = KeyEvent::Insert;
    ev.drive = drive;
    ev.disk = n;
    record(ev);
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
        if (r == KEY_CODE_YES && wc == static_cast<wint_t>(KEY_F(28))) {
            swap_disk(); /* Ctrl+F4 */
            continue;
        }
        KbdKey k;
        /* While the notice hides the screen, keys would act blind. */
        if (!fits() || !map_key(r, wc, &k))
            continue;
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
    std::fprintf(stderr, "%s: standard input has ended; no more keys can be read\n",
                 program_name().c_str());
    std::fflush(stderr);
    std::exit(125);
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
    endwin();
    term_active = 0;
    if (term_saved_ok)
        tcsetattr(STDIN_FILENO, TCSANOW, &term_saved);
}

} // namespace

std::unique_ptr<VioBackend> vio_terminal_new(VioState& st, const std::string& record_path) {
    return std::make_unique<TerminalBackend>(st, record_path);
}

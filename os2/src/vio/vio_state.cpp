/*
 * Starting the session's screen: the grid from the machine's display, the
 * back end from the environment (OS2_KEYS: headless with the OS2_SCREENS
 * transcript, otherwise the terminal), and its end when the process ends.
 *
 * A key script is read and checked when the program starts, before main,
 * so that a script that does not parse stops the run before the program
 * writes anything.
 */
#include "proc/program_name.h"
#include "proc/read_whole.h"
#include "vio/transcript_out.h"
#include "vio/vio_state.h"

#include "machine.h"
#include "nls/codepage.h"
#include "proc/exit_hooks.h"
#include "vio/vio_display.h"
#include "vio/vio_headless.h"
#include "vio/vio_terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

VioState& vio_state() {
    static VioState st;
    return st;
}

VioCell vio_cell(const VioState& st, int row, int col) {
    if (row < 0 || col < 0 || row >= st.rows || col >= st.cols)
        return VioCell{};
    size_t i = (static_cast<size_t>(row) * st.cols + col) * 2;
    if (i + 1 >= st.cells.size())
        return VioCell{};
    return VioCell{st.cells[i], st.cells[i + 1]};
}

char32_t vio_cell_char(int cp, uint8_t ch) {
    return ch == 0 ? U' ' : cp_to_unicode(cp, ch);
}

void vio_reset_grid(VioState& st, int rows, int cols) {
    st.rows = rows;
    st.cols = cols;
    st.cells.assign(static_cast<size_t>(rows) * cols * 2, 0);
    for (size_t i = 0; i < st.cells.size(); i += 2) {
        st.cells[i] = ' ';
        st.cells[i + 1] = 0x07;
    }
    st.cur_row = 0;
    st.cur_col = 0;
    st.cursor = VIOCURSORINFO{14, 15, 1, 0};
}

USHORT vio_adapter_for(const std::string& display) {
    if (strcasecmp(display.c_str(), "MONO") == 0)
        return DISPLAY_MONOCHROME;
    if (strcasecmp(display.c_str(), "CGA") == 0)
        return DISPLAY_CGA;
    if (strcasecmp(display.c_str(), "EGA") == 0)
        return DISPLAY_EGA;
    if (display == "8514")
        return DISPLAY_8514A;
    return DISPLAY_VGA;
}

/* The parsed OS2_KEYS script, read once at start. */
static bool keys_loaded = false;
static std::vector<KeyEvent> keys_events;

/* The largest key script read: far beyond any run's keys. */
static const off_t KEY_SCRIPT_MAX = 16 << 20;

/* $OS2_SCREENS must be a file this process can append to (it is created
 * at the first screen): a transcript that cannot be written would leave a
 * test comparing nothing. Ends the process with code 1 otherwise. */
static void check_transcript() {
    const char* path = std::getenv("OS2_SCREENS");
    if (!path)
        return;
    std::string p = path;
    struct stat st;
    const char* wrong = nullptr;
    if (p.empty()) {
        wrong = "is empty";
    } else if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            wrong = "is a folder";
        else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
            wrong = "is not a regular file";
        else if (access(path, W_OK) != 0)
            wrong = std::strerror(errno);
    } else if (errno != ENOENT) {
        wrong = std::strerror(errno);
    } else {
        size_t slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
        if (access(dir.c_str(), W_OK | X_OK) != 0)
            wrong = std::strerror(errno);
    }
    if (wrong) {
        std::fprintf(stderr, "%s: the screen transcript %s cannot be written: %s\n",
                     program_name().c_str(), path, wrong);
        std::exit(1);
    }
    /* A FIFO is opened now, so that one nobody reads fails before the first screen. */
    if (::stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
        transcript_append(p, "");
}

/* Reads and parses $OS2_KEYS; a bad script ends the process with code 1. */
static void load_key_script() {
    if (keys_loaded)
        return;
    keys_loaded = true;
    const char* path = std::getenv("OS2_KEYS");
    if (!path)
        return;
    /* A test that meant to type keys must not run on without them: a
     * folder, a device, a FIFO or an empty file is refused before main. */
    struct stat st;
    if (::stat(path, &st) != 0) {
        std::fprintf(stderr, "%s: cannot read the key script %s: %s\n", program_name().c_str(),
                     path, std::strerror(errno));
        std::exit(1);
    }
    const char* wrong = !S_ISREG(st.st_mode)          ? "is not a regular file"
                        : st.st_size == 0             ? "is empty"
                        : st.st_size > KEY_SCRIPT_MAX ? "is larger than 16 MB"
                                                      : nullptr;
    if (wrong) {
        std::fprintf(stderr, "%s: the key script %s %s\n", program_name().c_str(), path, wrong);
        std::exit(1);
    }
    std::string text;
    bool too_long = false;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || !read_whole_fd(fd, static_cast<size_t>(KEY_SCRIPT_MAX), text, &too_long)) {
        std::fprintf(stderr, "%s: cannot read the key script %s: %s\n", program_name().c_str(),
                     path, std::strerror(errno));
        std::exit(1);
    }
    close(fd);
    if (too_long) {
        std::fprintf(stderr, "%s: the key script %s is larger than 16 MB\n", program_name().c_str(),
                     path);
        std::exit(1);
    }
    check_transcript();
    KeyScriptError err;
    if (!keyscript_parse(text, keys_events, err)) {
        std::fprintf(stderr, "%s:%d:%d: key script: expected %s\n", path, err.line, err.column,
                     err.expected.c_str());
        std::exit(1);
    }
}

/* Runs before main in every program that uses the screen. */
static const bool keys_checked_at_start = (load_key_script(), true);

void vio_finish() {
    VioState& st = vio_state();
    if (st.backend)
        st.backend->finish();
}

static void vio_finish_at_exit() {
    vio_finish();
}

VioState& vio_session() {
    VioState& st = vio_state();
    if (st.started)
        return st;
    (void)keys_checked_at_start;
    load_key_script();
    os2::MachineConfig& m = os2::machine();
    int rows = m.rows > 0 && m.rows <= 255 ? m.rows : 25;
    int cols = m.cols > 0 && m.cols <= 255 ? m.cols : 80;
    vio_reset_grid(st, rows, cols);
    st.adapter = vio_adapter_for(m.display);
    st.mono = st.adapter == DISPLAY_MONOCHROME;
    st.started = true;
    if (std::getenv("OS2_KEYS")) {
        const char* screens = std::getenv("OS2_SCREENS");
        st.backend = std::make_unique<HeadlessBackend>(keys_events, screens ? screens : "", false,
                                                       std::getenv("OS2_KEYS"));
    } else {
        const char* nc = std::getenv("NO_COLOR");
        if (nc && *nc)
            st.mono = true;
        const char* rec = std::getenv("OS2_RECORD");
        st.backend = vio_terminal_new(st, rec ? rec : "");
    }
    os2_add_exit_hook(vio_finish_at_exit);
    return st;
}

bool vio_monochrome() {
    /* Answered without starting the screen, so that asking does not take
     * over the terminal. */
    const VioState& st = vio_state();
    if (st.started)
        return st.mono;
    if (vio_adapter_for(os2::machine().display) == DISPLAY_MONOCHROME)
        return true;
    const char* nc = std::getenv("NO_COLOR");
    return !std::getenv("OS2_KEYS") && nc && *nc;
}

/*
 * Headless back end (see vio_headless.h): key scripts in, transcripts out.
 */
#include "proc/program_name.h"
#include "vio/transcript_out.h"
#include "vio/vio_headless.h"
#include "vio/keys_ended.h"

#include "machine.h"
#include "nls/codepage.h"
#include "vio/screen_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace {

/* Each byte's UTF-8 form under one code page. */
struct GlyphTable {
    // Stays -1 until the first table is built.
    int cp = -1;
    // Four bytes hold the longest UTF-8 form. There is no terminator; len tells how many bytes
    // count.
    char glyph[256][4] = {};
    uint8_t len[256] = {};
};

/* The table for cp, made again only when the code page changes. */
const GlyphTable& glyph_table(int cp) {
    // One table serves all callers, so a call for another code page changes what an earlier
    // reference shows.
    static GlyphTable t;
    if (t.cp != cp) {
        for (int b = 0; b < 256; b++) {
            std::string g;
            utf8_append(g, vio_cell_char(cp, static_cast<uint8_t>(b)));
            t.len[b] = static_cast<uint8_t>(std::min<size_t>(g.size(), 4));
            // The unused bytes are cleared because vio_format_screen copies all four whatever the
            // length.
            std::memset(t.glyph[b], 0, 4);
            std::memcpy(t.glyph[b], g.data(), t.len[b]);
        }
        // Set last, so the table is marked valid only once all 256 entries are made.
        t.cp = cp;
    }
    return t;
}

} // namespace

// The text is written through a raw pointer into a string sized for the largest case, then cut to
// the length used. Any change to the layout must be matched in that size.
std::string vio_format_screen(const VioState& st, int n) {
    const GlyphTable& gt = glyph_table(os2_current_codepage());
    /* Cells outside the grid's storage read as zero bytes, as vio_cell has them. */
    size_t cols = st.cols > 0 ? static_cast<size_t>(st.cols) : 0;
    size_t rows = st.rows > 0 ? static_cast<size_t>(st.rows) : 0;
    size_t stored = st.cells.size() / 2;
    const uint8_t* cells = st.cells.data();
    /* How many of row r's cells the storage holds. */
    auto stored_in_row = [&](size_t r) -> size_t {
        // With 80 columns and 100 stored cells, row 0 has 80, row 1 has 20 and row 2 has none.
        size_t first = r * cols;
        return first >= stored ? 0 : std::min(cols, stored - first);
    };
    char head[48];
    int head_len = std::snprintf(head, sizeof head, "=== screen %d\n", n);
    if (head_len < 0 || static_cast<size_t>(head_len) >= sizeof head)
        head_len = 0;
    char tail[64];
    int tail_len = std::snprintf(tail, sizeof tail, "--- cursor %d %d %s\n", st.cur_row, st.cur_col,
                                 st.cursor.attr == 0xFFFF ? "off" : "on");
    if (tail_len < 0 || static_cast<size_t>(tail_len) >= sizeof tail)
        tail_len = 0;
    std::string out;
    // Each cell may need 4 bytes of UTF-8 and always 2 hex digits, each row adds a newline to both
    // parts, and 9 is the length of the "--- attr" line. An 80 by 25 screen takes 8025 + 9 + 4025
    // bytes besides head and tail.
    out.resize(static_cast<size_t>(head_len) + rows * (cols * 4 + 1) + 9 + rows * (cols * 2 + 1) +
               static_cast<size_t>(tail_len));
    char* p = out.data();
    std::memcpy(p, head, static_cast<size_t>(head_len));
    p += head_len;
    for (size_t r = 0; r < rows; r++) {
        size_t have = stored_in_row(r);
        const uint8_t* row = have > 0 ? cells + r * cols * 2 : nullptr;
        for (size_t c = 0; c < have; c++) {
            uint8_t ch = row[c * 2];
            // Always copies four bytes but advances by the real length, so the next write covers
            // the surplus. The four bytes reserved per cell keep this inside the string.
            std::memcpy(p, gt.glyph[ch], 4);
            p += gt.len[ch];
        }
        for (size_t c = have; c < cols; c++) {
            std::memcpy(p, gt.glyph[0], 4);
            p += gt.len[0];
        }
        *p++ = '\n';
    }
    std::memcpy(p, "--- attr\n", 9);
    p += 9;
    static const char hex[] = "0123456789abcdef";
    for (size_t r = 0; r < rows; r++) {
        size_t have = stored_in_row(r);
        const uint8_t* row = have > 0 ? cells + r * cols * 2 : nullptr;
        for (size_t c = 0; c < have; c++) {
            // The high half comes first: attribute 0x1f is written as "1f".
            uint8_t a = row[c * 2 + 1];
            *p++ = hex[a >> 4];
            *p++ = hex[a & 15];
        }
        for (size_t c = have; c < cols; c++) {
            *p++ = '0';
            *p++ = '0';
        }
        *p++ = '\n';
    }
    std::memcpy(p, tail, static_cast<size_t>(tail_len));
    p += tail_len;
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

HeadlessBackend::HeadlessBackend(std::vector<KeyEvent> keys, std::string transcript_path,
                                 bool test_mode, std::string script_name)
    : keys_(std::move(keys)), path_(std::move(transcript_path)),
      script_name_(script_name.empty() ? "" : script_name + " "), test_mode_(test_mode) {}

// Only the key position starts again; the transcript, the screen count and the recorded disk
// events carry on.
void HeadlessBackend::set_keys(std::vector<KeyEvent> keys) {
    keys_ = std::move(keys);
    next_ = 0;
}

// Test mode with a path gets both copies; transcript_append ignores an empty path.
void HeadlessBackend::append(const std::string& text) {
    if (test_mode_)
        captured_ += text;
    transcript_append(path_, text);
}

void HeadlessBackend::snapshot() {
    // Counted even when the screen is not written out.
    ++screens_;
    /* A screen nobody receives is not written out. */
    if (test_mode_ || !path_.empty())
        append(vio_format_screen(vio_state(), screens_));
    dirty_ = false;
}

/* Puts a disk in or out of a floppy drive as the script says. */
static void apply_disk_event(const KeyEvent& ev) {
    os2::MachineConfig& m = os2::machine();
    const os2::DriveConfig& d = m.drives[ev.drive];
    if (d.kind != os2::DriveKind::Floppy) {
        std::fprintf(stderr,
                     "%s: the key script changes the disk in %c:, which is not a "
                     "diskette drive\n",
                     program_name().c_str(), 'A' + ev.drive);
        std::exit(1);
    }
    // Disks are numbered from 0, so a drive with 2 disks accepts 0 and 1.
    if (ev.kind == KeyEvent::Insert && static_cast<size_t>(ev.disk) >= d.disks.size()) {
        std::fprintf(stderr, "%s: the key script inserts disk %d into %c:, which has %zu\n",
                     program_name().c_str(), ev.disk, 'A' + ev.drive, d.disks.size());
        std::exit(1);
    }
    // -1 stands for taking the disk out.
    os2::machine_insert_disk(ev.drive, ev.kind == KeyEvent::Insert ? ev.disk : -1);
}

/* A sync point: its text must be on the screen now, else the run ends
 * (EXIT_KEYS_ENDED) with the script line, the text and what the screen shows. */
void HeadlessBackend::check_expect(const KeyEvent& ev) {
    const VioState& st = vio_state();
    if (vio_screen_shows(st, ev.text))
        return;
    // script_name_ is either empty or ends in a space, so the next word follows it directly.
    std::string msg = program_name() + ": the key script " + script_name_ + "expects \"" + ev.text +
                      "\" on line " + std::to_string(ev.line) + ", but the screen shows:";
    for (const std::string& l : vio_screen_lines(st, 8))
        msg += "\n  " + l;
    if (test_mode_)
        throw VioExpectMissed(msg);
    // Set before the run ends, so that a later finish() adds no further screen.
    finished_ = true;
    vio_keys_ended(msg);
}

void HeadlessBackend::keys_exhausted() {
    if (test_mode_)
        throw VioKeysExhausted();
    finished_ = true;
    std::string msg = program_name() + ": the key script " + script_name_;
    // 0 means that no script event has been read yet.
    if (last_line_ > 0)
        msg += "has no more keys after line " + std::to_string(last_line_);
    else
        msg += "has no keys";
    vio_keys_ended(msg);
}

bool HeadlessBackend::read_key(KBDKEYINFO* key, bool wait) {
    /* Script keys are meant for waits: a poll finds none. */
    if (!wait)
        return false;
    // Taken before the events are handled, so the transcript already holds the screen that a
    // failing sync point complains about.
    snapshot();
    // Handles everything that stands before the next key. next_ moves on before the check, so a
    // sync point that throws in test mode counts as read.
    while (next_ < keys_.size() && keys_[next_].kind != KeyEvent::Key) {
        const KeyEvent& ev = keys_[next_++];
        last_line_ = ev.line;
        if (ev.kind == KeyEvent::Expect) {
            check_expect(ev);
            continue;
        }
        // Recorded in both modes, but the machine's drives change only outside test mode.
        disk_events_.push_back(ev);
        if (!test_mode_)
            apply_disk_event(ev);
    }
    // keys_exhausted does not return, so a key is certain to exist below.
    if (next_ >= keys_.size())
        keys_exhausted();
    last_line_ = keys_[next_].line;
    const KbdKey& k = keys_[next_++].key;
    key->chChar = k.ch;
    key->chScan = k.scan;
    key->fbStatus = 0x40; /* final character received */
    key->bNlsShift = 0;
    key->fsState = 0;
    // The time comes from the script position, not a clock, so it repeats from run to run. Events
    // count too: a key after one sync point gets 200.
    key->time = static_cast<ULONG>(next_ * 100);
    return true;
}

void HeadlessBackend::beep(unsigned frequency, unsigned duration) {
    append("=== beep " + std::to_string(frequency) + " " + std::to_string(duration) + "\n");
}

void HeadlessBackend::finish() {
    if (finished_)
        return;
    finished_ = true;
    // dirty_ starts true, so a run that never waited for a key still leaves one screen.
    if (dirty_)
        snapshot();
}

/*
 * The headless back end: keys come from a key script, and the screen is
 * appended to a transcript at every keyboard wait (OS2_SCREENS). When the
 * script has no key left at a wait, the run ends with EXIT_KEYS_ENDED (125, keys_ended.h; in
 * the in-process test mode the wait throws VioKeysExhausted instead). So
 * does a sync point, <expect "TEXT">, whose TEXT is not on the screen at
 * the wait it comes before (in test mode: VioExpectMissed).
 *
 * Transcript of one screen:
 *   === screen N                     (N counts from 1)
 *   ROWS lines of COLS characters as Unicode (UTF-8)
 *   --- attr
 *   ROWS lines of 2 x COLS lower-case hex digits, the attribute bytes
 *   --- cursor ROW COL on|off
 * and a DosBeep adds the line "=== beep FREQUENCY DURATION".
 */
#pragma once

#include "kbd/keyscript.h"
#include "vio/vio_state.h"

#include <stdexcept>
#include <string>
#include <vector>

/* Thrown in test mode when a wait finds the script empty. */
struct VioKeysExhausted : std::runtime_error {
    VioKeysExhausted() : std::runtime_error("the key script has no more keys") {}
};

/* Thrown in test mode when a sync point's text is not on the screen; what()
 * is the line a run writes to standard error. */
struct VioExpectMissed : std::runtime_error {
    explicit VioExpectMissed(const std::string& line) : std::runtime_error(line) {}
};

/* One screen in transcript form (number n). */
std::string vio_format_screen(const VioState& st, int n);

class HeadlessBackend : public VioBackend {
  public:
    /* transcript_path empty: no file; test_mode: keep the transcript in memory
     * too and throw instead of ending the process; script_name: how messages
     * name the key script. */
    HeadlessBackend(std::vector<KeyEvent> keys, std::string transcript_path, bool test_mode,
                    std::string script_name = "");

    void changed() override { dirty_ = true; }
    bool read_key(KBDKEYINFO* key, bool wait) override;
    void flush_keys() override {}
    void beep(unsigned frequency, unsigned duration) override;
    void finish() override;

    /* Replaces the keys still to come. */
    void set_keys(std::vector<KeyEvent> keys);
    const std::string& transcript() const { return captured_; }
    /* Keys (and disk events) not read yet. */
    size_t keys_left() const { return keys_.size() - next_; }
    /* Disk events met so far (test mode does not touch a machine). */
    const std::vector<KeyEvent>& disk_events() const { return disk_events_; }

  private:
    void append(const std::string& text);
    void snapshot();
    void check_expect(const KeyEvent& ev);
    [[noreturn]] void keys_exhausted();

    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    int last_line_ = 0; /* script line of the last event read */
    std::string path_;
    std::string script_name_;
    bool test_mode_;
    std::string captured_;
    std::vector<KeyEvent> disk_events_;
    int screens_ = 0;
    bool dirty_ = true;
    bool finished_ = false;
};

/*
 * The in-process fixture of the copy and transfer tests (copy_fixture.h).
 */
#include "install_state.h"
#include "copy_fixture.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine.h"
#include "memory.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/takeover.h"
#include "startup.h"
#include "state.h"
#include "testing/vio_testing.h"

// The hooks run before test_install_state, because the machine's files, its toml lines and the
// OS2_ variables must be in place when the layer loads. A failed ASSERT here makes gtest skip the
// test body.
void CopyFixture::SetUp() {
    machine_ = std::make_unique<TestMachine>();
    prepare(*machine_);
    if (!extra_toml().empty())
        machine_->append_toml(extra_toml());
    trace_path_ = machine_->dir() + "/../trace.txt";
    setenv("OS2_MACHINE", machine_->dir().c_str(), 1);
    setenv("OS2_PROGRAM", "C:\\INSTALL.EXE", 1);
    setenv("OS2_CWD", "C:\\", 1);
    setenv("OS2_TRACE", trace_path_.c_str(), 1);
    // The environment outlives a test in the same process, so without the unsetenv the rules of an
    // earlier test would still be set here.
    if (faults().empty())
        unsetenv("OS2_FAULTS");
    else
        setenv("OS2_FAULTS", faults().c_str(), 1);

    ASSERT_TRUE(test_install_state());

    vio_test_start(25, 80);
    ASSERT_TRUE(vio_test_keys(keys()));
    ASSERT_TRUE(test_take_screen());
}

void CopyFixture::TearDown() {
    machine_.reset();
}

// A failed find is reported but does not stop the test: the caller then gets the entry as zeroed
// here, with whatever the call wrote into it.
FILEFINDBUF CopyFixture::entry_of(const std::string& os2_path) {
    FILEFINDBUF found;
    memset(&found, 0, sizeof found);
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    EXPECT_EQ(DosFindFirst(os2_path.c_str(), &dir, FILE_NORMAL, &found, sizeof found, &count, 0), 0)
        << os2_path;
    DosFindClose(dir);
    return found;
}

std::string CopyFixture::bytes(const std::string& os2_path) const {
    return read_file(machine_->host(os2_path));
}

bool CopyFixture::exists(const std::string& os2_path) const {
    struct stat st;
    return stat(machine_->host(os2_path).c_str(), &st) == 0;
}

// Sets the access time to the same value, since utime takes both.
void CopyFixture::set_mtime(const std::string& host_path, long seconds) {
    struct utimbuf t = {seconds, seconds};
    ASSERT_EQ(utime(host_path.c_str(), &t), 0) << host_path;
}

// Any getxattr error gives "", so a missing attribute and one with an empty value look the same to
// the caller.
std::string CopyFixture::host_ea(const std::string& host_path, const std::string& name) {
    std::string key = "user.os2.ea." + name;
    char buf[70000];
    ssize_t n = getxattr(host_path.c_str(), key.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, (size_t)n);
}

void CopyFixture::set_host_ea(const std::string& host_path, const std::string& name,
                              const std::string& value) {
    std::string key = "user.os2.ea." + name;
    ASSERT_EQ(setxattr(host_path.c_str(), key.c_str(), value.data(), value.size(), 0), 0)
        << host_path << " " << name;
}

// Reads the whole trace again on each call, so a test can take the difference of two counts around
// a step. The blank in a prefix like "DosRead " keeps longer call names out.
int CopyFixture::trace_count(const std::string& prefix) const {
    std::istringstream in(read_file(trace_path_));
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            n++;
    return n;
}

std::string CopyFixture::screen_text() {
    std::string s;
    for (int r = 0; r < 25; r++)
        s += vio_test_row_text(r) + "\n";
    return s;
}

std::string CopyFixture::transcript() {
    return vio_test_transcript();
}

// Blanks are held back until the next word, which drops them at both ends: "│ disk │\n│ full │"
// becomes "disk full".
std::string flat_text(const std::string& transcript) {
    static const std::string side = "\xE2\x94\x82"; /* the box side, U+2502 */
    std::string out;
    bool blank = false;
    for (size_t i = 0; i < transcript.size(); i++) {
        char c = transcript[i];
        if (transcript.compare(i, side.size(), side) == 0) {
            // The side is three bytes in UTF-8: i moves on by two here and the loop's i++ takes
            // the third.
            i += side.size() - 1;
            c = ' ';
        }
        if (c == ' ' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The same n and seed give the same bytes, and a smaller n gives a prefix of a larger one, so a
// cut-off copy differs only in length. The unsigned arithmetic wraps by design.
std::string pattern_bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods.
        s[i] = (char)(x >> 16);
    }
    return s;
}

void pack_file(const std::string& host_path, const std::string& content, const std::string& first) {
    std::string work = make_temp_dir();
    std::string plain = work + "/plain";
    write_file(plain, content);
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path());
    RunResult r = run_program({LZW_BIN, "pack", plain, host_path, first}, {}, "", work);
    // Removed before the ASSERT, which returns at once on failure and would leave the directory
    // behind.
    remove_tree(work);
    ASSERT_EQ(r.code, 0) << r.err;
}

void set_host_attr(const std::string& host_path, unsigned char attr) {
    ASSERT_EQ(setxattr(host_path.c_str(), "user.os2.attr", &attr, 1, 0), 0) << host_path;
}

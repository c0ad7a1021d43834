/*
 * The headless screen behind ScreenTest: the layer's test screen
 * (vio/vio_testing.h), the install state filled as start-up fills it, and
 * the transcript parsed back into shots.
 */
#include "screen_fixture.h"
#include "host_files.h"

#include "screen/takeover.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue_source.h"
#include "screen/frame.h"
#include "state.h"
#include "testing/vio_testing.h"

namespace {

/* The Unicode characters of a UTF-8 row, one string per cell. */
std::vector<std::string> utf8_cells(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // The lead byte gives the length of the character: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four. A box line stored as E2 94 80 thus becomes one cell of
        // three bytes, and the step by n lands on the next lead byte.
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

/* Parses the transcript form into shots. */
std::vector<Shot> parse_shots(const std::string& transcript) {
    std::vector<Shot> shots;
    std::istringstream in(transcript);
    std::string line;
    Shot* cur = nullptr;
    enum { NONE, TEXT, ATTR } part = NONE;
    while (std::getline(in, line)) {
        // This test must come before the general "=== " test, which would also match a screen
        // heading and drop the rows after it.
        if (line.rfind("=== screen", 0) == 0) {
            shots.emplace_back();
            // Adding a shot can move the vector's elements, so the pointer is taken anew after
            // each one.
            cur = &shots.back();
            part = TEXT;
        } else if (line.rfind("=== ", 0) == 0) {
            part = NONE;
        } else if (cur != nullptr && line == "--- attr") {
            part = ATTR;
        } else if (cur != nullptr && line.rfind("--- cursor ", 0) == 0) {
            // "--- cursor " is 11 characters long. A line "--- cursor 4 12 on" leaves "4 12 on",
            // which gives row 4, column 12 and a visible cursor.
            std::istringstream c(line.substr(11));
            std::string state;
            c >> cur->cursor_row >> cur->cursor_col >> state;
            cur->cursor_on = state == "on";
            part = NONE;
        } else if (cur != nullptr && part == TEXT) {
            cur->text.push_back(line);
        } else if (cur != nullptr && part == ATTR) {
            cur->attr.push_back(line);
        }
    }
    return shots;
}

/* Storage of the catalogue texts the tables point into (a deque keeps them in place). */
std::deque<std::string>& catalogue_store() {
    static std::deque<std::string> store;
    return store;
}

/* Points table entries 0 .. count-1 at the texts of a source. */
void fill_table(char** table, int count, const char* name) {
    auto texts = read_catalogue_source(name);
    for (int n = 0; n < count; n++) {
        // A number that the source does not define gives a null entry, so the table keeps its
        // numbering across gaps.
        auto it = texts.find(n);
        if (it == texts.end()) {
            table[n] = nullptr;
            continue;
        }
        catalogue_store().push_back(it->second);
        // The table points into the stored string, so the entry is valid only until the store is
        // cleared.
        table[n] = catalogue_store().back().data();
    }
}

/*
 * One machine per test process, in a fresh temporary folder: drive C with
 * an OS2\SYSTEM folder for message files. The layer reads it on the first
 * call that needs a machine.
 */
class MachineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_ = make_temp_dir("kit-machine");
        std::filesystem::create_directories(dir_ + "/drives/C/OS2/SYSTEM");
        std::ofstream toml(dir_ + "/machine.toml");
        toml << "[system]\nversion = \"20.00\"\nboot = \"C\"\ncountry = 1\n"
                "codepages = [850, 437]\ndisplay = \"VGA\"\nrows = 25\ncols = 80\n"
                "modules = []\n\n[env]\nPATH = \"C:\\\\OS2\"\n"
                "DPATH = \"C:\\\\OS2\\\\SYSTEM\"\n\n"
                "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n"
                "capacity = 20971520\ncluster = 2048\n";
        // The file is closed before the variable names the folder, so the layer finds the whole
        // description on disk.
        toml.close();
        setenv("OS2_MACHINE", dir_.c_str(), 1);
        machine_dir() = dir_;
    }
    void TearDown() override {
        std::error_code ec;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // upset the end of the run.
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::string dir_;
};

// Registration happens while globals are initialised, before the tests run, and needs no main of
// its own. The test framework takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const machine_environment =
    ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

} // namespace

std::string& machine_dir() {
    static std::string dir;
    return dir;
}

std::string Shot::at(int row, int col, int n) const {
    // A row outside the screen gives a text naming that row, so a failed comparison prints the
    // reason. Columns past the end of a row just shorten the result.
    if (row < 0 || row >= (int)text.size())
        return "(no row " + std::to_string(row) + ")";
    std::vector<std::string> cells = utf8_cells(text[row]);
    std::string out;
    for (int i = col; i < col + n && i < (int)cells.size(); i++)
        out += cells[i];
    return out;
}

bool Shot::contains(const std::string& t) const {
    // Each row is searched on its own, so a text that wraps onto a second row is not found as a
    // whole.
    for (const std::string& row : text)
        if (row.find(t) != std::string::npos)
            return true;
    return false;
}

int Shot::attr_at(int row, int col) const {
    // A cell takes two hex digits: column 3 uses digits 6 and 7, so the row needs at least 8. A
    // row outside the screen or a column past its end gives -1.
    if (row < 0 || row >= (int)attr.size() || col * 2 + 2 > (int)attr[row].size())
        return -1;
    return std::stoi(attr[row].substr(col * 2, 2), nullptr, 16);
}

void fill_catalogues_from_sources() {
    // Clearing the store leaves the old table pointers dangling, so all five tables are filled
    // again in the same call.
    catalogue_store().clear();
    fill_table(cb.InsText, INSTEXT_COUNT, "INSTEXT");
    fill_table(cb.InsHelp, INSHELP_COUNT, "INSHELP");
    fill_table(cb.InsError, INSERROR_COUNT, "INSERROR");
    fill_table(cb.InsInt, INSINT_COUNT, "INSINT");
    fill_table(cb.InsWait, 1, "INSWAIT");
}

void ScreenTest::start(int rows, int cols, bool mono, int codepage) {
    show_wait(0);
    vio_test_start(rows, cols, mono, codepage);
    // The state is reset before the catalogues are filled, because the reset also wipes the table
    // pointers.
    cb = InstallState{};
    fill_catalogues_from_sources();

    // VioGetMode expects the size of the structure in its first field. The layout below then uses
    // the rows and columns that the call returned.
    cb.ModeInfo.cb = sizeof cb.ModeInfo;
    VioGetMode(&cb.ModeInfo, 0);
    screen_layout(cb.ModeInfo.row, cb.ModeInfo.col);
    VioGetCurType(&cb.CursorShape, 0);
    cb.HiddenCursor = cb.CursorShape;
    // The hidden cursor keeps the shape of the visible one; the attribute 0xFFFF is what tells Vio
    // not to show it.
    cb.HiddenCursor.attr = 0xFFFF;
    set_colours(0);
}

void ScreenTest::keys(const std::string& script) {
    std::string err;
    // A script that cannot be parsed fails the test with the parser's message. ASSERT_TRUE leaves
    // only this function, so the calling test carries on.
    ASSERT_TRUE(vio_test_keys(script, &err)) << script << ": " << err;
}

std::vector<Shot> ScreenTest::shots() {
    return parse_shots(vio_test_transcript());
}

Shot ScreenTest::now() {
    std::vector<Shot> s = parse_shots(vio_test_screen());
    return s.empty() ? Shot{} : s.front();
}

std::vector<BYTE> ScreenTest::cells() {
    std::vector<BYTE> all;
    for (USHORT r = 0; r < cb.ModeInfo.row; r++) {
        std::vector<BYTE> row(cb.ModeInfo.col * 2u);
        // The length is in bytes and is passed by address, so it is set again for each row. With
        // 80 columns a row is 160 bytes, and 25 rows give 4000.
        USHORT len = (USHORT)row.size();
        VioReadCellStr(reinterpret_cast<char*>(row.data()), &len, r, 0, 0);
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

void ScreenTest::TearDown() {
    show_wait(0);
    vio_test_stop();
}

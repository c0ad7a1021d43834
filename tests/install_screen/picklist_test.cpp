/*
 * The pick list through key scripts: paging and markers for short and
 * long lists, the page size on tall screens, exact restoring of the
 * screen for lists wider than the old save area, and keys it ignores.
 */
#include <cstring>

#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/picklist.h"
#include "screen_fixture.h"
#include "state.h"

namespace {

// The tests look for these two texts in the border rows, up_marker in the row above the first
// entry and down_marker in the row below the page.
const char up_marker[] = "↑ More ↑";
const char down_marker[] = "↓ More ↓";

/* Entries "Entry 0" ... */
struct Items {
    // text owns the characters and ptr holds the C strings handed to pick_list, so an Items object
    // has to outlive the call that uses ptr.data(). A copied Items would still point into the
    // strings of the one it was copied from.
    std::vector<std::string> text;
    std::vector<const char*> ptr;
    explicit Items(int n, int len = 0) {
        for (int i = 0; i < n; i++) {
            std::string t = "Entry " + std::to_string(i);
            // A length above zero pads a short entry or cuts a long one to exactly len characters.
            // With len 40, entry 1 becomes "Entry 1" followed by 33 times 'b', so neighbouring
            // entries differ in their padding too.
            if (len > 0)
                t.resize(len, (char)('a' + i % 26));
            text.push_back(t);
        }
        // The pointers are taken in a second pass because push_back may move the strings while
        // text grows, and a short string keeps its characters inside the moved object.
        for (auto& t : text)
            ptr.push_back(t.c_str());
    }
};

} // namespace

class PickListTest : public ScreenTest {
  protected:
    /* Row of the bar in a shot (the row whose inside is in the bar attribute), or -1. */
    static int bar_row(const Shot& s, int row, int P, int column) {
        // The result is an absolute screen row, not an index into the page. Callers pass the
        // list's own column, the leftmost cell inside the frame, which the bar colours although
        // entry text starts one cell further right.
        for (int r = row; r < row + P; r++)
            if (s.attr_at(r, column) == 0x7F)
                return r;
        return -1;
    }
};

// Runs a case's whole key script through one pick_list call and afterwards compares the recorded
// shots with the table. The rows of a case therefore build on each other: each gives the state
// after its own keys and those of the rows before it.
TEST_F(PickListTest, PagingTable) {
    struct Step {
        const char* key;
        // With 12 entries and five rows, pages start at 0, 5 and 10. From entry 11, PgUp first
        // goes to the top of the page (10) and the next PgUp to the page before (5). From entry 4,
        // the bottom of its page, PgDn lands on 9, the bottom of the next.
        int top;   /* first entry shown after the key */
        int sel;   /* highlighted entry */
        bool up;   /* up marker */
        bool down; /* down marker */
    };
    struct Case {
        int count;
        std::vector<Step> steps;
    } cases[] = {
        {3,
         {{"<Down>", 0, 1, false, false},
          {"<Down>", 0, 2, false, false},
          {"<Down>", 0, 2, false, false},
          {"<Home>", 0, 0, false, false},
          {"<Up>", 0, 0, false, false},
          {"<PgDn>", 0, 2, false, false},
          {"<PgUp>", 0, 0, false, false},
          {"<End>", 0, 2, false, false}}},
        {12,
         {{"<Down>", 0, 1, false, true},
          {"<Down> <Down> <Down>", 0, 4, false, true},
          {"<Down>", 5, 5, true, true},
          {"<End>", 10, 11, true, false},
          {"<PgUp>", 10, 10, true, false},
          {"<PgUp>", 5, 5, true, true},
          {"<Up>", 0, 4, false, true},
          {"<PgDn>", 5, 9, true, true},
          {"<PgDn>", 10, 11, true, false},
          {"<Home>", 0, 0, false, true}}},
        {10,
         {{"<Down> <Down> <Down> <Down>", 0, 4, false, true},
          {"<PgDn>", 5, 9, true, false},
          {"<PgDn>", 5, 9, true, false},
          {"<PgUp>", 5, 5, true, false},
          {"<PgUp>", 0, 0, false, true}}},
    };
    // row is the first entry row, so the borders lie at row - 1 and row + 5 for the five-row page
    // expected here.
    const int row = 8, column = 20, width = 30;
    for (const Case& c : cases) {
        Items items(c.count);
        std::string script;
        for (const Step& s : c.steps)
            script += std::string(s.key) + " ";
        start();
        draw_frame(0);
        keys(script + "<Enter>");
        // Enter returns the index of the highlighted entry, which must be the sel of the last
        // step.
        USHORT got = pick_list(items.ptr.data(), (USHORT)c.count, width, column, row, "help");
        EXPECT_EQ(got, c.steps.back().sel) << c.count << " entries";
        std::vector<Shot> shots_ = shots();
        /* The shot after a step is the wait that reads the next step's first key. */
        size_t k = 0;
        for (const Step& s : c.steps) {
            // A key name opens with one '<', so counting them counts keys. Shot 0 is the wait
            // before the first key. In the 12-entry case "<Down>" leads to shot 1 and the three
            // Downs after it to shot 4. The appended Enter gives the last step a shot as well.
            k += (size_t)std::count(s.key, s.key + strlen(s.key), '<');
            ASSERT_LT(k, shots_.size());
            const Shot& sh = shots_[k];
            std::string at = std::to_string(c.count) + " entries after " + s.key;
            const std::string& first = items.text[s.top];
            // One cell more than the entry is compared, so a longer entry that starts with the
            // same text would fail.
            EXPECT_EQ(sh.at(row, column + 1, (int)first.size() + 1), first + " ") << at;
            // The bar's row follows from its place on the page: entry 11 on the page starting at
            // 10 is row 8 + 11 - 10 = 9.
            EXPECT_EQ(bar_row(sh, row, 5, column), row + s.sel - s.top) << at;
            EXPECT_EQ(sh.text[row - 1].find(up_marker) != std::string::npos, s.up) << at;
            EXPECT_EQ(sh.text[row + 5].find(down_marker) != std::string::npos, s.down) << at;
            // Without the marker the top border must be a plain rule again, which shows that a
            // marker drawn earlier was overwritten.
            if (!s.up) {
                EXPECT_NE(sh.text[row - 1].find("──────────"), std::string::npos) << at;
            }
        }
    }
}

// For row 8, column 20 and width 20 the inside spans columns 20 to 41, two cells more than the
// width, with the frame at 19 and 42. Three entries still get a five-row box, so the bottom border
// is row 13. The shadow lies in row 14 and to the right of the frame, and starts further right
// than the box itself.
TEST_F(PickListTest, FrameShadowAndEntriesOnColour) {
    Items items(3);
    start();
    draw_frame(0);
    keys("<Enter>");
    pick_list(items.ptr.data(), 3, 20, 20, 8, "help");
    Shot s = shots().back();
    EXPECT_EQ(s.at(7, 19, 1), "┌");
    EXPECT_EQ(s.at(7, 42, 1), "┐");
    EXPECT_EQ(s.at(13, 19, 1), "└");
    EXPECT_EQ(s.at(13, 42, 1), "┘");
    EXPECT_EQ(s.at(9, 21, 7), "Entry 1");
    EXPECT_EQ(s.attr_at(9, 21), 0x17);
    EXPECT_EQ(s.attr_at(8, 20), 0x7F);
    EXPECT_EQ(s.attr_at(8, 41), 0x7F);
    EXPECT_EQ(s.attr_at(14, 21), 0x08);
    EXPECT_EQ(s.attr_at(14, 44), 0x08);
    EXPECT_EQ(s.attr_at(8, 43), 0x08);
    EXPECT_NE(s.attr_at(14, 20), 0x08);
}

TEST_F(PickListTest, WideListsPutTheScreenBackExactly) {
    struct Case {
        int len, width, column;
    } cases[] = {{62, 62, 9}, {60, 60, 10}, {70, 70, 6}, {90, 90, 1}};
    for (const Case& c : cases) {
        Items items(7, c.len);
        start();
        draw_frame(0);
        // The copy is taken after the frame is drawn and before the list opens. It holds
        // characters and attributes, so a wrong colour left behind fails the comparison as well as
        // a wrong character.
        std::vector<BYTE> before = cells();
        keys("<Down> <PgDn> <PgDn> <Up> <Enter>");
        // Entry 5 is on the second page, so the list has been redrawn with other entries before
        // the screen is put back.
        EXPECT_EQ(pick_list(items.ptr.data(), 7, (USHORT)c.width, (USHORT)c.column, 8, "h"), 5)
            << c.width;
        Shot s = shots().front();
        EXPECT_EQ(s.at(8, c.column + 1, 20), items.text[0].substr(0, 20));
        EXPECT_EQ(cells(), before) << "width " << c.width;
    }
}

TEST_F(PickListTest, EntriesLongerThanTheWidthStayInsideTheBox) {
    Items items(2, 40);
    start();
    draw_frame(0);
    keys("<Enter>");
    pick_list(items.ptr.data(), 2, 10, 20, 8, "help");
    Shot s = shots().back();
    EXPECT_EQ(s.at(9, 21, 10), items.text[1].substr(0, 10));
    // With column 20 and width 10 the text fills columns 21 to 30, column 31 stays blank and the
    // frame stands at 32.
    EXPECT_EQ(s.at(9, 31, 2), " │") << "the inside's last cell, then the frame";
}

TEST_F(PickListTest, EscIgnoredAndQuitReturnsToTheList) {
    Items items(4);
    start();
    draw_frame(0);
    keys("<Down> <Esc> <F3> <Enter> <F1> <Enter> <Enter>");
    EXPECT_EQ(pick_list(items.ptr.data(), 4, 20, 20, 8, "List help."), 1);
    std::vector<Shot> s = shots();
    // Seven keys give seven shots, and shot n is the screen just before key n is read, counted
    // from 0. Shot 2 is the list before F3, shot 3 follows F3, shot 4 is the list again after
    // Enter, and shot 5 shows the help opened by F1. The result 1 is the entry Down reached, so
    // neither Esc nor F3 ended the list.
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[4].text, s[2].text);
    EXPECT_EQ(s[4].attr, s[2].attr);
    EXPECT_TRUE(s[5].contains("List help."));
}

TEST_F(PickListTest, TallScreensUseSixteenRowsForTheRestOfTheRun) {
    // The larger page size stays for the rest of the process, so the check runs in a child process
    // and leaves the five-row page to the other tests. The findings are gathered in ok because the
    // parent judges the child by its exit status.
    EXPECT_EXIT(
        {
            Items items(20);
            start(50, 80);
            EXPECT_EQ(cb.BodyRow, 13);
            keys("<End> <Enter>");
            USHORT got = pick_list(items.ptr.data(), 20, 20, 20, 14, "help");
            Shot s = shots().front();
            bool ok = got == 19 && s.at(29, 21, 8) == "Entry 15" &&
                      s.text[30].find(down_marker) != std::string::npos &&
                      shots().back().at(14, 21, 8) == "Entry 16";
            /* Back on a short screen, lists keep sixteen rows. */
            cb.BodyRow = 7;
            ok = ok && pick_list_page_size() == 16;
            _exit(ok ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

/* Under code page 932 the markers read " More " and the plain border is the code page's line byte.
 */
TEST_F(PickListTest, CodePage932MarkersAndRule) {
    Items items(12);
    start(25, 80, false, 932);
    // start reloads the catalogue texts, so the adaptation has to come after it.
    catalogue_adapt_codepage(932);
    draw_frame(0);
    keys("<End> <Enter>");
    const int row = 8, column = 20, width = 30;
    pick_list(items.ptr.data(), 12, width, column, row, "help");
    std::vector<Shot> s = shots();
    // Two keys give two shots: s[0] is the first page and s[1] the last page after End. The
    // marker's six characters start at 20 + 16 - 3 = 33.
    ASSERT_EQ(s.size(), 2u);
    /* Markers are centred: column + (width + 2) / 2 - length / 2. */
    EXPECT_EQ(s[1].at(row - 1, column + 16 - 3, 6), " More ") << "up marker on the last page";
    EXPECT_EQ(s[0].at(row + 5, column + 16 - 3, 6), " More ") << "down marker on the first page";
    /* The first page has no up marker: its top border is the rule again. */
    std::string top = s[0].text[row - 1];
    EXPECT_EQ(top.find("More"), std::string::npos);
    EXPECT_EQ(s[1].text[row + 5].find("More"), std::string::npos);
}

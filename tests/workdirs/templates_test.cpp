/*
 * The template transfer: the spreadsheet's two defaults, the graphics
 * templates moved out of the program directory (only those the transfer
 * installed), the node types' defaults from the server directory, and the
 * template directory named in every spelling of the directory the files
 * come from, which must copy and delete nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <map>
#include <vector>

#include "memory.h"
#include "stage_fixture.h"
#include "transfer/templates.h"

namespace {

/* The graphics templates the transfer put into C:\VTL, one of each kind but .SYM last. */
const char* const GRAPHICS_FILES[] = {"BLUESKY.MAS", "CLASSIC.MAS", "STANDARD.PAL",
                                      "DEFAULT.GPH", "DEFAULT.PRS", "ARROWS.SYM"};

class Templates : public StageTest {
  protected:
    /* Sets the template directory's value. */
    static void set_template(const std::string& value) {
        int j = settings_find_env("vorlatemplate");
        ASSERT_GE(j, 0);
        release(&cb.Table.Envs[j].Value);
        cb.Table.Envs[j].Value = copy_string(value.c_str());
    }
    /* Puts a file of distinct content and returns the content. */
    std::string place(const std::string& os2_path) {
        std::string bytes = pattern_bytes(300 + os2_path.size() * 7, (unsigned)os2_path.size());
        machine_->put(os2_path, bytes);
        return bytes;
    }
    void make_dir(const std::string& os2_path) { ASSERT_EQ(DosMkDir(os2_path.c_str(), 0), 0); }

    /* A graphics standard installation in C:\VTL, with a presentation of the user's there. */
    void graphics_standard(bool with_symbols = true) {
        cb.InstallType = 15;
        enter("VTL", default_envs("C:\\VTL"));
        for (const char* f : GRAPHICS_FILES) {
            if (!with_symbols && std::string(f).ends_with(".SYM"))
                continue;
            installed_[f] = place(std::string("C:\\VTL\\") + f);
            note_installed_file(f);
        }
        note_installed_file("VTL.EXE");
        own_ = place("C:\\VTL\\MINE.PRS");
    }
    /* The node types: the server C:\SERVER\VTL Install started from, the personal directory
     * C:\USER. */
    void node(USHORT type) {
        cb.InstallType = type;
        snprintf(cb.SourceDrive, sizeof cb.SourceDrive, "C:");
        snprintf(cb.SourceDir, sizeof cb.SourceDir, "SERVER\\VTL");
        for (const char* f : {"DEFAULT.QB2", "DEFAULT.GPH", "DEFAULT.PRS"})
            installed_[f] = place(std::string("C:\\SERVER\\VTL\\") + f);
        own_ = place("C:\\USER\\DEFAULT.PRS");
        enter("USER", default_envs("C:\\USER"));
        make_dir("C:\\USER\\TEMPLATE");
    }
    void expect_unmoved(const std::string& dir) {
        for (const auto& [name, bytes] : installed_)
            EXPECT_EQ(this->bytes(dir + "\\" + name), bytes) << name;
    }

    std::map<std::string, std::string> installed_;
    std::string own_;
};

TEST_F(Templates, SpreadsheetDefaultsCopied) {
    cb.InstallType = 1;
    std::string qb2 = place("C:\\VORLA\\KRYX\\DEFAULT.QB2");
    std::string gph = place("C:\\VORLA\\KRYX\\DEFAULT.GPH");
    enter("VORLA\\KRYX", default_envs("C:\\VORLA\\KRYX"));
    make_dir("C:\\VORLA\\KRYX\\TEMPLATE");
    keys("<F1> <Enter> <Enter>");
    EXPECT_EQ(transfer_templates(), ENTER);
    EXPECT_EQ(bytes("C:\\VORLA\\KRYX\\TEMPLATE\\DEFAULT.QB2"), qb2);
    EXPECT_EQ(bytes("C:\\VORLA\\KRYX\\TEMPLATE\\DEFAULT.GPH"), gph);
    EXPECT_EQ(bytes("C:\\VORLA\\KRYX\\DEFAULT.QB2"), qb2) << "copied, not moved";
    std::string t = transcript();
    EXPECT_NE(t.find("Transferring the Kryx Template Files"), std::string::npos) << t;
    EXPECT_NE(t.find("All files have been transferred successfully."), std::string::npos);
    EXPECT_NE(t.find("C:\\VORLA\\KRYX\\TEMPLATE."), std::string::npos) << "the help names it";
}

TEST_F(Templates, MissingWorksheetIsReportedAndTheGraphCopied) {
    cb.InstallType = 7;
    std::string gph = place("C:\\VORLA\\KRYX\\DEFAULT.GPH");
    enter("VORLA\\KRYX", default_envs("C:\\VORLA\\KRYX"));
    make_dir("C:\\VORLA\\KRYX\\TEMPLATE");
    keys(enters(2));
    EXPECT_EQ(transfer_templates(), ENTER);
    /* The box wraps its text: the name ends the first line. */
    EXPECT_NE(transcript().find("The worksheet template file C:\\VORLA\\KRYX\\DEFAULT.QB2 "),
              std::string::npos);
    EXPECT_EQ(bytes("C:\\VORLA\\KRYX\\TEMPLATE\\DEFAULT.GPH"), gph);
}

TEST_F(Templates, SameDirectoryInAnySpellingMovesNothing) {
    graphics_standard();
    for (const char* value : {".", "..\\VTL", "C:\\VTL\\", "c:\\vtl", "\\VTL", "C:\\VTL\\.",
                              "C:\\VTL.", "C:\\OS2\\..\\VTL"}) {
        set_template(value);
        keys("");
        EXPECT_EQ(transfer_templates(), ENTER) << value;
        expect_unmoved("C:\\VTL");
    }
    EXPECT_EQ(transcript(), "") << "no screen, no key";
}

TEST_F(Templates, RelativeTemplateDirectoryMovesOnlyTheInstalledFiles) {
    graphics_standard();
    make_dir("C:\\VTL\\TEMPLATE");
    set_template("TEMPLATE");
    std::string elsewhere = place("C:\\OS2\\OWN.GPH");
    ASSERT_EQ(DosChDir("\\OS2", 0), 0); /* whatever is current must not matter */
    keys(enters(1));
    EXPECT_EQ(transfer_templates(), ENTER);
    expect_unmoved("C:\\VTL\\TEMPLATE");
    for (const char* f : GRAPHICS_FILES)
        EXPECT_FALSE(exists(std::string("C:\\VTL\\") + f)) << f;
    EXPECT_EQ(bytes("C:\\VTL\\MINE.PRS"), own_) << "the user's file stays";
    EXPECT_FALSE(exists("C:\\VTL\\TEMPLATE\\MINE.PRS"));
    EXPECT_EQ(bytes("C:\\OS2\\OWN.GPH"), elsewhere);
    EXPECT_EQ(current_dir(), "C:\\OS2");
}

TEST_F(Templates, NoSymbolsOnTheDisksReportsAndMovesTheRest) {
    graphics_standard(false);
    make_dir("C:\\VTL\\TEMPLATE");
    set_template("C:\\VTL\\TEMPLATE");
    place("C:\\VTL\\OWN.SYM"); /* the user's: not one the disks had */
    keys(enters(2));
    EXPECT_EQ(transfer_templates(), ENTER);
    EXPECT_NE(transcript().find("with the extension .SYM"), std::string::npos);
    expect_unmoved("C:\\VTL\\TEMPLATE");
    EXPECT_TRUE(exists("C:\\VTL\\OWN.SYM"));
}

TEST_F(Templates, GraphicsNodeTakesTheServersDefaults) {
    node(4);
    set_template("TEMPLATE");
    keys(enters(1));
    EXPECT_EQ(transfer_templates(), ENTER);
    EXPECT_EQ(bytes("C:\\USER\\TEMPLATE\\DEFAULT.PRS"), installed_["DEFAULT.PRS"])
        << "from the server, not the personal directory";
    EXPECT_EQ(bytes("C:\\USER\\TEMPLATE\\DEFAULT.GPH"), installed_["DEFAULT.GPH"]);
    EXPECT_FALSE(exists("C:\\USER\\TEMPLATE\\DEFAULT.QB2"));
    expect_unmoved("C:\\SERVER\\VTL");
    EXPECT_EQ(bytes("C:\\USER\\DEFAULT.PRS"), own_);
}

TEST_F(Templates, BothNodeCopiesTheGraphTwice) {
    node(10);
    set_template("C:\\USER\\TEMPLATE");
    /* A copy is written under its temporary name and then takes the file's. */
    const char* copied =
        "DosMove \"C:\\USER\\TEMPLATE\\VORLACPY.$$$\" \"C:\\USER\\TEMPLATE\\DEFAULT.GPH\"";
    int before = trace_count(copied);
    keys(enters(1));
    EXPECT_EQ(transfer_templates(), ENTER);
    for (const char* f : {"DEFAULT.QB2", "DEFAULT.GPH", "DEFAULT.PRS"})
        EXPECT_EQ(bytes(std::string("C:\\USER\\TEMPLATE\\") + f), installed_[f]) << f;
    EXPECT_EQ(trace_count(copied) - before, 2);
    expect_unmoved("C:\\SERVER\\VTL");
}

TEST_F(Templates, NodeTemplateTypedAsTheServerCopiesNothing) {
    node(10);
    for (const char* value : {"C:\\SERVER\\VTL\\", "..\\SERVER\\VTL", "c:\\server\\vtl"}) {
        set_template(value);
        keys("");
        EXPECT_EQ(transfer_templates(), ENTER) << value;
    }
    expect_unmoved("C:\\SERVER\\VTL");
    EXPECT_EQ(transcript(), "");
}

/* A write into the template directory fails; the user quits at the question. */
class TemplatesCopyFault : public Templates {
  protected:
    std::string faults() override { return "DosWrite@C:\\VTL\\TEMPLATE\\*:1+=29"; }
};

TEST_F(TemplatesCopyFault, QuitLeavesTheSourceInPlace) {
    graphics_standard();
    make_dir("C:\\VTL\\TEMPLATE");
    set_template("TEMPLATE");
    keys("<Enter> <F3>"); /* the write error's message, then quit at INSERROR 0 */
    EXPECT_EXIT(transfer_templates(), ::testing::ExitedWithCode(1), "");
    expect_unmoved("C:\\VTL");
    EXPECT_FALSE(exists("C:\\VTL\\TEMPLATE\\BLUESKY.MAS")) << "no half-written copy";
}

} // namespace

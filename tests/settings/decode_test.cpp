/*
 * The host-side settings decoder and `os2vm settings`: item walk, the
 * environment taken from items 21 and 22, the JSON of the host interface,
 * the text form for a reader, damaged files and the command's arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "settings_bytes.h"
#include "host_files.h"
#include "settings_decode.h"

namespace {

// Builds settings files in memory, item by item, and checks what settings_decode makes of them,
// both in the SettingsFile and in the JSON and text made from it. An item is a 16-bit type and a
// 16-bit length, low byte first, followed by that many bytes of data. Names and values come in two
// separate items and are joined only by their position in the lists. The later tests write such
// bytes to a temporary directory and run the real command on them, comparing its JSON with that of
// the functions called directly.
TEST(SettingsDecode, ItemsAndEnvironmentAsJson) {
    Bytes f;
    put_item(f, 9, tag("ZLKN"));
    put_item(f, 8, {});
    put_env(f, {{"WORK", "C:\\KRYX\\WORK"}, {"TEMP", "C:\\KRYX\\TEMP"}});
    SettingsFile file = settings_decode(f);
    // put_env adds two items, 21 for the names and 22 for the values, to the two put before it.
    ASSERT_EQ(file.items.size(), 4u);
    EXPECT_FALSE(file.cut);
    // The lengths count every NUL: WORK and TEMP take 5 bytes each and the ending empty string 1,
    // which makes 11. The two values take 13 each and again 1, which makes 27. The environment
    // repeats these items in paired form and does not replace them.
    EXPECT_EQ(settings_to_json(file),
              "{\"items\":[{\"type\":9,\"length\":4,\"data\":\"5a4c4b4e\"},"
              "{\"type\":8,\"length\":0,\"data\":\"\"},"
              "{\"type\":21,\"length\":11,\"data\":\"574f524b0054454d500000\"},"
              "{\"type\":22,\"length\":27,\"data\":"
              "\"433a5c4b5259585c574f524b00433a5c4b5259585c54454d500000\"}],"
              "\"environment\":[{\"name\":\"WORK\",\"value\":\"C:\\\\KRYX\\\\WORK\"},"
              "{\"name\":\"TEMP\",\"value\":\"C:\\\\KRYX\\\\TEMP\"}]}\n");
}

/* The environment is paired as the installer pairs it. */
TEST(SettingsDecode, EnvironmentListsOfEveryShape) {
    // The names decide how many entries there are: a name without a value gets an empty one, and a
    // surplus value is dropped. A list ends at an empty string or at the end of its data, so A,
    // NUL, B, C gives the names A and BC. The sizes given to raw keep the NUL bytes inside the
    // literals.
    struct Case {
        const char* what;
        Bytes names, values;
        std::vector<std::pair<std::string, std::string>> want;
    } cases[] = {
        {"three names, two values",
         strings({"A", "B", "C"}),
         strings({"1", "2"}),
         {{"A", "1"}, {"B", "2"}, {"C", ""}}},
        {"names without the ending empty string",
         strings({"WORK", "TEMP"}, false),
         strings({"x", "y"}),
         {{"WORK", "x"}, {"TEMP", "y"}}},
        {"values beyond the names are not entries",
         strings({"A"}),
         strings({"1", "2"}),
         {{"A", "1"}}},
        {"an empty string ends the names", raw("A\0\0B\0", 5), strings({"1", "2"}), {{"A", "1"}}},
        {"a last name without its NUL",
         raw("A\0BC", 4),
         strings({"1", "2"}),
         {{"A", "1"}, {"BC", "2"}}},
        {"an empty names list", {}, strings({"1"}), {}},
    };
    for (const Case& c : cases) {
        Bytes f;
        // The two items are put one by one because the lists of a case may differ in length and
        // ending.
        put_item(f, 21, c.names);
        put_item(f, 22, c.values);
        SettingsFile file = settings_decode(f);
        std::vector<std::pair<std::string, std::string>> got;
        for (auto& e : file.environment)
            got.push_back({e.name, e.value});
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(SettingsDecode, CodePage850AndControlCharactersInJson) {
    Bytes f;
    put_env(f, {{"na\x84me", "a\"b\\c\x01"}});
    std::string json = settings_to_json(settings_decode(f));
    EXPECT_NE(json.find("{\"name\":\"na\xc3\xa4me\",\"value\":\"a\\\"b\\\\c\\u0001\"}"),
              std::string::npos)
        << json;
}

TEST(SettingsDecode, AFileEndingInsideAnItemKeepsTheWholeItems) {
    struct Case {
        const char* what;
        Bytes tail;
    } cases[] = {
        {"half a head", {0x09, 0x00}},
        {"data shorter than the length", {0x09, 0x00, 0x04, 0x00, 'Z', 'L'}},
    };
    for (const Case& c : cases) {
        Bytes f;
        put_item(f, 4, u16s({1}));
        // The whole item takes 4 bytes of head and 2 of data, so the broken one starts at 6.
        // cut_offset must give that start and not the place where the bytes run out, which is 12
        // in the second case.
        size_t whole = f.size();
        f.insert(f.end(), c.tail.begin(), c.tail.end());
        SettingsFile file = settings_decode(f);
        EXPECT_EQ(file.items.size(), 1u) << c.what;
        EXPECT_TRUE(file.cut) << c.what;
        EXPECT_EQ(file.cut_offset, whole) << c.what;
    }
}

TEST(SettingsDecode, TextFormDecodesTheKnownTypes) {
    Bytes f;
    put_item(f, 3, {});
    put_item(f, 9, tag("KRYX"));
    put_item(f, 13, str("Worksheet"));
    put_item(f, 36, u16s({10, 8, 2, 3, 4, 5}));
    put_item(f, 20, message_file("zlkerr.msg", "kv2vtl"));
    put_item(f, 10, strings({"qb1", "qbs"}, false));
    put_item(f, 25, {});
    // A type without a known name is still listed, with the name column blank and the data in hex.
    put_item(f, 99, {0xAB, 0x01});
    put_item(f, 13, raw("no NUL", 6)); /* a string item without its NUL shows as bytes */
    put_env(f, {{"startup", "Worksheet"}});
    std::string text = settings_to_text(settings_decode(f));
    const char* want[] = {
        "type  3  length     0  product record         -\n",
        "type  9  length     4  application tag        \"KRYX\"\n",
        "type 13  length    10  application name       \"Worksheet\"\n",
        "type 36  length    12  product values         10 8 2 3 4 5\n",
        "type 20  length    65  message file           10 \"zlkerr.msg\" \"kv2vtl\"\n",
        "type 10  length     8  extensions             \"qb1\" \"qbs\"\n",
        "type 25  length     0  extension descriptions (empty)\n",
        "type 99  length     2                         ab01\n",
        "type 13  length     6  application name       6e6f204e554c\n",
        "type 21  length     9  environment names      \"startup\"\n",
        "environment:\n  startup = Worksheet\n",
    };
    // Each line is searched for on its own, so their order is not checked. The newline in the
    // wanted text does pin the end of each line.
    for (const char* w : want)
        EXPECT_NE(text.find(w), std::string::npos) << "missing: " << w << "in:\n" << text;
}

/* Runs `os2vm settings ARGS`; the exit code, standard output in out. */
int run_os2vm(const std::string& args, std::string& out) {
    // The arguments go through the shell unquoted, so a path with blanks or shell characters would
    // be split or changed. Standard error is dropped and does not reach out.
    std::string cmd = std::string(OS2VM_BIN) + " settings " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return -1;
    char buf[4096];
    size_t n;
    out.clear();
    // Reads to the end before pclose, so the command can write all its output however long it is.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    // pclose returns a wait status, not the exit code. A command ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Os2vmSettings : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override { dir = make_temp_dir("os2vm-settings"); }
    void TearDown() override { remove_tree(dir); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the path is handed to the command. Binary mode keeps them unchanged.
    std::string file(const std::string& name, const Bytes& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        return path;
    }
};

TEST_F(Os2vmSettings, PrintsJsonAndText) {
    Bytes f;
    put_item(f, 9, tag("ZLKN"));
    put_env(f, {{"vorlatemp", "C:\\KRYX\\TEMP"}});
    std::string path = file("KRYX.SET", f);
    std::string out;
    EXPECT_EQ(run_os2vm(path + " --json", out), 0);
    EXPECT_EQ(out, settings_to_json(settings_decode(f)));
    // The option is accepted before the path as well as after it, with the same output.
    EXPECT_EQ(run_os2vm("--json " + path, out), 0);
    EXPECT_EQ(out, settings_to_json(settings_decode(f)));
    EXPECT_EQ(run_os2vm(path, out), 0);
    EXPECT_NE(out.find("\"ZLKN\""), std::string::npos) << out;
    EXPECT_NE(out.find("  vorlatemp = C:\\KRYX\\TEMP\n"), std::string::npos) << out;
}

TEST_F(Os2vmSettings, FailsOnBadArgumentsMissingAndDamagedFiles) {
    Bytes cut;
    put_item(cut, 4, u16s({1}));
    // A single byte is less than the 4 of a head, so the file ends inside its second item.
    cut.push_back(9);
    std::string damaged = file("CUT.SET", cut);
    std::string out;
    EXPECT_EQ(run_os2vm("", out), 2);
    EXPECT_EQ(run_os2vm(dir + "/NONE.SET", out), 1);
    // The bad option must win over the damaged file: exit code 2 is for wrong arguments, 1 for a
    // file that is missing or damaged.
    EXPECT_EQ(run_os2vm(damaged + " --xml", out), 2);
    EXPECT_EQ(run_os2vm(damaged + " --json", out), 1);
    // A damaged file still has its whole items printed, so a caller must look at the exit code to
    // learn that something was cut off.
    EXPECT_EQ(out,
              "{\"items\":[{\"type\":4,\"length\":2,\"data\":\"0100\"}],\"environment\":[]}\n");
}

} // namespace

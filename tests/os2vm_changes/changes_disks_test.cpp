/*
 * os2vm run --changes with a changer disk that cannot be read, and the
 * attributes of directories, which the snapshots read only where a
 * directory's change time moved.
 */
#include "changes_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/* A damaged image anywhere in the changer costs only its own snapshot: the
 * run starts (in a directory of the disk in the drive) and its changes are
 * reported; a disk folder that is missing is skipped the same way. */
TEST(RunChangesDisks, ADiskThatCannotBeReadIsSkippedNotTheRun) {
    TestMachine m;
    std::string disks = m.dir() + "/disks";
    write_file(disks + "/one/README.TXT", "one");
    write_file(disks + "/bad.img", std::string(4096, '\x5a'));
    m.insert(disks + "/one");
    m.insert(disks + "/bad.img");
    write_file(disks + "/gone/X.TXT", "x");
    m.insert(disks + "/gone");
    m.insert(disks + "/one");
    std::filesystem::remove_all(disks + "/gone");
    put_script(m, "RUN.SH", "printf new > \"$d/NEW.TXT\"\n");
    RunResult r = run_changes(m, {"--changes", "--cwd", "A:\\"}, "C:\\RUN.SH");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\n+ C:\\NEW.TXT 3\n1 created, 0 changed, 0 removed\n");
    for (const char* disk : {"A: disk 1 (", "A: disk 2 ("}) {
        size_t at = r.err.find(disk);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_NE(r.err.find("its changes are not shown", at), std::string::npos) << r.err;
    }
}

/* A directory's own times move with every entry made in it, so it is
 * compared by its attributes: read again where its change time moved,
 * kept from the first snapshot where it did not. */
TEST(RunChangesDisks, DirectoryAttributesAreComparedWhereTheyMayHaveMoved) {
    TestMachine m;
    m.put("C:\\SAME\\F.TXT", "f");
    m.put("C:\\EAS\\F.TXT", "f");
    m.put("C:\\BUSY\\F.TXT", "f");
    put_script(m, "RUN.SH",
               "setfattr -n user.os2.ea.X -v 0xfdff0100 \"$d/SAME\"\n"
               "setfattr -n user.os2.ea.X -v 0xfdff0100 \"$d/EAS\"\n"
               "printf g > \"$d/BUSY/G.TXT\"\n");
    /* SAME gets the same attribute twice: a second run changes nothing. */
    RunResult first = run_changes(m, {"--changes"}, "C:\\RUN.SH");
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, "\n+ C:\\BUSY\\G.TXT 1\n~ C:\\EAS\\\n~ C:\\SAME\\\n"
                         "1 created, 2 changed, 0 removed\n");
    put_script(m, "RUN.SH",
               "setfattr -n user.os2.ea.X -v 0xfdff0100 \"$d/SAME\"\n"
               "setfattr -n user.os2.ea.X -v 0xfdff0200 \"$d/EAS\"\n"
               "printf h > \"$d/BUSY/H.TXT\"\n");
    RunResult second = run_changes(m, {"--changes"}, "C:\\RUN.SH");
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out, "\n+ C:\\BUSY\\H.TXT 1\n~ C:\\EAS\\\n1 created, 1 changed, 0 removed\n");
}

} // namespace

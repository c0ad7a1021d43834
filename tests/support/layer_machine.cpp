/*
 * The test machine: a temporary machine folder with three drives.
 */
#include "layer_machine.h"

#include "machine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fsys = std::filesystem;

// Lays out the folders of a small machine, describes them in machine.toml and makes it the machine
// of this process. put, get and exists then work on the host files below dir directly, not through
// OS/2 calls, and the destructor deletes the whole folder. The text in extra follows the drive A
// section, so keys without a table header of their own belong to that drive. The folder
// disks/missing is listed but not created, which gives the changer an entry with no disk behind
// it.
TestMachine::TestMachine(const std::string& extra, uint64_t capacity, uint32_t cluster) {
    dir = make_temp_dir();
    fsys::create_directories(dir + "/drives/C");
    fsys::create_directories(dir + "/drives/D");
    fsys::create_directories(dir + "/disks/one");
    fsys::create_directories(dir + "/disks/two");
    std::ostringstream t;
    t << "[system]\nversion = \"20.00\"\nboot = \"C\"\n\n"
      << "[env]\nPATH = \"C:\\\\OS2\"\n\n"
      << "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\ncapacity = " << capacity
      << "\ncluster = " << cluster << "\n\n"
      << "[drive.D]\nkind = \"remote\"\nroot = \"drives/D\"\n\n"
      << "[drive.A]\nkind = \"floppy\"\ncapacity = 1457664\n"
      << "disks = [\"disks/one\", \"disks/two\", \"disks/missing\"]\ninserted = 0\n"
      << extra;
    write_file(dir + "/machine.toml", t.str());
    unsetenv("OS2_CWD");
    unsetenv("OS2_PROGRAM");
    // Comes last: machine.toml must be on disk by now, and the two variables inherited from the
    // caller's environment must be gone.
    os2::machine_use(dir);
}

TestMachine::~TestMachine() {
    remove_tree(dir);
}

void TestMachine::put(const std::string& rel, const std::string& data) const {
    write_file(host(rel), data);
}

std::string TestMachine::get(const std::string& rel) const {
    return read_file(host(rel));
}

bool TestMachine::exists(const std::string& rel) const {
    return fsys::exists(host(rel));
}

#include <sys/xattr.h>

int setxattr_for_test(const std::string& path, unsigned char attr) {
    // The value is one raw byte; flags of 0 create the attribute or replace one already there.
    return setxattr(path.c_str(), "user.os2.attr", &attr, 1, 0);
}

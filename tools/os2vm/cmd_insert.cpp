/*
 * os2vm insert: puts a disk (a disk folder or an image) into a floppy
 * drive's changer, adding it when it is new, and makes it the disk in the
 * drive. machine.toml is rewritten through the layer's machine_update, under
 * the machine folder's lock.
 */
#include "commands.h"
#include "drive_arg.h"

#include "machine.h"
#include "nls/codepage.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

/* The path with every byte outside printable ASCII as \xNN, for a message. */
std::string escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

/* os2vm insert DIR A: DISK */
int cmd_insert(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "os2vm insert: %s\nusage: os2vm insert DIR A: DISK\n",
                     argc < 3 ? "DIR, a drive and a DISK are needed" : "too many words");
        return 2;
    }
    /* machine.toml holds UTF-8 text only: another path cannot be kept. */
    if (!utf8_valid(argv[2])) {
        std::fprintf(stderr,
                     "os2vm insert: %s: the disk path is not UTF-8 text, which machine.toml "
                     "cannot hold\n",
                     escaped(argv[2]).c_str());
        return 1;
    }
    std::error_code ec;
    fs::path given = fs::absolute(argv[2], ec).lexically_normal();
    if (!given.has_filename())
        given = given.parent_path();
    if (!fs::is_directory(given, ec) && !fs::is_regular_file(given, ec)) {
        std::fprintf(stderr, "os2vm insert: %s is neither a disk folder nor a disk image\n",
                     argv[2]);
        return 1;
    }
    /* The folder it lies in with its links resolved (the machine folder's
     * are), so that a disk inside or beside the machine is written relative. */
    fs::path parent = fs::weakly_canonical(given.parent_path(), ec);
    fs::path disk = ec ? given : parent / given.filename();
    auto put_in = [&](os2::MachineConfig& cfg, std::string& why) {
        int index = drive_arg_floppy(cfg, argv[1], why);
        if (index < 0)
            return false;
        os2::DriveConfig& drive = cfg.drives[index];
        int slot = -1;
        std::error_code same_ec;
        for (size_t i = 0; i < drive.disks.size() && slot < 0; i++)
            if (fs::equivalent(drive.disks[i], disk, same_ec))
                slot = static_cast<int>(i);
        if (slot < 0) {
            drive.disks.push_back(disk.string());
            slot = static_cast<int>(drive.disks.size()) - 1;
        }
        drive.inserted = slot;
        return true;
    };
    std::string err;
    if (!os2::machine_update(argv[0], put_in, err)) {
        std::fprintf(stderr, "os2vm insert: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

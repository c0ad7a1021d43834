/*
 * os2vm insert: puts a disk (a disk folder or an image) into a floppy
 * drive's changer, adding it when it is new, and makes it the disk in the
 * drive. machine.toml is rewritten through the layer's machine_save.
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
        std::fprintf(stderr, "usage: os2vm insert DIR A: DISK\n");
        return 1;
    }
    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(argv[0], cfg, err)) {
        std::fprintf(stderr, "os2vm insert: %s\n", err.c_str());
        return 1;
    }
    int index = drive_arg_floppy(cfg, argv[1], err);
    if (index < 0) {
        std::fprintf(stderr, "os2vm insert: %s\n", err.c_str());
        return 1;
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
    fs::path disk = fs::absolute(argv[2], ec).lexically_normal();
    if (!fs::is_directory(disk, ec) && !fs::is_regular_file(disk, ec)) {
        std::fprintf(stderr, "os2vm insert: %s is neither a disk folder nor a disk image\n",
                     argv[2]);
        return 1;
    }
    os2::DriveConfig& drive = cfg.drives[index];
    int slot = -1;
    for (size_t i = 0; i < drive.disks.size() && slot < 0; i++)
        if (fs::equivalent(drive.disks[i], disk, ec))
            slot = static_cast<int>(i);
    if (slot < 0) {
        drive.disks.push_back(disk.string());
        slot = static_cast<int>(drive.disks.size()) - 1;
    }
    drive.inserted = slot;
    if (!os2::machine_save(cfg, err)) {
        std::fprintf(stderr, "os2vm insert: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

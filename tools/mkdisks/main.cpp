/*
 * mkdisks: builds a product's distribution disk set from dist/.
 *
 *   mkdisks --product kryx|vtl --format 1.44|1.2 --out DIR [--images]
 *           [--dist DIR] [--bin DIR] [--installer PATH] [--files DIR]
 *
 * The layout dist/PRODUCT.layout says what goes on each disk; the disks
 * are written as OUT/PRODUCT-N folders with .label, or with --images as
 * OUT/PRODUCT-N.img FAT12 images. --files also writes every file in its
 * installed form into one folder (a server's program directory holds
 * them so). Exit code 0 when the set is written, 1 with a message when it
 * cannot be, 2 for a wrong command line.
 *
 * An installed mkdisks takes the layouts and the programs from the folders
 * installed beside its own (MKDISKS_INSTALLED_DATA and _PROGRAMS, relative
 * to its folder); one in a build tree takes them from the source and the
 * build tree.
 */
#include "disk_set.h"
#include "tool_home.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef MKDISKS_DIST_DIR
#error "MKDISKS_DIST_DIR must be defined"
#endif

namespace {

const DiskFormat formats[] = {
    {"1.44", "1.44 MB", 1457664, 512, 224},
    {"1.2", "1.2 MB", 1213952, 512, 224},
};

/* The volume labels the installer asks for, disk by disk. */
const std::vector<std::string>& product_labels(const std::string& product) {
    static const std::vector<std::string> kryx = {"INSTALL", "SYSTEM 1", "SYSTEM 2", "SYSTEM 3",
                                                  "SYSTEM 4"};
    static const std::vector<std::string> vtl = {"INSTALL",   "SYSTEM 1",  "SYSTEM 2",
                                                 "SYMBOLS 1", "SYMBOLS 2", "SYMBOLS 3"};
    return product == "kryx" ? kryx : vtl;
}

const char USAGE[] = "usage: mkdisks --product kryx|vtl --format 1.44|1.2 --out DIR "
                     "[--images] [--dist DIR] [--bin DIR] [--installer PATH] "
                     "[--files DIR]\n";

/* --help: the usage and what each option does, on standard output. */
int help() {
    std::printf("U%s\n"
                "Makes the distribution disk set of a demo product, as disk folders\n"
                "PRODUCT-1, PRODUCT-2... (each with its volume label in .label) or as\n"
                "FAT12 diskette images, and prints one line per disk.\n\n"
                "Options:\n"
                "  --product kryx|vtl  the product whose set is made\n"
                "  --format 1.44|1.2   the diskette size every disk must fit\n"
                "  --out DIR           the folder the disks are written into\n"
                "  --images            FAT12 images PRODUCT-N.img instead of folders\n"
                "  --dist DIR          the folder of the layouts (PRODUCT.layout)\n"
                "  --bin DIR           the folder of the installer and the launcher\n"
                "  --installer PATH    the installer program put on the first disk\n"
                "  --files DIR         also every file in its installed form, in DIR\n"
                "  -h, --help          this text\n\n"
                "Exit status: 0 when the set is written, 1 when it cannot be (the\n"
                "message says why), 2 for a wrong command line.\n",
                USAGE + 1);
    return 0;
}

/* A wrong command line: what is wrong, then the usage; exit code 2. */
int usage(const std::string& what) {
    std::fprintf(stderr, "mkdisks: %s\n%s", what.c_str(), USAGE);
    return 2;
}

/* The layouts and programs installed beside this mkdisks, when it is an
 * installed one (its layouts are there); else paths stays as it is. */
void installed_paths(SourcePaths& paths) {
    std::string home = tool_program_dir();
    if (home.empty())
        return;
    std::string data = tool_clean_path(home + "/" + MKDISKS_INSTALLED_DATA);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(data + "/kryx.layout", ec))
        return;
    std::string programs = tool_clean_path(home + "/" + MKDISKS_INSTALLED_PROGRAMS);
    paths = SourcePaths{data, programs, programs, programs, ""};
}

int fail(const std::string& msg) {
    std::fprintf(stderr, "mkdisks: %s\n", msg.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string product, format, out, files, bin_override;
    bool images = false;
    SourcePaths paths{MKDISKS_DIST_DIR, MKDISKS_BIN_DIR, MKDISKS_LIB_DIR, MKDISKS_DEMO_DIR, ""};
    installed_paths(paths);
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--help" || a == "-h")
            return help();
        if (a == "--product")
            ok = value(product);
        else if (a == "--format")
            ok = value(format);
        else if (a == "--out")
            ok = value(out);
        else if (a == "--images")
            images = true;
        else if (a == "--dist")
            ok = value(paths.dist);
        else if (a == "--bin")
            ok = value(bin_override);
        else if (a == "--installer")
            ok = value(paths.installer);
        else if (a == "--files")
            ok = value(files);
        else
            return usage("unknown option '" + a + "'");
        if (!ok)
            return usage("option " + a + " needs a value");
    }
    if (product.empty())
        return usage("--product is missing");
    if (product != "kryx" && product != "vtl")
        return usage("unknown product '" + product + "' (kryx or vtl)");
    const DiskFormat* fmt = nullptr;
    for (const DiskFormat& f : formats)
        if (format == f.name)
            fmt = &f;
    if (format.empty())
        return usage("--format is missing");
    if (!fmt)
        return usage("unknown format '" + format + "' (1.44 or 1.2)");
    if (out.empty() && files.empty())
        return usage("--out or --files is missing");
    if (!bin_override.empty()) {
        /* The build tree's lib/ and demo/ lie beside its bin/. */
        paths.bin = bin_override;
        paths.lib = bin_override + "/../lib";
        paths.demo = bin_override + "/../demo";
    }

    Layout layout;
    std::string err;
    if (!layout_read(paths.dist + "/" + product + ".layout", layout, err))
        return fail(err);
    const std::vector<std::string>& labels = product_labels(product);
    if (layout.product != product || layout.disks.size() != labels.size())
        return fail(paths.dist + "/" + product + ".layout: the " + product + " set has " +
                    std::to_string(labels.size()) + " disks");
    for (size_t i = 0; i < labels.size(); i++)
        if (layout.disks[i].label != labels[i])
            return fail("disk " + std::to_string(i + 1) + " must be labelled \"" + labels[i] +
                        "\", the layout says \"" + layout.disks[i].label + "\"");

    std::vector<SetDisk> set;
    if (!disk_set_build(layout, paths, set, err))
        return fail(err);
    if (!out.empty() && !disk_set_check(set, *fmt, err))
        return fail(err);
    if (!out.empty() && !disk_set_write(set, product, *fmt, out, images, err))
        return fail(err);
    if (!files.empty() && !disk_set_write_installed(set, files, err))
        return fail(err);
    if (!out.empty())
        disk_set_report(set, product);
    return 0;
}

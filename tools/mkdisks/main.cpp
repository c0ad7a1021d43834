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
 * them so). Exit code 0 when the set is written, 1 with a message otherwise.
 */
#include "disk_set.h"

#include <cstdio>
#include <cstring>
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

int usage() {
    std::fprintf(stderr, "usage: mkdisks --product kryx|vtl --format 1.44|1.2 --out DIR "
                         "[--images] [--dist DIR] [--bin DIR] [--installer PATH] "
                         "[--files DIR]\n");
    return 1;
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
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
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
            return usage();
        if (!ok)
            return usage();
    }
    if (product != "kryx" && product != "vtl")
        return usage();
    const DiskFormat* fmt = nullptr;
    for (const DiskFormat& f : formats)
        if (format == f.name)
            fmt = &f;
    if (!fmt || (out.empty() && files.empty()))
        return usage();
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

/*
 * A product's distribution set in memory: every disk with its label and
 * its files in stored form (packed where the stored name has "!"), built
 * from a layout and the places its sources come from, then checked
 * against the capacity of the diskette format and written out as disk
 * folders or FAT12 images.
 */
#pragma once

#include "layout.h"

#include <cstdint>
#include <string>
#include <vector>

struct SourcePaths {
    std::string dist;      /* the dist/ folder (layouts, dist: files) */
    std::string bin;       /* build/bin (install, vtl) */
    std::string lib;       /* build/lib (libkv2core.so) */
    std::string demo;      /* build/demo (the products' stand-in programs) */
    std::string installer; /* --installer PATH, else bin/install */
};

struct DiskFormat {
    const char* name;      /* "1.44" or "1.2" */
    const char* title;     /* "1.44 MB" */
    uint64_t capacity;     /* bytes of allocation space */
    uint32_t cluster;      /* allocation unit */
    uint32_t root_entries; /* entries of the root directory, the label's included */
};

struct SetFile {
    const LayoutFile* layout;
    std::vector<uint8_t> installed; /* the file as installed */
    std::vector<uint8_t> stored;    /* the file as it lies on the disk */
    bool exec = false;              /* a host program: executable in disk folders */
};

struct SetDisk {
    std::string label;
    std::vector<SetFile> files;
};

/* Reads every file of the layout and packs the compressed ones. */
bool disk_set_build(const Layout& layout, const SourcePaths& paths, std::vector<SetDisk>& out,
                    std::string& err);
/* Checks that every disk's files fit the format; the error names the disk. */
bool disk_set_check(const std::vector<SetDisk>& set, const DiskFormat& fmt, std::string& err);
/* Writes OUT/PRODUCT-N folders (with .label) or OUT/PRODUCT-N.img images. */
bool disk_set_write(const std::vector<SetDisk>& set, const std::string& product,
                    const DiskFormat& fmt, const std::string& out_dir, bool images,
                    std::string& err);
/* One line per disk on standard output: name, label, files, bytes. */
void disk_set_report(const std::vector<SetDisk>& set, const std::string& product);
/* Writes every file in its installed form into one folder. */
bool disk_set_write_installed(const std::vector<SetDisk>& set, const std::string& dir,
                              std::string& err);

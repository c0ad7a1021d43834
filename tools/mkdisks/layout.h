/*
 * Disk layout files (dist/PRODUCT.layout): which files go on which disk of
 * a product's distribution set, under which stored name, and where each
 * comes from. A stored name with "!" in it is a compressed file: the
 * character it replaces in the installed name becomes the stored file's
 * first byte, the packed stream follows.
 */
#pragma once

#include <string>
#include <vector>

struct LayoutFile {
    std::string stored;    /* name on the disk, e.g. KRYX.V!0 */
    std::string installed; /* name after installation, e.g. KRYX.V20 */
    std::string source;    /* installer | bin:NAME | lib:NAME | demo:NAME | gen:NAME | dist:NAME */
    bool ea = false;       /* carries the product program's extended attributes */
    bool strip = false;    /* a host binary copied without debugging sections and symbols */
    int line = 0;
    bool packed() const { return stored.find('!') != std::string::npos; }
    /* The byte the stored file starts with: the installed name's character at the "!". */
    char replaced() const { return installed[stored.find('!')]; }
};

struct LayoutDisk {
    std::string label;
    std::vector<LayoutFile> files;
};

struct Layout {
    std::string product;
    std::vector<LayoutDisk> disks;
};

/*
 * Reads a layout file. Lines: "product NAME", "disk LABEL" (the label is
 * the rest of the line), and file lines "STORED INSTALLED SOURCE [ea]
 * [strip]" that belong to the disk above them; "#" starts a comment.
 * False with "FILE:LINE: what is wrong" in err.
 */
bool layout_read(const std::string& path, Layout& out, std::string& err);

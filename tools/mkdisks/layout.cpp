/*
 * The reader of disk layout files: one statement per line, checked as it
 * is read, so that a wrong line is reported with its number before any
 * disk is written.
 */
#include "layout.h"

#include "fat/fat_image.h"

#include <fstream>
#include <sstream>
#include <strings.h>

/* True when a stored name is the installed name with one character
 * replaced by the first "!" (names compared without regard to case). */
static bool stored_matches(const std::string& stored, const std::string& installed) {
    if (stored.size() != installed.size())
        return false;
    // Without a "!" this is npos, which no index equals, so the whole name is compared.
    size_t bang = stored.find('!');
    for (size_t i = 0; i < stored.size(); i++) {
        if (i == bang)
            continue;
        char a = stored[i], b = installed[i];
        // Only a-z is folded to upper case; other bytes must match exactly.
        if ((a >= 'a' && a <= 'z' ? a - 32 : a) != (b >= 'a' && b <= 'z' ? b - 32 : b))
            return false;
    }
    // KRYX.V!0 fits KRYX.V20: the "!" is at index 6 and the installed name has "2" there, which
    // replaced() later returns. An installed name with its own "!" at that place is refused, since
    // nothing would have been replaced.
    return bang == std::string::npos || installed[bang] != '!';
}

/* Reads a layout file. */
bool layout_read(const std::string& path, Layout& out, std::string& err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": cannot be read";
        return false;
    }
    // Cleared only once the file is open, so a path that cannot be read leaves out as it was.
    // After a later error it holds the disks read up to the bad line.
    out = Layout();
    std::string text;
    int lineno = 0;
    // Returns false so that a check can report and leave in one statement; lineno is captured by
    // reference and gives the line being read.
    auto fail = [&](const std::string& what) {
        err = path + ":" + std::to_string(lineno) + ": " + what;
        return false;
    };
    while (std::getline(in, text)) {
        lineno++;
        // The cut comes before any word is read, so a "#" cannot be part of a label, a name or a
        // source.
        size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "product") {
            if (!(words >> out.product))
                return fail("product without a name");
            continue;
        }
        if (word == "disk") {
            std::string label;
            // Takes the rest of the line, because labels contain blanks: "disk SYSTEM 1" gives
            // "SYSTEM 1" after trimming. The trim at the end also drops the CR of a CR LF file.
            std::getline(words, label);
            size_t a = label.find_first_not_of(" \t");
            size_t b = label.find_last_not_of(" \t\r");
            if (a == std::string::npos)
                return fail("disk without a label");
            out.disks.push_back(LayoutDisk{label.substr(a, b - a + 1), {}});
            continue;
        }
        if (out.disks.empty())
            return fail("a file before the first disk line");
        LayoutFile f;
        f.stored = word;
        f.line = lineno;
        if (!(words >> f.installed >> f.source))
            return fail("expected STORED INSTALLED SOURCE");
        for (std::string flag; words >> flag;) {
            if (flag == "ea")
                f.ea = true;
            else if (flag == "strip")
                f.strip = true;
            else
                return fail("unknown flag \"" + flag + "\"");
        }
        uint8_t raw[11];
        // raw is scratch space; only the result of the two conversions matters here.
        if (fat::fat_name_to_raw(f.stored, raw) != 0 || fat::fat_name_to_raw(f.installed, raw) != 0)
            return fail("\"" + f.stored + "\" or \"" + f.installed + "\" is no 8.3 name");
        if (!stored_matches(f.stored, f.installed))
            return fail("stored name " + f.stored + " does not fit installed name " + f.installed);
        // Only the presence of a colon is tested, so an unknown kind before it passes this reader.
        if (f.source != "installer" && f.source.find(':') == std::string::npos)
            return fail("source \"" + f.source + "\" has no kind (bin:, lib:, demo:, gen:, dist:)");
        // The address comparison limits the test to the disk being filled: the same stored name
        // may appear again on another disk. Case is ignored, so two names differing only in case
        // count as one.
        for (const LayoutDisk& d : out.disks)
            for (const LayoutFile& o : d.files)
                if (strcasecmp(o.stored.c_str(), f.stored.c_str()) == 0 && &d == &out.disks.back())
                    return fail(f.stored + " is already on this disk");
        out.disks.back().files.push_back(f);
    }
    // Tested after the loop because the product line may stand anywhere; the error carries the
    // number of the last line.
    if (out.product.empty())
        return fail("no product line");
    return true;
}

/*
 * libFuzzer target for the disk image reader: each input replaces the
 * first bytes of a formatted 1.44 MB image that holds a folder and files
 * (the boot sector, both FATs, the root directory and the first data
 * clusters lie within the first 20,000 bytes), and the image is then
 * opened, its label and free space read, every directory listed and every
 * file read, and one file written and removed. Whatever the bytes, the
 * reader answers with return codes: no crash, no hang on a looping chain,
 * no read or write outside the image.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "host_files.h"
#include "fat/fat_image.h"

namespace {

std::string image_dir;
std::string image_path;
std::vector<unsigned char> image_template;

/* Reads a whole host file or ends the run. */
std::vector<unsigned char> fuzz_slurp(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        abort();
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

/* Writes the image file: the input's bytes, then the template's rest. */
void fuzz_put_image(const uint8_t* data, size_t size) {
    FILE* f = fopen(image_path.c_str(), "wb");
    if (f == nullptr)
        abort();
    fwrite(data, 1, size, f);
    if (size < image_template.size())
        fwrite(image_template.data() + size, 1, image_template.size() - size, f);
    fclose(f);
}

/* Lists a directory and everything below it, reading each file; bounded work. */
void fuzz_walk(fat::FatImage& img, const std::string& dir, int depth, int& budget) {
    std::vector<fat::FatEntry> entries;
    if (img.list(dir, entries) != 0 || depth > 8)
        return;
    for (const fat::FatEntry& e : entries) {
        if (--budget < 0)
            return;
        if (e.name == "." || e.name == "..")
            continue;
        std::string path = dir.empty() ? e.name : dir + "\\" + e.name;
        fat::FatEntry again;
        img.stat(path, again);
        if (e.is_dir()) {
            fuzz_walk(img, path, depth + 1, budget);
            continue;
        }
        unsigned char buf[4096];
        uint32_t got = 0;
        for (uint32_t at = 0; at < 65536; at += sizeof buf)
            if (img.read(e, at, buf, sizeof buf, &got) != 0 || got == 0)
                break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    image_dir = make_temp_dir("fatimage-fuzz");
    image_path = image_dir + "/disk.img";
    if (fat::fat_format(image_path, fat::fat_layout_144(), "FUZZ DISK", 0x12345678) != 0)
        abort();
    std::unique_ptr<fat::FatImage> img;
    if (fat::FatImage::open(image_path, img) != 0)
        abort();
    fat::FatStamp stamp = fat::fat_stamp_from_time(946684800);
    fat::FatEntry e;
    std::string big(3000, 'x');
    uint32_t done = 0;
    if (img->mkdir("SUB", stamp) != 0 || img->create("SUB\\A.TXT", 0, stamp, e) != 0 ||
        img->write(e, 0, "hello", 5, &done) != 0 || img->create("BIG.DAT", 0, stamp, e) != 0 ||
        img->write(e, 0, big.data(), static_cast<uint32_t>(big.size()), &done) != 0 ||
        img->mkdir("SUB\\DEEP", stamp) != 0)
        abort();
    img.reset();
    image_template = fuzz_slurp(image_path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000)
        return 0;
    fuzz_put_image(data, size);
    std::unique_ptr<fat::FatImage> img;
    if (fat::FatImage::open(image_path, img) != 0)
        return 0;
    img->label();
    img->free_clusters();
    int budget = 2000;
    fuzz_walk(*img, "", 0, budget);
    fat::FatEntry e;
    uint32_t done = 0;
    if (img->create("NEW.TXT", 0, fat::FatStamp{}, e) == 0) {
        img->write(e, 0, "new file", 8, &done);
        img->remove("NEW.TXT");
    }
    img.reset();
    /* Nothing may grow the image beyond its own size. */
    FILE* f = fopen(image_path.c_str(), "rb");
    if (f == nullptr)
        abort();
    fseek(f, 0, SEEK_END);
    long len = ftell(f);
    fclose(f);
    long expected = static_cast<long>(size < image_template.size() ? image_template.size() : size);
    if (len != expected) {
        fprintf(stderr, "fatimage_fuzz: the image grew from %ld to %ld bytes\n", expected, len);
        abort();
    }
    return 0;
}

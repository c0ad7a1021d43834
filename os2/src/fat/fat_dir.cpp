/*
 * Directories of a FAT image: the fixed root directory and subdirectories
 * (cluster chains of 32-byte entries), path lookup, and the operations that
 * add, change and remove entries: create, mkdir, rmdir, remove, rename.
 * Paths are normalised by name ("." dropped, ".." takes the previous
 * component off and never leaves the root) before they are looked up.
 */
#include "fat/fat_image.h"
#include "le_bytes.h"

#include <cstring>

namespace fat {

/* Splits a path into components, "." dropped and ".." resolved by name. */
static std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (cur == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!cur.empty() && cur != ".") {
                parts.push_back(cur);
            }
            cur.clear();
        } else {
            cur += path[i];
        }
    }
    return parts;
}

/* True when two 11-byte names are equal without regard to ASCII case. */
static bool raw_equal(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 11; i++) {
        uint8_t x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = (uint8_t)(x - 32);
        if (y >= 'a' && y <= 'z')
            y = (uint8_t)(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

/* True for a slot that holds a file or directory (not free, deleted,
 * a long-name part or the volume label). */
static bool slot_is_file(const uint8_t* raw) {
    return raw[0] != 0 && raw[0] != 0xE5 && raw[11] != 0x0F && !(raw[11] & FAT_ATTR_VOLUME);
}

/* Fills a FatEntry from a 32-byte directory slot. */
void FatImage::decode(const uint8_t raw[32], const FatLoc& loc, FatEntry& out) {
    out.name = fat_raw_to_name(raw);
    out.attr = raw[11];
    out.created = FatStamp{le_get16(raw + 16), le_get16(raw + 14)};
    out.accessed = le_get16(raw + 18);
    out.written = FatStamp{le_get16(raw + 24), le_get16(raw + 22)};
    out.cluster = le_get16(raw + 26);
    out.size = (raw[11] & FAT_ATTR_DIRECTORY) ? 0 : le_get32(raw + 28);
    out.loc = loc;
}

/* Byte offset in the image of a directory slot; 2 past the end of the directory. */
uint16_t FatImage::slot_offset(const FatLoc& loc, uint64_t* off) const {
    if (loc.dir_cluster == 0) {
        if (loc.index >= root_entries_)
            return ERROR_FILE_NOT_FOUND;
        *off = root_offset_ + (uint64_t)loc.index * 32;
        return NO_ERROR;
    }
    uint64_t byte = (uint64_t)loc.index * 32;
    uint32_t c = loc.dir_cluster;
    for (uint64_t skip = byte / cluster_bytes_, n = 0; n < skip; n++) {
        if (c < 2 || c >= cluster_count_ + 2)
            return ERROR_SECTOR_NOT_FOUND;
        uint32_t next = fat_get(c);
        if (is_eoc(next) || next == 0)
            return ERROR_FILE_NOT_FOUND;
        c = next;
    }
    if (c < 2 || c >= cluster_count_ + 2)
        return ERROR_SECTOR_NOT_FOUND;
    *off = cluster_offset(c) + byte % cluster_bytes_;
    return NO_ERROR;
}

/* Reads every slot of a directory. */
uint16_t FatImage::read_dir(uint32_t dir_cluster, std::vector<uint8_t>& bytes) const {
    if (dir_cluster == 0) {
        bytes.resize((size_t)root_entries_ * 32);
        return pread_all(root_offset_, bytes.data(), bytes.size());
    }
    std::vector<uint32_t> clusters;
    uint16_t rc = chain(dir_cluster, clusters);
    if (rc != NO_ERROR)
        return rc;
    bytes.resize(clusters.size() * (size_t)cluster_bytes_);
    for (size_t i = 0; i < clusters.size(); i++) {
        rc = pread_all(cluster_offset(clusters[i]), bytes.data() + i * cluster_bytes_,
                       cluster_bytes_);
        if (rc != NO_ERROR)
            return rc;
    }
    return NO_ERROR;
}

/* Reads one 32-byte slot. */
uint16_t FatImage::read_raw(const FatLoc& loc, uint8_t raw[32]) const {
    uint64_t off;
    uint16_t rc = slot_offset(loc, &off);
    return rc != NO_ERROR ? rc : pread_all(off, raw, 32);
}

/* Writes one 32-byte slot. */
uint16_t FatImage::write_raw(const FatLoc& loc, const uint8_t raw[32]) {
    uint64_t off;
    uint16_t rc = slot_offset(loc, &off);
    return rc != NO_ERROR ? rc : pwrite_all(off, raw, 32);
}

/* Number of slots a directory has now. */
uint16_t FatImage::dir_slots(uint32_t dir_cluster, uint32_t* count) const {
    if (dir_cluster == 0) {
        *count = root_entries_;
        return NO_ERROR;
    }
    std::vector<uint32_t> clusters;
    uint16_t rc = chain(dir_cluster, clusters);
    *count = (uint32_t)(clusters.size() * (cluster_bytes_ / 32));
    return rc;
}

/* Looks a name up in one directory. 0 or 2. */
uint16_t FatImage::find_in(uint32_t dir_cluster, const uint8_t name[11], FatEntry& out) const {
    std::vector<uint8_t> bytes;
    uint16_t rc = read_dir(dir_cluster, bytes);
    if (rc != NO_ERROR)
        return rc;
    for (size_t i = 0; i * 32 < bytes.size(); i++) {
        const uint8_t* raw = bytes.data() + i * 32;
        if (raw[0] == 0)
            break;
        if (slot_is_file(raw) && raw_equal(raw, name)) {
            decode(raw, FatLoc{dir_cluster, (uint32_t)i}, out);
            return NO_ERROR;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

/* Walks the first `count` components to a directory's first cluster. 0, 3, 123, 206. */
uint16_t FatImage::resolve(const std::vector<std::string>& parts, size_t count,
                           uint32_t* dir_cluster) const {
    uint32_t dir = 0;
    for (size_t i = 0; i < count; i++) {
        uint8_t name[11];
        uint16_t rc = fat_name_to_raw(parts[i], name);
        if (rc != NO_ERROR)
            return rc;
        FatEntry e;
        rc = find_in(dir, name, e);
        if (rc == ERROR_FILE_NOT_FOUND || (rc == NO_ERROR && !e.is_dir()))
            return ERROR_PATH_NOT_FOUND;
        if (rc != NO_ERROR)
            return rc;
        dir = e.cluster;
    }
    *dir_cluster = dir;
    return NO_ERROR;
}

/* The directory that holds a path's last component, and that component
 * ("" for the root itself). */
uint16_t FatImage::resolve_parent(const std::string& path, uint32_t* dir_cluster, std::string* leaf,
                                  std::vector<std::string>* parts_out) const {
    std::vector<std::string> parts = split_path(path);
    if (parts_out)
        *parts_out = parts;
    if (parts.empty()) {
        *dir_cluster = 0;
        leaf->clear();
        return NO_ERROR;
    }
    *leaf = parts.back();
    return resolve(parts, parts.size() - 1, dir_cluster);
}

/* Looks up one path; the root answers a directory entry. */
uint16_t FatImage::stat(const std::string& path, FatEntry& out) const {
    uint32_t dir;
    std::string leaf;
    uint16_t rc = resolve_parent(path, &dir, &leaf);
    if (rc != NO_ERROR)
        return rc;
    if (leaf.empty()) {
        out = FatEntry();
        out.name = "";
        out.attr = FAT_ATTR_DIRECTORY;
        out.loc = FatLoc{0, UINT32_MAX};
        return NO_ERROR;
    }
    uint8_t name[11];
    if ((rc = fat_name_to_raw(leaf, name)) != 0)
        return rc;
    return find_in(dir, name, out);
}

/* The entries of a directory in stored order. */
uint16_t FatImage::list(const std::string& dir_path, std::vector<FatEntry>& out) const {
    out.clear();
    FatEntry d;
    uint16_t rc = stat(dir_path, d);
    if (rc == ERROR_FILE_NOT_FOUND || (rc == NO_ERROR && !d.is_dir()))
        return ERROR_PATH_NOT_FOUND;
    if (rc != NO_ERROR)
        return rc;
    uint32_t dir = d.loc.index == UINT32_MAX ? 0 : d.cluster;
    std::vector<uint8_t> bytes;
    if ((rc = read_dir(dir, bytes)) != 0)
        return rc;
    for (size_t i = 0; i * 32 < bytes.size(); i++) {
        const uint8_t* raw = bytes.data() + i * 32;
        if (raw[0] == 0)
            break;
        if (!slot_is_file(raw))
            continue;
        FatEntry e;
        decode(raw, FatLoc{dir, (uint32_t)i}, e);
        out.push_back(e);
    }
    return NO_ERROR;
}

/* Finds a free slot, growing a subdirectory by a cleared cluster when it
 * is full. 82 when the fixed root directory is full, 112 when no cluster is free. */
uint16_t FatImage::free_slot(uint32_t dir_cluster, FatLoc& out) {
    std::vector<uint8_t> bytes;
    uint16_t rc = read_dir(dir_cluster, bytes);
    if (rc != NO_ERROR)
        return rc;
    for (size_t i = 0; i * 32 < bytes.size(); i++) {
        uint8_t b = bytes[i * 32];
        if (b == 0 || b == 0xE5) {
            out = FatLoc{dir_cluster, (uint32_t)i};
            return NO_ERROR;
        }
    }
    if (dir_cluster == 0)
        return ERROR_CANNOT_MAKE;
    std::vector<uint32_t> clusters, added;
    if ((rc = chain(dir_cluster, clusters)) != 0)
        return rc;
    if ((rc = alloc_chain(1, clusters.back(), added)) != 0)
        return rc;
    if ((rc = zero_cluster(added[0])) != 0)
        return rc;
    if ((rc = fat_flush()) != 0)
        return rc;
    out = FatLoc{dir_cluster, (uint32_t)(bytes.size() / 32)};
    return NO_ERROR;
}

/* Writes a new slot into a directory. */
uint16_t FatImage::add_entry(uint32_t dir_cluster, const uint8_t raw[32], FatLoc& out) {
    uint16_t rc = free_slot(dir_cluster, out);
    return rc != NO_ERROR ? rc : write_raw(out, raw);
}

/* Marks a slot deleted, with the long-name parts that lead up to it. */
uint16_t FatImage::erase_entry(const FatLoc& loc) {
    uint8_t raw[32];
    uint16_t rc = read_raw(loc, raw);
    if (rc != NO_ERROR)
        return rc;
    raw[0] = 0xE5;
    if ((rc = write_raw(loc, raw)) != 0)
        return rc;
    for (uint32_t i = loc.index; i-- > 0;) {
        FatLoc prev{loc.dir_cluster, i};
        if (read_raw(prev, raw) != 0 || raw[11] != 0x0F || raw[0] == 0xE5)
            break;
        raw[0] = 0xE5;
        if ((rc = write_raw(prev, raw)) != 0)
            return rc;
    }
    return NO_ERROR;
}

/* Fills a new slot: name, attributes, both stamps, first cluster. */
static void make_slot(uint8_t raw[32], const uint8_t name[11], uint8_t attr, FatStamp stamp,
                      uint32_t cluster) {
    std::memset(raw, 0, 32);
    std::memcpy(raw, name, 11);
    raw[11] = attr;
    le_put16(raw + 14, stamp.time);
    le_put16(raw + 16, stamp.date);
    le_put16(raw + 18, stamp.date);
    le_put16(raw + 22, stamp.time);
    le_put16(raw + 24, stamp.date);
    le_put16(raw + 26, cluster);
}

/* Checks a path for a new entry: a writable image, an existing parent and a
 * valid last name. Gives the parent's cluster, the last name and its raw form. */
uint16_t FatImage::new_entry_name(const std::string& path, uint32_t* dir_cluster, std::string* leaf,
                                  uint8_t name[11]) const {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    uint16_t rc = resolve_parent(path, dir_cluster, leaf);
    if (rc != NO_ERROR)
        return rc;
    if (leaf->empty())
        return ERROR_ACCESS_DENIED;
    return fat_name_to_raw(*leaf, name);
}

/* Creates an empty file. */
uint16_t FatImage::create(const std::string& path, uint8_t attr, FatStamp stamp, FatEntry& out) {
    uint32_t dir;
    std::string leaf;
    uint8_t name[11];
    uint16_t rc = new_entry_name(path, &dir, &leaf, name);
    if (rc != NO_ERROR)
        return rc;
    if (leaf == "." || leaf == "..")
        return ERROR_ACCESS_DENIED;
    FatEntry e;
    rc = find_in(dir, name, e);
    if (rc == NO_ERROR)
        return e.is_dir() ? ERROR_ACCESS_DENIED : ERROR_FILE_EXISTS;
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    uint8_t raw[32];
    make_slot(raw, name,
              (uint8_t)((attr & (FAT_ATTR_READONLY | FAT_ATTR_HIDDEN | FAT_ATTR_SYSTEM)) |
                        FAT_ATTR_ARCHIVE),
              stamp, 0);
    FatLoc loc;
    if ((rc = add_entry(dir, raw, loc)) != 0)
        return rc;
    decode(raw, loc, out);
    return NO_ERROR;
}

/* Creates a directory with its "." and ".." entries. */
uint16_t FatImage::mkdir(const std::string& path, FatStamp stamp) {
    uint32_t dir;
    std::string leaf;
    uint8_t name[11];
    uint16_t rc = new_entry_name(path, &dir, &leaf, name);
    if (rc != NO_ERROR)
        return rc;
    FatEntry e;
    rc = find_in(dir, name, e);
    if (rc == NO_ERROR)
        return ERROR_ACCESS_DENIED;
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    std::vector<uint32_t> got;
    if ((rc = alloc_chain(1, 0, got)) != 0)
        return rc;
    uint32_t c = got[0];
    std::vector<uint8_t> block(cluster_bytes_, 0);
    uint8_t dot[11], dotdot[11];
    fat_name_to_raw(".", dot);
    fat_name_to_raw("..", dotdot);
    make_slot(block.data(), dot, FAT_ATTR_DIRECTORY, stamp, c);
    make_slot(block.data() + 32, dotdot, FAT_ATTR_DIRECTORY, stamp, dir);
    rc = pwrite_all(cluster_offset(c), block.data(), block.size());
    uint8_t raw[32];
    make_slot(raw, name, FAT_ATTR_DIRECTORY, stamp, c);
    FatLoc loc;
    if (rc == NO_ERROR)
        rc = add_entry(dir, raw, loc);
    if (rc != NO_ERROR) {
        free_chain(c);
        fat_flush();
        return rc;
    }
    return fat_flush();
}

/* True when a directory holds nothing but "." and "..". */
bool FatImage::dir_is_empty(uint32_t cluster) const {
    std::vector<uint8_t> bytes;
    if (read_dir(cluster, bytes) != 0)
        return false;
    for (size_t i = 0; i * 32 < bytes.size(); i++) {
        const uint8_t* raw = bytes.data() + i * 32;
        if (raw[0] == 0)
            break;
        if (slot_is_file(raw) && raw[0] != '.')
            return false;
    }
    return true;
}

/* Removes an empty directory. */
uint16_t FatImage::rmdir(const std::string& path) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    FatEntry e;
    uint16_t rc = stat(path, e);
    if (rc != NO_ERROR)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    if (!e.is_dir() || e.loc.index == UINT32_MAX || e.name == "." || e.name == "..")
        return ERROR_ACCESS_DENIED;
    if (!dir_is_empty(e.cluster))
        return ERROR_ACCESS_DENIED;
    if ((rc = erase_entry(e.loc)) != 0)
        return rc;
    free_chain(e.cluster);
    return fat_flush();
}

/* Deletes a file and frees its clusters. */
uint16_t FatImage::remove(const std::string& path) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    FatEntry e;
    uint16_t rc = stat(path, e);
    if (rc != NO_ERROR)
        return rc;
    if (e.is_dir() || (e.attr & FAT_ATTR_READONLY))
        return ERROR_ACCESS_DENIED;
    if ((rc = erase_entry(e.loc)) != 0)
        return rc;
    free_chain(e.cluster);
    return fat_flush();
}

/* Renames or moves a file or directory within the image. */
uint16_t FatImage::rename(const std::string& from, const std::string& to) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    FatEntry src;
    uint16_t rc = stat(from, src);
    if (rc != NO_ERROR)
        return rc;
    if (src.loc.index == UINT32_MAX || src.name == "." || src.name == "..")
        return ERROR_ACCESS_DENIED;
    uint32_t dir;
    std::string leaf;
    std::vector<std::string> from_parts, to_parts;
    resolve_parent(from, &dir, &leaf, &from_parts);
    if ((rc = resolve_parent(to, &dir, &leaf, &to_parts)) != 0)
        return rc;
    if (leaf.empty())
        return ERROR_ACCESS_DENIED;
    uint8_t name[11];
    if ((rc = fat_name_to_raw(leaf, name)) != 0)
        return rc;
    /* A directory cannot move into itself or below itself. */
    if (src.is_dir() && to_parts.size() > from_parts.size()) {
        bool inside = true;
        for (size_t i = 0; i < from_parts.size() && inside; i++) {
            uint8_t a[11], b[11];
            inside = fat_name_to_raw(from_parts[i], a) == 0 &&
                     fat_name_to_raw(to_parts[i], b) == 0 && raw_equal(a, b);
        }
        if (inside)
            return ERROR_ACCESS_DENIED;
    }
    FatEntry existing;
    rc = find_in(dir, name, existing);
    bool same = rc == NO_ERROR && existing.loc.dir_cluster == src.loc.dir_cluster &&
                existing.loc.index == src.loc.index;
    if (rc == NO_ERROR && !same)
        return ERROR_ACCESS_DENIED;
    if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND)
        return rc;
    uint8_t raw[32];
    if ((rc = read_raw(src.loc, raw)) != 0)
        return rc;
    std::memcpy(raw, name, 11);
    if (dir == src.loc.dir_cluster)
        return write_raw(src.loc, raw);
    FatLoc loc;
    if ((rc = add_entry(dir, raw, loc)) != 0)
        return rc;
    if ((rc = erase_entry(src.loc)) != 0)
        return rc;
    if (src.is_dir()) {
        uint8_t up[32];
        FatLoc dotdot{src.cluster, 1};
        if (read_raw(dotdot, up) == 0 && up[0] == '.' && up[1] == '.') {
            le_put16(up + 26, dir);
            if ((rc = write_raw(dotdot, up)) != 0)
                return rc;
        }
    }
    return NO_ERROR;
}

/* Stores the entry's attributes and stamps. */
uint16_t FatImage::update(const FatEntry& file) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    if (file.loc.index == UINT32_MAX)
        return ERROR_ACCESS_DENIED;
    uint8_t raw[32];
    uint16_t rc = read_raw(file.loc, raw);
    if (rc != NO_ERROR)
        return rc;
    raw[11] = (uint8_t)((raw[11] & (FAT_ATTR_DIRECTORY | FAT_ATTR_VOLUME)) |
                        (file.attr & (FAT_ATTR_READONLY | FAT_ATTR_HIDDEN | FAT_ATTR_SYSTEM |
                                      FAT_ATTR_ARCHIVE)));
    le_put16(raw + 14, file.created.time);
    le_put16(raw + 16, file.created.date);
    le_put16(raw + 18, file.accessed);
    le_put16(raw + 22, file.written.time);
    le_put16(raw + 24, file.written.date);
    return write_raw(file.loc, raw);
}

/* Stores the entry's first cluster and size, and sets its archive bit. */
uint16_t FatImage::store_alloc(const FatEntry& file) {
    uint8_t raw[32];
    uint16_t rc = read_raw(file.loc, raw);
    if (rc != NO_ERROR)
        return rc;
    raw[11] |= FAT_ATTR_ARCHIVE;
    le_put16(raw + 26, file.cluster);
    le_put32(raw + 28, file.size);
    return write_raw(file.loc, raw);
}

/* Reads the entry again from the image. */
uint16_t FatImage::refresh(FatEntry& file) const {
    if (file.loc.index == UINT32_MAX)
        return NO_ERROR;
    uint8_t raw[32];
    uint16_t rc = read_raw(file.loc, raw);
    if (rc != NO_ERROR)
        return rc;
    if (!slot_is_file(raw))
        return ERROR_INVALID_HANDLE;
    decode(raw, file.loc, file);
    return NO_ERROR;
}

} // namespace fat

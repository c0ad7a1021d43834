/*
 * A FAT12/FAT16 image as a volume of the file system calls: the Volume and
 * VolFile operations mapped onto one FatImage that every open file of the
 * volume shares. FAT dates and times are local times; they are turned into
 * host times and back here. Writing to a file stamps its last-write time,
 * as the host does for a folder's files. FAT keeps no extended attributes:
 * a file's list is empty and setting one answers 282.
 *
 * The FAT of an image lives in memory, so two FatImage objects on one file
 * would each write their own idea of it: every volume opened on the same
 * host file while another is alive shares that one's FatImage.
 */
#include "fat/fat_image.h"
#include "fs/volume.h"

#include <ctime>
#include <cstring>
#include <cstdlib>
#include <map>
#include <tuple>
#include <mutex>
#include <sys/stat.h>

namespace os2 {

namespace {

/* Host time of a FAT stamp, and the stamp of a host time. */
int64_t to_host(fat::FatStamp s) {
    return fat::fat_stamp_to_time(s);
}
fat::FatStamp to_fat(int64_t t) {
    return fat::fat_stamp_from_time(t);
}

/* The volume entry of a FAT entry. */
VolEntry to_vol(const fat::FatEntry& e) {
    VolEntry v;
    v.name = e.name;
    v.attr = (uint8_t)(e.attr & 0x37);
    v.size = e.size;
    v.created = to_host(e.created);
    v.accessed = to_host(fat::FatStamp{e.accessed, 0});
    v.written = to_host(e.written);
    return v;
}

class FatVolFile : public VolFile {
  public:
    FatVolFile(std::shared_ptr<fat::FatImage> img, const fat::FatEntry& e, bool write)
        : img_(std::move(img)), entry_(e), write_(write) {}

    /* Reads up to len bytes at off. */
    uint16_t read(uint64_t off, void* buf, uint32_t len, uint32_t* got) override {
        *got = 0;
        if (off >= UINT32_MAX)
            return NO_ERROR;
        return img_->read(entry_, (uint32_t)off, buf, len, got);
    }

    /* Writes len bytes at off and stamps the last-write time. */
    uint16_t write(uint64_t off, const void* buf, uint32_t len, uint32_t* done) override {
        *done = 0;
        if (!write_)
            return ERROR_ACCESS_DENIED;
        if (off >= UINT32_MAX)
            return ERROR_DISK_FULL;
        uint16_t rc = img_->write(entry_, (uint32_t)off, buf, len, done);
        if (rc == NO_ERROR && *done > 0) {
            entry_.written = to_fat((int64_t)time(nullptr));
            rc = img_->update(entry_);
        }
        return rc;
    }

    /* Sets the size. */
    uint16_t truncate(uint64_t size) override {
        if (!write_)
            return ERROR_ACCESS_DENIED;
        if (size > UINT32_MAX)
            return ERROR_DISK_FULL;
        return img_->truncate(entry_, (uint32_t)size);
    }

    /* The current size. */
    uint64_t size() override {
        img_->refresh(entry_);
        return entry_.size;
    }

    /* The file's entry as it is now. */
    uint16_t stat(VolEntry& out) override {
        uint16_t rc = img_->refresh(entry_);
        if (rc == NO_ERROR)
            out = to_vol(entry_);
        return rc;
    }

  private:
    std::shared_ptr<fat::FatImage> img_;
    fat::FatEntry entry_;
    bool write_;
};

/* True for a stored name an OS/2 program may be handed: an image may hold
 * any bytes ("..\\..\\CO", "A/B.TXT", "STAR*.TXT", control bytes), and a
 * name a program could not open again, or that leads elsewhere when
 * joined to a path, is left out as the host folders leave such names out. */
bool os2_name_ok(const std::string& name) {
    if (name.empty() || name[0] == '.') {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || std::strchr("\"*/:<>?\\|", c) != nullptr) {
            return false;
        }
    }
    return true;
}

class FatVolume : public Volume {
  public:
    FatVolume(std::shared_ptr<fat::FatImage> img, std::string host_path, std::string real_path,
              ino_t ino, dev_t dev)
        : img_(std::move(img)), host_path_(std::move(host_path)), real_path_(std::move(real_path)),
          ino_(ino), dev_(dev) {}

    /* The entries of a directory without "." and "..". */
    uint16_t list(const std::string& dir, std::vector<VolEntry>& out) override {
        out.clear();
        std::vector<fat::FatEntry> entries;
        uint16_t rc = img_->list(dir, entries);
        if (rc != NO_ERROR)
            return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
        for (const fat::FatEntry& e : entries)
            if (os2_name_ok(e.name))
                out.push_back(to_vol(e));
        return NO_ERROR;
    }

    /* One entry; the root answers a directory named "". */
    uint16_t stat(const std::string& path, VolEntry& out) override {
        fat::FatEntry e;
        uint16_t rc = img_->stat(path, e);
        if (rc == NO_ERROR)
            out = to_vol(e);
        return rc;
    }

    /* Opens an existing file. */
    uint16_t open(const std::string& path, bool write, std::unique_ptr<VolFile>& out) override {
        fat::FatEntry e;
        uint16_t rc = img_->stat(path, e);
        if (rc != NO_ERROR)
            return rc;
        if (e.is_dir())
            return ERROR_ACCESS_DENIED;
        if (write && img_->write_protected())
            return ERROR_WRITE_PROTECT;
        if (write && (e.attr & fat::FAT_ATTR_READONLY))
            return ERROR_ACCESS_DENIED;
        out = std::make_unique<FatVolFile>(img_, e, write);
        return NO_ERROR;
    }

    /* Creates a new empty file, opened for reading and writing. */
    uint16_t create(const std::string& path, uint8_t attr, std::unique_ptr<VolFile>& out) override {
        fat::FatEntry e;
        uint16_t rc = img_->create(path, attr, to_fat((int64_t)time(nullptr)), e);
        if (rc != NO_ERROR)
            return rc;
        out = std::make_unique<FatVolFile>(img_, e, true);
        return NO_ERROR;
    }

    uint16_t mkdir(const std::string& path) override {
        return img_->mkdir(path, to_fat((int64_t)time(nullptr)));
    }

    /* Removes an empty directory; a missing leaf answers 2. */
    uint16_t rmdir(const std::string& path) override {
        fat::FatEntry e;
        uint16_t rc = img_->stat(path, e);
        if (rc != NO_ERROR)
            return rc;
        return img_->rmdir(path);
    }

    uint16_t remove(const std::string& path) override { return img_->remove(path); }

    uint16_t rename(const std::string& from, const std::string& to) override {
        return img_->rename(from, to);
    }

    /* Sets the three times; -1 keeps one. */
    uint16_t set_times(const std::string& path, int64_t created, int64_t accessed,
                       int64_t written) override {
        fat::FatEntry e;
        uint16_t rc = img_->stat(path, e);
        if (rc != NO_ERROR)
            return rc;
        if (img_->write_protected())
            return ERROR_WRITE_PROTECT;
        if (e.loc.index == UINT32_MAX)
            return ERROR_ACCESS_DENIED;
        if (created != -1)
            e.created = to_fat(created);
        if (accessed != -1)
            e.accessed = to_fat(accessed).date;
        if (written != -1)
            e.written = to_fat(written);
        return img_->update(e);
    }

    /* Sets the attributes; the directory bit stays as it is. */
    uint16_t set_attr(const std::string& path, uint8_t attr) override {
        fat::FatEntry e;
        uint16_t rc = img_->stat(path, e);
        if (rc != NO_ERROR)
            return rc;
        if (img_->write_protected())
            return ERROR_WRITE_PROTECT;
        if (e.loc.index == UINT32_MAX)
            return ERROR_ACCESS_DENIED;
        e.attr = attr;
        return img_->update(e);
    }

    /* FAT keeps no extended attributes: every list is empty. */
    uint16_t ea_list(const std::string& path, std::vector<VolEa>& out) override {
        out.clear();
        fat::FatEntry e;
        return img_->stat(path, e);
    }

    /* Setting one answers 282, as FAT without extended attribute support does. */
    uint16_t ea_set(const std::string& path, const VolEa&) override {
        fat::FatEntry e;
        uint16_t rc = img_->stat(path, e);
        return rc != NO_ERROR ? rc : ERROR_EAS_NOT_SUPPORTED;
    }

    /* A directory on an image is its first cluster (0 for the root). */
    std::string dir_id(const std::string& dir) override {
        fat::FatEntry e;
        if (img_->stat(dir, e) != 0 || !e.is_dir())
            return "";
        return std::to_string(e.cluster);
    }

    std::string label() override { return img_->label(); }
    uint32_t serial() override { return img_->serial(); }
    uint64_t capacity() override { return (uint64_t)img_->cluster_count() * img_->cluster_bytes(); }
    uint32_t cluster() override { return img_->cluster_bytes(); }
    uint64_t used() override {
        return (uint64_t)(img_->cluster_count() - img_->free_clusters()) * img_->cluster_bytes();
    }
    bool read_only() override { return img_->write_protected(); }

    /* True while the image file is still the one that was opened. */
    bool present() override {
        struct stat st;
        return ::stat(host_path_.c_str(), &st) == 0 && st.st_ino == ino_ && st.st_dev == dev_;
    }

    std::string host_image() const override { return real_path_; }

  private:
    std::shared_ptr<fat::FatImage> img_;
    std::string host_path_;
    std::string real_path_; /* "" when the file has more names than one */
    ino_t ino_;
    dev_t dev_;
};

/* The images open in this process, by host device, inode and whether
 * programs may change them. */
std::mutex open_images_lock;
std::map<std::tuple<dev_t, ino_t, bool>, std::weak_ptr<fat::FatImage>> open_images;

} // namespace

/* A FAT12/FAT16 image file as a volume. */
std::unique_ptr<Volume> open_image_volume(const std::string& host_path, std::string& err,
                                          bool writable) {
    struct stat st;
    if (::stat(host_path.c_str(), &st) != 0) {
        err = host_path + ": no such image";
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(open_images_lock);
    auto key = std::make_tuple(st.st_dev, st.st_ino, writable);
    std::shared_ptr<fat::FatImage> shared = open_images[key].lock();
    if (!shared) {
        std::unique_ptr<fat::FatImage> img;
        std::string why;
        if (fat::FatImage::open(host_path, img, &why, writable) != 0) {
            open_images.erase(key);
            err = why.empty() ? host_path + ": no FAT12 or FAT16 image" : why;
            return nullptr;
        }
        shared = std::shared_ptr<fat::FatImage>(std::move(img));
        open_images[key] = shared;
    }
    /* Where the image lies, so that a write elsewhere is known not to
     * reach it; a file of several names could be reached by any. */
    std::string real;
    if (st.st_nlink == 1) {
        if (char* r = realpath(host_path.c_str(), nullptr)) {
            real = r;
            std::free(r);
        }
    }
    return std::make_unique<FatVolume>(shared, host_path, real, st.st_ino, st.st_dev);
}

} // namespace os2

/*
 * The file system's state in this process: the current drive, one current
 * directory per drive, the volume in each drive (a floppy's changes with
 * its disk), the open file handles and the directory searches. Everything
 * is set up at the first call from the machine and set up anew when the
 * machine is replaced (machine_use).
 */
#pragma once

#include "fs/volume.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace os2 {

/* A path resolved against the current drive and directory. */
struct FsPath {
    int drive = 0;              /* 0 = A: */
    std::string path;           /* volume path: "DIR\NAME", "" = the root */
    std::string full;           /* "C:\DIR\NAME" as the program named it, for rules and traces */
    std::string leaf() const;   /* last name, "" for the root */
    std::string parent() const; /* volume path of the parent */
};

/*
 * Resolves an OS/2 path: drive letter, "\" or "/", relative names, "." and
 * "..", never above the root, doubled separators collapsed. With
 * wild_leaf, "*" and "?" are allowed in the last name. Answers 0, 3 (no
 * name at all), 15 (no such drive), 123 (a bad character or a name of the
 * layer's own), 206 (a name or the path too long).
 */
uint16_t fs_resolve(const char* os2_path, FsPath& out, bool wild_leaf = false);

/* A name as a trace shows it: quoted, with a null pointer as "(null)". */
std::string fs_quote(const char* s);

/* The volume in a drive now. 0; 15 no such drive; 21 no disk or the disk
 * folder is missing; 26 an image with no FAT layout. *disk is the changer
 * index (-1 for drives without a changer). */
uint16_t fs_volume(int drive, std::shared_ptr<Volume>& vol, int* disk = nullptr);

/* The current drive (0 = A:) and a drive's current directory (volume path). */
int fs_current_drive();
void fs_set_current_drive(int drive);
std::string& fs_current_dir(int drive);

/* True when the drive is configured. */
bool fs_drive_exists(int drive);

/* An open file. */
struct FsHandle {
    bool used = false;
    int std_fd = -1;             /* 0, 1, 2: the host's standard streams */
    std::shared_ptr<Volume> vol; /* before file: the file goes first */
    std::unique_ptr<VolFile> file;
    int drive = 0;
    int disk = -1;
    std::string path;    /* volume path */
    std::string full;    /* the name it was opened with */
    uint16_t access = 0; /* 0 read, 1 write, 2 both */
    uint16_t share = 0;  /* 1 deny both, 2 deny write, 3 deny read, 4 deny none */
    uint64_t pos = 0;
    /* Read buffer: bytes [buf_off, buf_off + buf_len) of the file, valid
     * while no write that may reach it happened since it was filled. Its
     * storage (16 KB, not cleared: a fill writes what is read)
     * is kept from one fill to the next. */
    std::unique_ptr<char[]> buf;
    size_t buf_len = 0;
    uint64_t buf_off = 0;
    uint64_t buf_stamp = 0;
};

/* The handle table; null for a handle that is not open. */
FsHandle* fs_handle(uint16_t hf);
/* A free handle number, or 0xFFFF when the table is full. */
uint16_t fs_new_handle();
void fs_free_handle(uint16_t hf);
uint16_t fs_set_max_handles(uint16_t n);
/* All open handles (for sharing checks). */
std::vector<FsHandle*> fs_open_handles();
/* Grows at every write that may reach a read buffer, so that buffers
 * know they may be stale. */
uint64_t& fs_write_stamp();
/* A write through handle h: its own read buffer goes, and the others' when
 * one of them may hold the same file. */
void fs_wrote_through(FsHandle& h);
/* Hands the data that writes hold back (VolFile::flush) to the host: every
 * handle's, or with `near`, that of the handles other than near that may
 * reach the same files. A failure stays with the file it belongs to, for
 * its handle's next call. */
void fs_flush_writes(const FsHandle* near = nullptr);

/* Checks that an open handle's disk is still in its drive: 0, 21 (drive
 * empty or the disk folder gone), 34 (another disk in the drive). With
 * touch, also that a floppy's disk is still there on the host (one host
 * call; other drives need none). */
uint16_t fs_handle_ready(const FsHandle& h, bool touch = true);

/* Hard-error pop-ups as DosError last set them. */
bool& fs_hard_errors();

/* Sets up the state again if the machine changed. Every call starts here. */
void fs_begin();

/* Traces the call and returns rc. */
uint16_t fs_done(const char* call, const std::string& args, uint16_t rc);

/* Date and time fields from a host time, and back (local time). */
void fs_time_to_fat(int64_t t, uint16_t* date, uint16_t* time);
int64_t fs_time_from_fat(uint16_t date, uint16_t time);

} // namespace os2

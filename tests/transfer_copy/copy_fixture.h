/*
 * The in-process fixture of the copy and transfer tests: a machine made
 * for the test (files and disks placed before the layer loads it), the
 * catalogues and scratch buffers of cb, a headless screen fed from a key
 * script, optional fault rules, and a call trace to count reads and writes.
 *
 * Each test starts the layer over on its own machine (layer_restart.h).
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "os2.h"
#include "run_util.h"

class CopyFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /* Places files and disks on the machine before it is loaded. */
    virtual void prepare(TestMachine&) {}
    /* The key script of the headless screen. */
    virtual std::string keys() { return "# no keys\n"; }
    /* OS2_FAULTS for this test ("" for none). */
    virtual std::string faults() { return ""; }
    /* machine.toml lines appended before the load. */
    virtual std::string extra_toml() { return ""; }

    /* The directory entry of an OS/2 file (DosFindFirst of a normal file). */
    static FILEFINDBUF entry_of(const std::string& os2_path);
    /* Bytes of a file on a fixed drive; "" when missing. */
    std::string bytes(const std::string& os2_path) const;
    /* True when the file exists on the host. */
    bool exists(const std::string& os2_path) const;
    /* Sets a host file's modification time (seconds since 1970, UTC). */
    static void set_mtime(const std::string& host_path, long seconds);
    /* Host extended attribute user.os2.ea.NAME of a file ("" when missing). */
    static std::string host_ea(const std::string& host_path, const std::string& name);
    static void set_host_ea(const std::string& host_path, const std::string& name,
                            const std::string& value);
    /* Number of lines of the call trace that begin with prefix. */
    int trace_count(const std::string& prefix) const;
    /* All rows of the current screen. */
    static std::string screen_text();
    /* Everything the headless screen showed at its key waits. */
    static std::string transcript();

    std::unique_ptr<TestMachine> machine_;
    std::string trace_path_;
};

/* The words of a transcript without the box sides, one blank between them (a text wrapped
 * over rows reads as one line). */
std::string flat_text(const std::string& transcript);

/* A file of n bytes whose content depends on seed (not a repeated pattern). */
std::string pattern_bytes(size_t n, unsigned seed = 1);

/* Writes content as a stored file at host_path: first byte (one character or 0xHH), then the
 * code stream (lzw pack). */
void pack_file(const std::string& host_path, const std::string& content, const std::string& first);

/* Sets the OS/2 attribute byte of a host file (hidden, system, archive). */
void set_host_attr(const std::string& host_path, unsigned char attr);

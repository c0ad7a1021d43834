/*
 * A scratch machine for the settings tests: drive C: in a fresh temporary
 * folder with the program directory C:\KRYX current, the INSINT texts
 * loaded from their source into the install state, and an empty settings
 * table as start-up leaves it. Host files of the program directory are
 * read and written directly.
 */
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "settings_bytes.h"

/* Fills cb.InsInt and cb.InsError from the catalogue sources. */
void settings_load_catalogues();

/* Releases every entry, item and array of cb.Table and clears it. */
void settings_release_table();

/* Writes machine.toml with drive C: (drives/C, 100 MB) into dir and makes drives/C/KRYX. */
void settings_make_machine(const std::string& dir);

class SettingsTest : public ::testing::Test {
  protected:
    std::string dir;  /* the machine folder */
    std::string kryx; /* host folder of C:\KRYX */

    void SetUp() override;
    void TearDown() override;

    /* Writes a host file of C:\KRYX with a fixed last-write time. */
    void put(const std::string& name, const Bytes& bytes);
    /* The bytes of a host file of C:\KRYX (empty when missing). */
    Bytes get(const std::string& name);
    bool exists(const std::string& name);
    /* The host last-write time of a file of C:\KRYX. */
    time_t mtime(const std::string& name);
};

/* The fixed last-write time put() gives (an even second, as FAT keeps it). */
extern const time_t SETTINGS_FILE_TIME;

/*
 * The texts of a catalogue source (install/messages/NAME.txt) as they are
 * in memory once the installer has loaded them: read by the build's own
 * source reader (msgc_source) and joined as the catalogue loader joins the
 * stored lines. Texts are code page 850 bytes, as in the message files.
 */
#pragma once

#include <map>
#include <string>

/* Text number -> memory form; empty map when the file cannot be read or
 * does not parse. */
std::map<int, std::string> read_catalogue_source(const std::string& name);

/*
 * Reads a catalogue source file (install/messages/NAME.txt) the way the
 * build's converter does, giving each text as it is in memory after
 * loading: stored lines joined by single spaces. Escapes become bytes;
 * other characters stay UTF-8 (enough for checking placeholders).
 */
#pragma once

#include <map>
#include <string>

/* Text number -> memory form; empty map when the file cannot be read. */
std::map<int, std::string> read_catalogue_source(const std::string& name);

/*
 * Reader of catalogue sources. Format: UTF-8 lines; a line starting with
 * "#" is a comment; "@N" on its own line starts text N, and "@N NAME"
 * also gives it the constant NAME that the code uses for N (an upper-case
 * C identifier, unique in the source); each following
 * line holding one double-quoted string is one stored line of that text
 * (stored followed by CR LF). Inside the quotes \" \\ and \xHH (a raw code
 * page 850 byte) are escapes; every other character is converted to code
 * page 850. Numbers run from 0 without gaps or repeats, and every text has
 * at least one string line (an empty text is "").
 */
#pragma once

#include <string>
#include <vector>

/* Parses a source; false with err "FILE:LINE: what is wrong". */
bool msgc_parse(const std::string& file, const std::string& text, std::vector<std::string>& texts,
                std::string& err);

/* A named text: the constant and its number. */
struct MsgcName {
    std::string Name;
    int Number;
};

/* The same, also collecting the names given to texts, in file order. */
bool msgc_parse(const std::string& file, const std::string& text, std::vector<std::string>& texts,
                std::vector<MsgcName>& names, std::string& err);

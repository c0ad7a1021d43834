/*
 * Names and labels from a drive, made safe to print: they are OS/2 bytes
 * (code page 850) that a disk image or a host folder may fill with
 * anything, so control bytes are written as \xHH and the rest as UTF-8.
 * An escape sequence in a label can then never reach the terminal.
 */
#pragma once

#include <string>

std::string shown_text(const std::string& os2_bytes);

/* Text that already is UTF-8 (host paths, decoded settings) with only its
 * control bytes written as \xHH. */
std::string shown_controls(const std::string& text);

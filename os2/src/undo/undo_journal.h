/*
 * The layer's side of an undo file ($OS2_UNDO, made by `os2vm run --undo`):
 * right before the first change of a host path in this process, the path's
 * whole state goes into the file, so that the run can be taken back. The
 * volumes call these before every change they make on the host.
 */
#pragma once

#include <string>

namespace os2 {

/*
 * Notes the state of a host path (a file with its bytes, a directory
 * without its entries, or that nothing is there) before this process first
 * changes it, and of the directory that holds it, whose entries and times
 * the change may move. Nothing happens without $OS2_UNDO, or for a path
 * already noted. A note that cannot be written ends the program: a change
 * the file does not know of could not be taken back.
 */
void undo_before_change(const std::string& host_path);

/* The same for a directory and everything below it (a directory about to move). */
void undo_before_tree_change(const std::string& host_path);

/* Notes both ends of a rename: what moves (a directory with all below it) and its new name. */
void undo_before_move(const std::string& from, const std::string& to);

} // namespace os2

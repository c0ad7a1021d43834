/*
 * The system message files of a machine: OSO001.MSG gives, for every
 * return code the layer can answer, a message "SYSnnnn: text"; the help
 * file OSO001H.MSG gives, under the same numbers, what the code means and
 * what the user can do. Both are in the layer's message-file format
 * (msgfile.h), indexed by the return code.
 */
#pragma once

#include <string>

/* Writes OSO001.MSG and OSO001H.MSG into the host folder host_dir (which
 * must exist), each through a temporary file and a rename. */
bool write_system_message_files(const std::string& host_dir, std::string& err);

/* The return codes the files give texts for, ascending. */
const unsigned* sysmsg_codes(size_t* count);

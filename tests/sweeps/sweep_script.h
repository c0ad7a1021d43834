/*
 * What the sweeps learn from a clean run: its key script split into keys
 * (each with the disk changes that go before it) and its call trace, one
 * entry per OS/2 call with the file it works on and the number of keys
 * read before it. A fault at a call is then answered by keys spliced in
 * right where the run will be waiting for them.
 */
#pragma once

#include <string>
#include <vector>

/* One key read by the program, with the tokens put before it (disk changes). */
struct ScriptKey {
    std::string before;
    std::string key;
};

/* The keys of a key script in order, its sync points (<expect>) left out; throws on a token
 * it cannot read. */
std::vector<ScriptKey> split_key_script(const std::string& text);

/* The first count keys of a script followed by the given tokens, as a key script. */
std::string splice_keys(const std::vector<ScriptKey>& keys, size_t count,
                        const std::string& tokens);
/* The whole script with tokens put in after the first count keys. */
std::string insert_keys(const std::vector<ScriptKey>& keys, size_t count,
                        const std::string& tokens);

/*
 * The script with tokens put in after its first count keys and (three) spare
 * Enters before its last key: the completion screen takes them, so a run
 * whose screens come one or two short (an answered box took a key, or a
 * second run skips what the first already did) still ends there.
 */
std::string answer_script(const std::vector<ScriptKey>& keys, size_t count,
                          const std::string& tokens, int spare_enters = 3);

/* One OS/2 call of a trace. */
struct TracedCall {
    std::string name;
    int nth = 0;          /* 1 for the first call of this name, and so on */
    size_t keys_read = 0; /* keyboard reads done before the call */
    std::string file;     /* the quoted name, or for a handle the name it was opened with */
    std::string to;       /* DosMove: the new name */
};

/*
 * The calls of an OS2_TRACE file's text in order, for a run started in
 * start_dir: names given relative to the current drive or directory are
 * made full paths, and a search handle's calls name the search's pattern.
 */
std::vector<TracedCall> parse_trace(const std::string& text, const std::string& start_dir = "A:\\");

/* The name of a file without its drive and directories, in capitals. */
std::string base_name(const std::string& os2_path);

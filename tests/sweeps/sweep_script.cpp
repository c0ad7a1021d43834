/*
 * Key scripts split into keys and spliced; OS2_TRACE lines read back into
 * calls.
 */
#include "sweep_script.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

// Turns a key script into single keys and a trace into calls, so that a call's keys_read can serve
// as a position in the key list. splice_keys writes the script up to such a position and adds the
// answer, insert_keys appends the remaining keys to that, and answer_script builds on insert_keys.
// parse_trace carries a table of open handles from line to line, so calls made on a handle get the
// file name too.
std::vector<ScriptKey> split_key_script(const std::string& text) {
    std::vector<ScriptKey> keys;
    std::string before;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isspace((unsigned char)c)) {
            i++;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                i++;
        } else if (c == '"' || c == '<') {
            size_t start = i++;
            char close = c == '"' ? '"' : '>';
            // A backslash inside quotes takes the next character with it, so \" does not close the
            // token. One at the very end moves i past the text, which the check below also
            // catches.
            while (i < text.size() && text[i] != close)
                i += (c == '"' && text[i] == '\\') ? 2 : 1;
            if (i >= text.size())
                throw std::runtime_error("key script: unclosed token at " + std::to_string(start));
            std::string token = text.substr(start, ++i - start);
            // Disk changes are no key reads; they wait in before and go with the next key.
            if (token.rfind("<insert", 0) == 0 || token.rfind("<eject", 0) == 0) {
                before += token + " ";
            } else if (c == '"' && token.size() > 3) {
                /* Each typed character is a key read of its own. */
                for (size_t k = 1; k + 1 < token.size(); k++) {
                    // An escape counts as one key: "a\"b" becomes the keys "a", "\"" and "b".
                    // Clearing before leaves the disk changes with the first of them.
                    size_t len = token[k] == '\\' ? 2 : 1;
                    keys.push_back({before, "\"" + token.substr(k, len) + "\""});
                    before.clear();
                    k += len - 1;
                }
            } else {
                keys.push_back({before, token});
                before.clear();
            }
        } else {
            throw std::runtime_error("key script: unknown token at " + std::to_string(i));
        }
    }
    return keys;
}

std::string splice_keys(const std::vector<ScriptKey>& keys, size_t count,
                        const std::string& tokens) {
    std::string s;
    for (size_t i = 0; i < count && i < keys.size(); i++)
        s += keys[i].before + keys[i].key + "\n";
    return s + tokens + "\n";
}

// A count at or past the end of the list puts the tokens after the last key.
std::string insert_keys(const std::vector<ScriptKey>& keys, size_t count,
                        const std::string& tokens) {
    std::string s = splice_keys(keys, count, tokens);
    for (size_t i = count; i < keys.size(); i++)
        s += keys[i].before + keys[i].key + "\n";
    return s;
}

// keys must not be empty, since its last entry is split off. Keys a, b, c with count 1 and token T
// give a T b, three Enters, then c. A count of 2 or more puts T right before the Enters.
std::string answer_script(const std::vector<ScriptKey>& keys, size_t count,
                          const std::string& tokens) {
    std::vector<ScriptKey> head(keys.begin(), keys.end() - 1);
    const ScriptKey& last = keys.back();
    return insert_keys(head, count, tokens) + "<Enter> <Enter> <Enter> " + last.before + last.key +
           "\n";
}

// Cuts after the last backslash or colon: C:\KRYX\kryx.set gives KRYX.SET, and A:x.dat gives
// X.DAT.
std::string base_name(const std::string& os2_path) {
    size_t cut = os2_path.find_last_of("\\:");
    std::string name = cut == std::string::npos ? os2_path : os2_path.substr(cut + 1);
    for (char& c : name)
        c = (char)toupper((unsigned char)c);
    return name;
}

namespace {

/* The quoted strings of a trace line, in order. */
std::vector<std::string> quoted(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while ((i = line.find('"', i)) != std::string::npos) {
        size_t end = line.find('"', i + 1);
        if (end == std::string::npos)
            break;
        out.push_back(line.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return out;
}

/* Calls whose first argument is a file handle. */
bool takes_handle(const std::string& name) {
    return name == "DosRead" || name == "DosWrite" || name == "DosClose" ||
           name == "DosChgFilePtr" || name == "DosQFileInfo" || name == "DosSetFileInfo" ||
           name == "DosEnumAttribute" || name == "DosNewSize" || name == "DosBufReset";
}

} // namespace

std::vector<TracedCall> parse_trace(const std::string& text) {
    std::vector<TracedCall> calls;
    std::map<std::string, int> counts;
    std::map<std::string, std::string> handles;
    size_t keys_read = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        TracedCall call;
        words >> call.name;
        if (call.name.empty())
            continue;
        call.nth = ++counts[call.name];
        // Taken before this line's own key is counted below, so the first KbdCharIn has keys_read
        // 0.
        call.keys_read = keys_read;
        std::vector<std::string> names = quoted(line);
        if (takes_handle(call.name)) {
            std::string handle;
            words >> handle;
            // A handle with no recorded open gives an empty name.
            call.file = handles[handle];
        } else if (!names.empty()) {
            call.file = names[0];
            if (call.name == "DosMove" && names.size() > 1)
                call.to = names[1];
        }
        size_t hf = line.find("-> hf=");
        // The marker is six characters long, so the handle's text starts at hf + 6. A later open
        // that gets the same handle replaces the name, so following calls belong to the newer
        // file.
        if (call.name == "DosOpen" && hf != std::string::npos) {
            std::istringstream rest(line.substr(hf + 6));
            std::string handle;
            rest >> handle;
            handles[handle] = call.file;
        }
        if (call.name == "KbdCharIn")
            keys_read++;
        calls.push_back(call);
    }
    return calls;
}

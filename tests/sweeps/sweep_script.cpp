/*
 * Key scripts split into keys and spliced; OS2_TRACE lines read back into
 * calls.
 */
#include "sweep_script.h"

#include "trace_lines.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

// One pass over the text. Disk tokens (<insert, <eject) are not keys: they gather in before and go
// with the next key, so cutting the script at a key keeps each disk change next to the key it
// precedes.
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
        } else if (text.compare(i, 7, "<expect") == 0) {
            /* A sync point checks the screen the keys after it meet; the sweeps' runs may
             * legitimately meet other screens (a note, directories already kept), so they go. */
            size_t quote = text.find('"', i);
            // Finds the quote that closes the expected text first and only then the '>', since the
            // text may hold a '>' itself. A quote after a backslash does not close it. A search
            // that fails at one step carries npos on to the throw below.
            size_t close = quote;
            while (close != std::string::npos &&
                   (close = text.find('"', close + 1)) != std::string::npos &&
                   text[close - 1] == '\\')
                ;
            size_t end = close == std::string::npos ? close : text.find('>', close);
            if (end == std::string::npos)
                throw std::runtime_error("key script: unclosed token at " + std::to_string(i));
            i = end + 1;
        } else if (c == '"' || c == '<') {
            size_t start = i++;
            char close = c == '"' ? '"' : '>';
            // Inside quotes a backslash takes the next character with it, so \" does not end the
            // token. That step of two can pass the end of the text, hence the >= in the check
            // below.
            while (i < text.size() && text[i] != close)
                i += (c == '"' && text[i] == '\\') ? 2 : 1;
            if (i >= text.size())
                throw std::runtime_error("key script: unclosed token at " + std::to_string(start));
            // Moves i past the closing character, so the token keeps both its delimiters and the
            // scan goes on behind it.
            std::string token = text.substr(start, ++i - start);
            if (token.rfind("<insert", 0) == 0 || token.rfind("<eject", 0) == 0) {
                before += token + " ";
            } else if (c == '"' && token.size() > 3) {
                /* Each typed character is a key read of its own. */
                for (size_t k = 1; k + 1 < token.size(); k++) {
                    // An escape stays one key: "a\"b" becomes "a", "\"" and "b". Only the first of
                    // them gets the pending disk tokens, as before is cleared after it.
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

// Keeps the first count keys, each with its disk tokens, then ends the script with tokens; the
// later keys are dropped. A count above the number of keys keeps them all.
std::string splice_keys(const std::vector<ScriptKey>& keys, size_t count,
                        const std::string& tokens) {
    std::string s;
    for (size_t i = 0; i < count && i < keys.size(); i++)
        s += keys[i].before + keys[i].key + "\n";
    return s + tokens + "\n";
}

// Like splice_keys, but the remaining keys follow the tokens: with three keys and count 1 the
// order is key 0, tokens, key 1, key 2.
std::string insert_keys(const std::vector<ScriptKey>& keys, size_t count,
                        const std::string& tokens) {
    std::string s = splice_keys(keys, count, tokens);
    for (size_t i = count; i < keys.size(); i++)
        s += keys[i].before + keys[i].key + "\n";
    return s;
}

// Holds the last key back so that the tokens and the spare Enters both come before it, even when
// count reaches the end: with five keys and count 5, the order is four keys, tokens, spares, fifth
// key. keys must not be empty.
std::string answer_script(const std::vector<ScriptKey>& keys, size_t count,
                          const std::string& tokens, int spare_enters) {
    std::vector<ScriptKey> head(keys.begin(), keys.end() - 1);
    const ScriptKey& last = keys.back();
    std::string spare;
    for (int i = 0; i < spare_enters; i++)
        spare += "<Enter> ";
    return insert_keys(head, count, tokens) + spare + last.before + last.key + "\n";
}

// Cuts after the last backslash or colon and puts the rest in capitals, so names compare without
// regard to case: "c:\dir\a.txt" gives "A.TXT".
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

/* Calls whose first argument is a directory search handle. */
bool takes_search(const std::string& name) {
    return name == "DosFindNext" || name == "DosFindClose";
}

/* The current drive and each drive's current directory as the traced calls change them. */
struct Places {
    char drive = 'A';
    std::map<char, std::string> dirs; /* drive -> "\\DIR" ("" for the root) */

    /* A name given to a call as a full path "X:\\...", with "." and ".." taken out. */
    std::string resolve(const std::string& name) const {
        // A drive letter in the name wins over the current drive. A relative name is then put
        // behind that drive's own directory, or its root when none is recorded: with C: in "\DIR",
        // "..\A.TXT" becomes "\DIR\..\A.TXT" and ends as "C:\A.TXT".
        char d = drive;
        std::string rest = name;
        if (rest.size() >= 2 && rest[1] == ':') {
            d = (char)toupper((unsigned char)rest[0]);
            rest = rest.substr(2);
        }
        if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
            auto at = dirs.find(d);
            rest = (at == dirs.end() ? "" : at->second) + "\\" + rest;
        }
        std::vector<std::string> parts;
        std::string part;
        // Runs one step past the end so that the last part is closed like the others. Empty parts
        // from doubled separators vanish, and ".." at the root stays at the root.
        for (size_t i = 0; i <= rest.size(); i++) {
            if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
                if (part == "..") {
                    if (!parts.empty())
                        parts.pop_back();
                } else if (!part.empty() && part != ".") {
                    parts.push_back(part);
                }
                part.clear();
            } else {
                part += rest[i];
            }
        }
        std::string path = std::string(1, d) + ":";
        for (const std::string& p : parts)
            path += "\\" + p;
        return parts.empty() ? path + "\\" : path;
    }
    /* Takes a call that changes the current drive or directory and succeeded. */
    void take(const TracedCall& call, const std::string& line) {
        // A failed call changes nothing, so only lines ending in a zero result count.
        if (line.size() < 4 || line.compare(line.size() - 4, 4, " = 0") != 0)
            return;
        if (call.name == "DosSelectDisk") {
            // 14 skips the 13 letters of the call's name and the character after it. Drives count
            // from 1, so 3 selects C.
            int n = atoi(line.c_str() + 14);
            if (n >= 1 && n <= 26)
                drive = (char)('A' + n - 1);
        } else if (call.name == "DosChDir" && !call.file.empty()) {
            // The path is already resolved, so it starts with a capital drive letter and a colon:
            // "C:\DIR" stores "\DIR" for C, and the bare root "C:\" stores "".
            std::string full = call.file;
            dirs[full[0]] = full.size() > 3 ? full.substr(2) : "";
        }
    }
};

} // namespace

// Reads the trace in order, carrying the current places and the open handles along, so that each
// call gets the full path it worked on even when its line shows only a handle. start_dir must be a
// full path with its drive letter.
std::vector<TracedCall> parse_trace(const std::string& text, const std::string& start_dir) {
    std::vector<TracedCall> calls;
    std::map<std::string, std::string> handles;
    std::map<std::string, std::string> searches;
    Places places;
    places.drive = (char)toupper((unsigned char)start_dir[0]);
    places.dirs[places.drive] = start_dir.size() > 3 ? start_dir.substr(2) : "";
    size_t keys_read = 0;
    for (const TraceLine& l : trace_lines(text)) {
        const std::string& line = l.text;
        std::istringstream words(line.substr(l.name.size()));
        TracedCall call;
        call.name = l.name;
        call.nth = l.nth;
        // Counts the keys read before this call; a KbdCharIn raises the number only for the calls
        // after it, so the first one carries 0.
        call.keys_read = keys_read;
        /* The names a call is given stand before its results ("->"). */
        std::vector<std::string> names = quoted(line.substr(0, line.find(" -> ")));
        if (takes_handle(call.name)) {
            std::string handle;
            words >> handle;
            // A handle that no traced open returned gives an empty file name.
            call.file = handles[handle];
        } else if (takes_search(call.name)) {
            std::string handle;
            words >> handle;
            call.file = searches[handle];
        } else if (!names.empty() && call.name != "DosScanEnv" && call.name != "DosSearchPath" &&
                   call.name != "DosLoadModule" && call.name != "DosGetModHandle" &&
                   call.name.rfind("Prf", 0) != 0) {
            call.file = places.resolve(names[0]);
            if (call.name == "DosMove" && names.size() > 1)
                call.to = places.resolve(names[1]);
        }
        // Must follow the resolving above: a relative DosChDir is meant from the old directory,
        // and take stores the path resolved from it.
        places.take(call, line);
        size_t hdir = line.find("-> hdir=");
        if (call.name == "DosFindFirst" && hdir != std::string::npos) {
            std::istringstream rest(line.substr(hdir + 8));
            std::string handle;
            rest >> handle;
            // A handle value given out again replaces the earlier entry, so later calls on it get
            // the newer name.
            searches[handle] = call.file;
        }
        size_t hf = line.find("-> hf=");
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

/* Catalogue source reader (format in msgc_source.h). */
#include "msgc_source.h"

#include "nls/codepage.h"

#include <cctype>
#include <cstdlib>

/* Formats an error for line n of file. */
static bool msgc_error(std::string& err, const std::string& file, int n, const std::string& what) {
    // The constant false lets callers return the call itself.
    err = file + ":" + std::to_string(n) + ": " + what;
    return false;
}

// Gives the value 0 to 15 of a hex digit in either case, or -1 for any other character.
static int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Decodes the quoted string of one line (already trimmed) into code page 850. */
static bool msgc_string(const std::string& s, std::string& out, std::string& what) {
    out.clear();
    // The caller has checked that s has at least two characters and a quote at each end. For ""
    // last is 1, so the loop does not run and out stays empty.
    size_t i = 1, last = s.size() - 1; /* the content is s[1 .. last) */
    while (i < last) {
        char c = s[i];
        if (c == '"') {
            what = "a '\"' inside the text must be written \\\"";
            return false;
        }
        if (c == '\\') {
            // A backslash right before the closing quote has no partner inside the content; e
            // becomes 0 and the line ends in the escape error below.
            char e = i + 1 < last ? s[i + 1] : 0;
            if (e == '"' || e == '\\') {
                out += e;
                i += 2;
                continue;
            }
            // Both digits must lie before the closing quote. \x41 gives 4 * 16 + 1 = 65 and skips
            // four characters; \x00 is refused, so no escape can put a NUL into a text.
            if (e == 'x' && i + 3 < last && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0 &&
                (s[i + 2] != '0' || s[i + 3] != '0')) {
                out += static_cast<char>(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3]));
                i += 4;
                continue;
            }
            what = "unknown escape (use \\\", \\\\ or \\xHH, HH not 00)";
            return false;
        }
        // utf8_next moves i on, so the start is kept for the message. The position counts from 1
        // at the opening quote, which makes the first character of the content byte 2.
        size_t start = i;
        char32_t u = utf8_next(s, &i);
        int b = cp_from_unicode(850, u);
        // Control characters are refused even where the code page has a value for them: a tab
        // between the quotes must be written \x09.
        if (b < 0 || u == 0xFFFD || (u < 0x20)) {
            what = "character at byte " + std::to_string(start + 1) +
                   " has no code page 850 form (write it as \\xHH)";
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}

// For callers that need no constants: the names are collected and dropped, so a bad or repeated
// name is still an error.
bool msgc_parse(const std::string& file, const std::string& text, std::vector<std::string>& texts,
                std::string& err) {
    std::vector<MsgcName> names;
    return msgc_parse(file, text, texts, names, err);
}

/* True for an upper-case C identifier: A-Z first, then A-Z, 0-9 and '_'. */
static bool msgc_is_name(const std::string& s) {
    // A name may have at most 64 characters.
    if (s.empty() || s.size() > 64 || !(s[0] >= 'A' && s[0] <= 'Z'))
        return false;
    return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
}

bool msgc_parse(const std::string& file, const std::string& text, std::vector<std::string>& texts,
                std::vector<MsgcName>& names, std::string& err) {
    texts.clear();
    names.clear();
    bool in_text = false, has_line = false;
    int line_no = 0, text_line = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        line_no++;
        bool last = end >= text.size();
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Tested before trimming, so only a "#" in the first column starts a comment; an indented
        // one is reported as an unexpected line.
        if (!line.empty() && line[0] == '#') {
            if (last)
                break;
            continue;
        }
        size_t a = line.find_first_not_of(" \t");
        size_t b = line.find_last_not_of(" \t");
        std::string t = a == std::string::npos ? "" : line.substr(a, b - a + 1);
        if (t.empty()) {
            if (last)
                break;
            continue;
        }
        if (t[0] == '@') {
            std::string num = t.substr(1), name;
            size_t blank = num.find_first_of(" \t");
            if (blank != std::string::npos) {
                // The line is already trimmed, so a blank here is always followed by something and
                // the search cannot fail.
                name = num.substr(num.find_first_not_of(" \t", blank));
                num = num.substr(0, blank);
                if (!msgc_is_name(name))
                    return msgc_error(err, file, line_no,
                                      "a text's name is an upper-case identifier (A-Z, 0-9, _)");
                for (const MsgcName& m : names)
                    if (m.Name == name)
                        return msgc_error(err, file, line_no,
                                          "name " + name + " is given to text " +
                                              std::to_string(m.Number) + " already");
            }
            // Five digits at most keep the value within 99999, which atoi can return without
            // overflow.
            if (num.empty() || num.size() > 5 ||
                num.find_first_not_of("0123456789") != std::string::npos)
                return msgc_error(err, file, line_no, "expected a number after '@'");
            int n = std::atoi(num.c_str());
            // The text before this one is complete only now. The error points at its own @ line,
            // not at the line just read.
            if (in_text && !has_line)
                return msgc_error(err, file, text_line,
                                  "text " + std::to_string(texts.size() - 1) +
                                      " has no string line (an empty text is \"\")");
            // The next number must equal the count of texts so far. After texts 0 and 1, "@1" is
            // reported as repeated and "@4" as texts 2 to 3 missing.
            if (n != static_cast<int>(texts.size()))
                return msgc_error(err, file, line_no,
                                  (n < static_cast<int>(texts.size())
                                       ? "text " + num + " is repeated or out of order"
                                       : "texts " + std::to_string(texts.size()) + " to " +
                                             std::to_string(n - 1) + " are missing"));
            // Added only after the number has passed, so Number is a valid index into texts.
            if (!name.empty())
                names.push_back({name, n});
            texts.emplace_back();
            in_text = true;
            has_line = false;
            text_line = line_no;
        } else if (t[0] == '"') {
            // The length test catches a line holding a single quote, which would otherwise count
            // as both the opening and the closing one.
            if (t.size() < 2 || t.back() != '"')
                return msgc_error(err, file, line_no, "expected a string ending with '\"'");
            if (!in_text)
                return msgc_error(err, file, line_no, "a string line before the first @N");
            std::string s, what;
            if (!msgc_string(t, s, what))
                return msgc_error(err, file, line_no, what);
            // String lines accumulate in the newest text. A "" line adds just CR LF, so an empty
            // text is stored as two bytes.
            texts.back() += s + "\r\n";
            has_line = true;
        } else {
            return msgc_error(err, file, line_no,
                              "expected @N, a quoted string, a # comment or an empty line");
        }
        if (last)
            break;
    }
    // The last text has no following @ line to trigger this check, so it is made once more here.
    if (in_text && !has_line)
        return msgc_error(err, file, text_line,
                          "text " + std::to_string(texts.size() - 1) +
                              " has no string line (an empty text is \"\")");
    if (texts.empty())
        return msgc_error(err, file, line_no, "no texts (a catalogue starts with @0)");
    return true;
}

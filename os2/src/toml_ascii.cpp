/* TOML text in ASCII for the reader (see toml_ascii.h). */
#include "toml_ascii.h"

#include "nls/codepage.h"

#include <cstdio>

namespace os2 {

namespace {

/* The character that starts at t[i] when it is past ASCII: its code point
 * and length; false for bytes that are not UTF-8 (utf8_next gives U+FFFD
 * for those, one byte on; a U+FFFD of the text takes three). */
bool utf8_char(const std::string& t, size_t i, char32_t& cp, size_t& len) {
    size_t next = i;
    cp = utf8_next(t, &next);
    len = next - i;
    return !(cp == 0xFFFD && len == 1);
}

void escape(char32_t cp, std::string& out) {
    char buf[16];
    int n = cp <= 0xFFFF ? std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp))
                         : std::snprintf(buf, sizeof buf, "\\U%08X", static_cast<unsigned>(cp));
    if (n > 0 && static_cast<size_t>(n) < sizeof buf)
        out.append(buf, static_cast<size_t>(n));
}

/* How many times c stands in a row from i on. */
size_t run_of(const std::string& t, size_t i, char c) {
    size_t n = 0;
    while (i + n < t.size() && t[i + n] == c)
        n++;
    return n;
}

const char NOT_UTF8[] = "bytes that are not UTF-8";

bool bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

/* What follows a table header's opening brackets (and the whitespace
 * around them) is a key, or the closing bracket the reader refuses itself;
 * the reader takes anything else for a key unchecked. */
bool table_key_follows(const std::string& t, size_t i) {
    size_t j = i + 1;
    auto blanks = [&] {
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t'))
            j++;
    };
    blanks();
    if (j < t.size() && t[j] == '[') {
        j++;
        blanks();
    }
    if (j >= t.size())
        return true; /* the end: the reader says so */
    char c = t[j];
    return bare_key_char(c) || c == '"' || c == '\'' || c == ']';
}

} // namespace

const char* toml_ascii(const std::string& t, std::string& out, size_t* bad_line) {
    enum { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = Plain;
    out.clear();
    out.reserve(t.size() + t.size() / 8);
    size_t line = 1;
    std::string open;       /* the brackets and braces open in a value, innermost last */
    bool line_start = true; /* nothing but whitespace on the line yet */
    for (size_t i = 0; i < t.size(); i++) {
        char c = t[i];
        bool header = in == Plain && line_start && open.empty() && c == '[';
        if (header && !table_key_follows(t, i)) {
            *bad_line = line;
            return "a table header that does not begin with a key";
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            line_start = false;
        if (static_cast<unsigned char>(c) >= 0x80) {
            char32_t cp;
            size_t len;
            if (!utf8_char(t, i, cp, len)) {
                *bad_line = line;
                return NOT_UTF8;
            }
            if (in == Plain || in == Comment)
                out += '?';
            else
                escape(cp, out);
            i += len - 1;
            continue;
        }
        if (c == '\n') {
            line++;
            line_start = true;
            out += c;
            if (in == Comment || in == Basic || in == Literal)
                in = Plain; /* a single-line string left open: the reader says so */
            continue;
        }
        switch (in) {
        case Plain:
            if (c == '#') {
                in = Comment;
                out += c;
            } else if (header) {
                out += c; /* a table header: its brackets are not a value's */
            } else if (c == '[' || c == '{') {
                open += c;
                out += c;
            } else if (c == ']' || c == '}') {
                if (c == '}' && !open.empty() && open.back() == '[') {
                    /* The reader would take it for an array's value unchecked. */
                    *bad_line = line;
                    return "a brace that closes no inline table";
                }
                if (!open.empty())
                    open.pop_back();
                out += c;
            } else if (c == '"' || c == '\'') {
                bool multi = run_of(t, i, c) >= 3;
                in = c == '"' ? (multi ? MultiBasic : Basic) : (multi ? MultiLiteral : Literal);
                out += multi ? "\"\"\"" : "\"";
                if (multi)
                    i += 2;
            } else {
                out += c;
            }
            break;
        case Comment:
            out += c;
            break;
        case Basic:
        case MultiBasic:
            if (c == '\\' && i + 1 < t.size() && !(in == Basic && t[i + 1] == '\n')) {
                /* An escape keeps its character; one past ASCII (no escape
                 * of TOML's) stays wrong as "\?". */
                out += c;
                char32_t cp;
                size_t len;
                if (static_cast<unsigned char>(t[i + 1]) < 0x80) {
                    line += t[i + 1] == '\n';
                    out += t[++i];
                } else if (utf8_char(t, i + 1, cp, len)) {
                    out += '?';
                    i += len;
                } else {
                    *bad_line = line;
                    return NOT_UTF8;
                }
            } else if (c == '"' && in == Basic) {
                out += c;
                in = Plain;
            } else if (c == '"' && run_of(t, i, '"') >= 3) {
                /* Up to two quotes of the string's own stand before the closing three. */
                size_t n = run_of(t, i, '"');
                n = n > 5 ? 5 : n;
                out.append(n, '"');
                i += n - 1;
                in = Plain;
            } else {
                out += c;
            }
            break;
        case Literal:
        case MultiLiteral:
            /* The same characters in a string in double quotes. */
            if (c == '\'' && (in == Literal || run_of(t, i, '\'') >= 3)) {
                size_t n = in == Literal ? 1 : run_of(t, i, '\'');
                n = n > 5 ? 5 : n;
                out.append(n - (in == Literal ? 1 : 3), '\'');
                out += in == Literal ? "\"" : "\"\"\"";
                i += n - 1;
                in = Plain;
            } else if (c == '\\' || c == '"') {
                out += '\\';
                out += c;
            } else {
                out += c;
            }
            break;
        }
    }
    return nullptr;
}

} // namespace os2

/*
 * Key-script reader and writer (grammar in keyscript.h). The reader keeps
 * line and column so that a bad script is reported where it goes wrong.
 */
#include "kbd/keyscript.h"

#include "nls/codepage.h"

#include <cctype>
#include <cstdio>

namespace {

/* A cursor over the script's characters with line and column. */
struct Reader {
    // Held by reference, so copying a Reader saves a place cheaply; the script has to outlive
    // every copy.
    const std::string& s;
    size_t pos = 0;
    int line = 1;
    int col = 1;

    bool at_end() const { return pos >= s.size(); }
    // Decodes from a copy of pos and leaves the cursor alone; callers test at_end() first.
    char32_t peek() const {
        size_t p = pos;
        return utf8_next(s, &p);
    }
    char32_t next() {
        char32_t u = utf8_next(s, &pos);
        if (u == '\n') {
            line++;
            col = 1;
        } else {
            col++;
        }
        return u;
    }
};

// Always returns false, so that a caller can report and give up in one statement; r may be an
// earlier copy of the cursor, which puts the error where a character or name began.
bool fail(KeyScriptError& err, const Reader& r, const char* expected) {
    err.line = r.line;
    err.column = r.col;
    err.expected = expected;
    return false;
}

void skip_blanks(Reader& r) {
    while (!r.at_end()) {
        char32_t u = r.peek();
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n') {
            r.next();
        } else if (u == '#') {
            while (!r.at_end() && r.peek() != '\n')
                r.next();
        } else {
            break;
        }
    }
}

// Stays on the line, so that the parts of an insert, eject or expect token cannot be split by a
// line break.
void skip_spaces(Reader& r) {
    while (!r.at_end() && (r.peek() == ' ' || r.peek() == '\t'))
        r.next();
}

/* Reads the character after a '\\' inside quotes. */
bool parse_escape(Reader& r, char32_t* u, KeyScriptError& err) {
    if (r.at_end() || (r.peek() != '"' && r.peek() != '\\'))
        return fail(err, r, "'\"' or '\\' after '\\'");
    *u = r.next();
    return true;
}

/*
 * Reads the characters of a quoted text up to its closing quote, its
 * opening quote already read, handing each (escapes resolved) to take with
 * the place it began; take returns false when it refuses one (err set).
 */
template <typename Take>
bool read_quoted(Reader& r, KeyScriptError& err, Take take) {
    for (;;) {
        if (r.at_end() || r.peek() == '\n')
            return fail(err, r, "a closing '\"' before the end of the line");
        // Saved before the read so that a refused character is reported at its own column, or at
        // its backslash when escaped.
        Reader here = r;
        char32_t u = r.next();
        // Tested before escapes are resolved; an escaped quote arrives as a backslash and so does
        // not end the text.
        if (u == '"')
            return true;
        if (u == '\\' && !parse_escape(r, &u, err))
            return false;
        if (!take(u, here))
            return false;
    }
}

bool parse_text(Reader& r, std::vector<KeyEvent>& out, KeyScriptError& err) {
    int line = r.line;
    r.next(); /* opening quote */
    return read_quoted(r, err, [&](char32_t u, const Reader& here) {
        int b = cp_from_unicode(850, u);
        // 0 is refused because a zero character byte marks a function key, not a typed character.
        if (b < 0 || b == 0)
            return fail(err, here, "a character of code page 850");
        KeyEvent ev;
        ev.key = kbd_char_key(static_cast<uint8_t>(b));
        ev.line = line;
        out.push_back(ev);
        return true;
    });
}

/* Reads "X:" into *drive (0 = A:). */
bool parse_drive(Reader& r, int* drive, KeyScriptError& err) {
    // isalpha is defined only for unsigned char values and EOF, so larger characters are ruled out
    // first.
    if (r.at_end() || r.peek() > 0x7F || !std::isalpha(static_cast<int>(r.peek())))
        return fail(err, r, "a drive letter such as A:");
    *drive = std::toupper(static_cast<int>(r.next())) - 'A';
    if (r.at_end() || r.peek() != ':')
        return fail(err, r, "':' after the drive letter");
    r.next();
    return true;
}

/* Reads the quoted text of <expect "TEXT">: printable characters, not empty. */
bool parse_expect_text(Reader& r, std::string* text, KeyScriptError& err) {
    if (r.at_end() || r.peek() != '"')
        return fail(err, r, "'\"' to start the text to expect");
    r.next();
    bool read = read_quoted(r, err, [&](char32_t u, const Reader& here) {
        if (u < 0x20 || u == 0x7F || u == 0xFFFD)
            return fail(err, here, "a printable character");
        utf8_append(*text, u);
        return true;
    });
    if (!read)
        return false;
    if (text->empty())
        return fail(err, r, "a text to expect, not \"\"");
    return true;
}

bool parse_angle(Reader& r, std::vector<KeyEvent>& out, KeyScriptError& err) {
    int line = r.line;
    r.next(); /* '<' */
    // Kept so that an unknown name is reported at its first letter: <F13> at the start of a line
    // gives column 2, not 5.
    Reader name_at = r;
    std::string name;
    while (!r.at_end() && r.peek() < 0x80 && std::isalnum(static_cast<int>(r.peek())))
        name += static_cast<char>(r.next());
    KeyEvent ev;
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "insert" || lower == "eject") {
        skip_spaces(r);
        if (!parse_drive(r, &ev.drive, err))
            return false;
        if (lower == "insert") {
            ev.kind = KeyEvent::Insert;
            skip_spaces(r);
            if (r.at_end() || r.peek() > 0x7F || !std::isdigit(static_cast<int>(r.peek())))
                return fail(err, r, "a disk number");
            long n = 0;
            while (!r.at_end() && r.peek() < 0x80 && std::isdigit(static_cast<int>(r.peek()))) {
                n = n * 10 + (static_cast<int>(r.next()) - '0');
                // Checked after each digit, so n never passes 99999 and cannot overflow however
                // long the number is.
                if (n > 9999)
                    return fail(err, r, "a disk number below 10000");
            }
            ev.disk = static_cast<int>(n);
        } else {
            ev.kind = KeyEvent::Eject;
        }
        skip_spaces(r);
    } else if (lower == "expect") {
        ev.kind = KeyEvent::Expect;
        skip_spaces(r);
        if (!parse_expect_text(r, &ev.text, err))
            return false;
        skip_spaces(r);
    } else if (!kbd_key_by_name(name, &ev.key)) {
        return fail(err, name_at,
                    "a key name (Enter, Esc, Tab, Bksp, Del, Ins, Home, End, PgUp, PgDn, Up, "
                    "Down, Left, Right, F1 ... F12, BackTab) or insert/eject/expect");
    }
    // Spaces before '>' were skipped only for insert, eject and expect, so <Enter > fails here.
    if (r.at_end() || r.peek() != '>')
        return fail(err, r, "'>'");
    r.next();
    ev.line = line;
    // Added only once '>' is read, so a broken token leaves no event.
    out.push_back(ev);
    return true;
}

} // namespace

// On failure the events read before the error stay in out. An empty script succeeds with none.
bool keyscript_parse(const std::string& text, std::vector<KeyEvent>& out, KeyScriptError& err) {
    Reader r{text};
    out.clear();
    // Only pos moves, so the first line still starts at column 1.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        r.pos = 3; /* a byte-order mark some editors write */
    for (;;) {
        skip_blanks(r);
        if (r.at_end())
            return true;
        char32_t u = r.peek();
        bool ok;
        if (u == '"')
            ok = parse_text(r, out, err);
        else if (u == '<')
            ok = parse_angle(r, out, err);
        else
            ok = fail(err, r, "'\"' to start a text or '<' to start a key");
        if (!ok)
            return false;
    }
}

/* True for a key that a "..." token can carry. */
static bool typed_char(const KeyEvent& ev) {
    // The reader derives the scan code from the character, so only a key with that same code fits
    // a quoted run; 0xE0 is left out because it marks grey keys.
    return ev.kind == KeyEvent::Key && ev.key.ch >= 0x20 && ev.key.ch != 0x7F &&
           ev.key.ch != 0xE0 && kbd_char_key(ev.key.ch).scan == ev.key.scan;
}

/* Appends byte c as the reader takes it back: its glyph, or, for the two
 * control bytes whose glyphs (pilcrow, section) code page 850 also has as
 * letters of its own, the control character itself. */
static void append_char(std::string& out, uint8_t c) {
    if (c == '"' || c == '\\')
        out += '\\';
    // The pilcrow of 0x14 maps back to 0xF4, so the round trip differs and the raw control
    // character is written.
    char32_t u = cp_to_unicode(850, c);
    utf8_append(out, cp_from_unicode(850, u) == c ? u : static_cast<char32_t>(c));
}

std::string keyscript_token(const KeyEvent& ev) {
    // Fits the longest formatted token even with a ten-digit disk number; expect texts have no
    // limit and use a string.
    char buf[48];
    switch (ev.kind) {
    case KeyEvent::Insert:
        std::snprintf(buf, sizeof buf, "<insert %c: %d>", 'A' + ev.drive, ev.disk);
        return buf;
    case KeyEvent::Eject:
        std::snprintf(buf, sizeof buf, "<eject %c:>", 'A' + ev.drive);
        return buf;
    case KeyEvent::Expect: {
        std::string out = "<expect \"";
        // Going byte by byte works for UTF-8, as the bytes of a multi-byte character are all 0x80
        // or above and cannot look like a quote or backslash.
        for (char c : ev.text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\">";
    }
    case KeyEvent::Key:
        break;
    }
    // Names come first, so that 0x0D is written as <Enter> and not as a raw carriage return inside
    // quotes.
    if (const char* name = kbd_key_name(ev.key)) {
        std::snprintf(buf, sizeof buf, "<%s>", name);
        return buf;
    }
    std::string out = "\"";
    append_char(out, ev.key.ch);
    return out + "\"";
}

std::string keyscript_format(const std::vector<KeyEvent>& events) {
    std::string out;
    size_t i = 0;
    while (i < events.size()) {
        // Keys a, b, Enter, c become three lines: "ab", <Enter> and "c". The inner loop moves i
        // past the whole run, and the lines the events were read from are not kept.
        if (typed_char(events[i])) {
            out += '"';
            while (i < events.size() && typed_char(events[i]))
                append_char(out, events[i++].key.ch);
            out += "\"\n";
        } else {
            out += keyscript_token(events[i++]) + "\n";
        }
    }
    return out;
}

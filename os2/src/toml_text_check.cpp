/* Characters the TOML reader must not be shown (see toml_text_check.h). */
#include "toml_text_check.h"

namespace os2 {

namespace {

bool past_ascii(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

/* How many times c stands in a row from i on. */
size_t run_of(const std::string& t, size_t i, char c) {
    size_t n = 0;
    while (i + n < t.size() && t[i + n] == c)
        n++;
    return n;
}

} // namespace

size_t toml_text_unsafe_line(const std::string& t) {
    enum { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = Plain;
    size_t line = 1;
    for (size_t i = 0; i < t.size(); i++) {
        char c = t[i];
        if (c == '\n') {
            line++;
            if (in == Comment || in == Basic || in == Literal) {
                in = Plain; /* a single-line string left open: the reader says so */
            }
            continue;
        }
        switch (in) {
        case Plain:
            if (c == '#') {
                in = Comment;
            } else if (c == '"' || c == '\'') {
                bool multi = run_of(t, i, c) >= 3;
                in = c == '"' ? (multi ? MultiBasic : Basic) : (multi ? MultiLiteral : Literal);
                if (multi)
                    i += 2;
            } else if (past_ascii(c)) {
                return line;
            }
            break;
        case Comment:
            break;
        case Basic:
            if (c == '\\' && i + 1 < t.size() && t[i + 1] != '\n') {
                i++;
            } else if (c == '"') {
                in = Plain;
            }
            break;
        case Literal:
            if (c == '\'')
                in = Plain;
            break;
        case MultiBasic:
            if (c == '\\') {
                /* The reader tests what follows a backslash for whitespace,
                 * and past a line-ending one every character up to the next
                 * that is not. */
                size_t j = i + 1;
                while (j < t.size() && (t[j] == ' ' || t[j] == '\t' || t[j] == '\r'))
                    j++;
                bool skipped = j > i + 1;
                if (j < t.size() && t[j] == '\n') {
                    skipped = true;
                    while (j < t.size() &&
                           (t[j] == ' ' || t[j] == '\t' || t[j] == '\r' || t[j] == '\n')) {
                        line += t[j] == '\n';
                        j++;
                    }
                }
                if (j < t.size() && past_ascii(t[j]))
                    return line;
                /* After skipped whitespace the next character is read as
                 * any other; a plain escape's character is its own. */
                i = skipped ? j - 1 : j;
            } else if (c == '"' && run_of(t, i, '"') >= 3) {
                /* Up to two quotes of the string's own may stand before the closing three. */
                size_t n = run_of(t, i, '"');
                i += (n > 5 ? 5 : n) - 1;
                in = Plain;
            }
            break;
        case MultiLiteral:
            if (c == '\'' && run_of(t, i, '\'') >= 3) {
                size_t n = run_of(t, i, '\'');
                i += (n > 5 ? 5 : n) - 1;
                in = Plain;
            }
            break;
        }
    }
    return 0;
}

} // namespace os2

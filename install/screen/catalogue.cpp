/*
 * Message catalogues: texts are retrieved one number at a time with
 * DosGetMessage (the catalogues bound into the program come first, then
 * the files on disk), their stored line breaks are joined, and the texts
 * are kept one after the other in shared blocks that live until the
 * process ends: a few segments for a catalogue, not one for each text.
 */
#include "catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "memory.h"

/* Joins the stored lines of a text in place. */
void catalogue_postprocess(char* text) {
    size_t before = strlen(text);
    size_t joined = 0;
    size_t len = before;
    for (size_t i = 0; i < len; i++) {
        if (text[i] != '\r')
            continue;
        text[i] = ' ';
        /* Close up over the LF; a CR at the very end has nothing to remove. */
        if (i + 1 < len) {
            memmove(text + i + 1, text + i + 2, len - (i + 1));
            len--;
        }
        joined++;
    }
    size_t keep = before > joined ? before - joined - 1 : 0;
    if (keep < len)
        text[keep] = '\0';
}

namespace {

/* The bytes of one block of texts; a longer text gets a block of its own size. */
const size_t TEXT_BLOCK = 16384;

/* The blocks a catalogue's texts are copied into, filled one after the other. */
struct TextBlocks {
    char* block = nullptr;
    size_t size = 0;
    size_t used = 0;
};

/* A place for a copy of text in the blocks, or null (*rc set) when no block can be had. */
char* keep_text(TextBlocks& blocks, const char* text, USHORT* rc) {
    size_t need = strlen(text) + 1;
    if (blocks.block == nullptr || blocks.size - blocks.used < need) {
        size_t size = need > TEXT_BLOCK ? need : TEXT_BLOCK;
        char* block = static_cast<char*>(allocate_quiet(rc, static_cast<unsigned>(size)));
        if (block == nullptr)
            return nullptr;
        blocks.block = block;
        blocks.size = size;
        blocks.used = 0;
    }
    char* copy = blocks.block + blocks.used;
    memcpy(copy, text, need);
    blocks.used += need;
    return copy;
}

} // namespace

/* Loads texts 0 .. count-1 of a catalogue into its table. */
USHORT load_catalogue(char** table, USHORT count, const char* file_name) {
    USHORT rc = 0;
    char* scratch = static_cast<char*>(allocate_quiet(&rc, CATALOGUE_TEXT_MAX));
    if (scratch == nullptr)
        return 1;
    TextBlocks blocks;

    for (USHORT n = 0; n < count; n++) {
        memset(scratch, 0, CATALOGUE_TEXT_MAX);
        USHORT len = 0;
        /* One byte less than the buffer, so the text always stays terminated. */
        rc = DosGetMessage(nullptr, 0, scratch, CATALOGUE_TEXT_MAX - 1, n, file_name, &len);
        if (rc != NO_ERROR) {
            release_quiet(&scratch);
            return rc;
        }
        catalogue_postprocess(scratch);
        char* copy = keep_text(blocks, scratch, &rc);
        if (copy == nullptr) {
            release_quiet(&scratch);
            return 1;
        }
        table[n] = copy;
    }

    if (release_quiet(&scratch) != NO_ERROR)
        return 1;
    return 0;
}

/* The loaded text n of a catalogue, or "". */
const char* catalogue_text(Catalogue catalogue, USHORT n) {
    const char* text = nullptr;
    switch (catalogue) {
    case CAT_INSTEXT:
        text = n < INSTEXT_COUNT + 1 ? cb.InsText[n] : nullptr;
        break;
    case CAT_INSHELP:
        text = n < INSHELP_COUNT ? cb.InsHelp[n] : nullptr;
        break;
    case CAT_INSERROR:
        text = n < INSERROR_COUNT ? cb.InsError[n] : nullptr;
        break;
    case CAT_INSINT:
        text = n < INSINT_COUNT ? cb.InsInt[n] : nullptr;
        break;
    case CAT_INSWAIT:
        text = n < 1 ? cb.InsWait[n] : nullptr;
        break;
    }
    return text != nullptr ? text : "";
}

void expand_names(char* dest, const char* src, const char* full_name, const char* short_name,
                  size_t dest_size) {
    if (dest_size == 0)
        return;
    size_t room = dest_size - 1;
    size_t out = 0;
    auto put = [&](const char* s, size_t n) {
        if (n > room - out)
            n = room - out;
        memcpy(dest + out, s, n);
        out += n;
    };
    for (const char* p = src; *p != '\0' && out < room; p++) {
        if (*p != '~') {
            put(p, 1);
            continue;
        }
        char next = p[1];
        if (next == 'f' || next == 'F') {
            put(full_name, strlen(full_name));
            p++;
        } else if (next == 't' || next == 'T') {
            put(short_name, strlen(short_name));
            p++;
        } else if (next == '\0') {
            put(p, 1);
        } else {
            put(p, 2);
            p++;
        }
    }
    dest[out] = '\0';
}

/* Formats into a fixed buffer, cutting what does not fit. */
void format_text(char* dest, size_t dest_size, const char* format, ...) {
    if (dest_size == 0)
        return;
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = vsnprintf(dest, dest_size, format, args);
#pragma GCC diagnostic pop
    va_end(args);
    if (n < 0)
        dest[0] = '\0';
}

/* The upper-case form of a code page 850 character. */
UCHAR upcase_char(UCHAR c) {
    const char* lower = insint(IN_LOWER_LETTERS);
    const char* upper = insint(IN_UPPER_LETTERS);
    size_t n = strlen(lower);
    size_t m = strlen(upper);
    if (c == 0)
        return c;
    const void* hit = memchr(lower, c, n);
    if (hit == nullptr)
        return c;
    size_t i = (size_t)(static_cast<const char*>(hit) - lower);
    return i < m ? (UCHAR)upper[i] : c;
}

/* Rewrites the line-drawing texts for code page 932. */
void catalogue_adapt_codepage(USHORT codepage) {
    if (codepage != 932)
        return;
    /* The six line-drawing texts, in catalogue order, and their code page 932 bytes. */
    static const struct {
        USHORT text;
        char byte;
    } lines[] = {{IN_LINE_HORIZONTAL, 6},    {IN_LINE_VERTICAL, 5},    {IN_CORNER_TOP_LEFT, 1},
                 {IN_CORNER_BOTTOM_LEFT, 3}, {IN_CORNER_TOP_RIGHT, 2}, {IN_CORNER_BOTTOM_RIGHT, 4}};
    for (const auto& line : lines)
        if (cb.InsInt[line.text] != nullptr && cb.InsInt[line.text][0] != '\0')
            cb.InsInt[line.text][0] = line.byte;
    if (cb.InsText[TX_RULE] != nullptr)
        for (char* p = cb.InsText[TX_RULE]; *p != '\0'; p++)
            *p = 6;
    for (USHORT n : {(USHORT)TX_MORE_ABOVE, (USHORT)TX_MORE_BELOW}) {
        char* text = cb.InsText[n];
        if (text == nullptr || text[0] == '\0')
            continue;
        memmove(text, text + 1, strlen(text));
        if (strlen(text) > 6)
            text[6] = '\0';
    }
}

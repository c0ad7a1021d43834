/*
 * Message catalogues: loading the numbered texts of a catalogue into its
 * memory table (one NUL-terminated copy per number, line breaks joined
 * into single spaces), access to the loaded texts, the product-name
 * placeholders "~f" and "~t", and upper-casing of code page 850 letters
 * through the two letter rows INSINT 2 and INSINT 3.
 */
#pragma once

#include <cstddef>

#include "os2.h"
#include "state.h"

/*
 * Rewrites the line-drawing texts for a code page before the first screen:
 * under 932 the box characters of INSINT 29..34 become the bytes 6, 5, 1,
 * 3, 2, 4, the rule INSTEXT 78 becomes bytes 6 and the markers INSTEXT 54
 * and 55 read " More ". Other code pages change nothing.
 */
void catalogue_adapt_codepage(USHORT codepage);

/* Which memory table catalogue_text reads. */
enum Catalogue : USHORT {
    CAT_INSTEXT = 0,
    CAT_INSHELP = 1,
    CAT_INSERROR = 2,
    CAT_INSINT = 3,
    CAT_INSWAIT = 4,
};

/* Size of the buffer one text is retrieved into (terminator included). */
enum { CATALOGUE_TEXT_MAX = 3000 };

/*
 * Loads texts 0 .. count-1 of the catalogue file_name (e.g. "INSTEXT.MSG")
 * into table. Returns 0; 1 after an allocation failure (not shown: the
 * caller decides what the user sees); otherwise the retrieval's code for the first text that could
 * not be had (not shown; the texts before it stay loaded).
 */
USHORT load_catalogue(char** table, USHORT count, const char* file_name);

/*
 * Joins the stored lines of a text in place: every CR LF becomes one space
 * and the last character (the space left by the final line break) is
 * dropped. A text of "a\r\nb\r\n" becomes "a b".
 */
void catalogue_postprocess(char* text);

/* The loaded copy of text n of a catalogue; "" when it is not loaded. Never modify it. */
const char* catalogue_text(Catalogue catalogue, USHORT n);

#include "catalogue_names.h"

/* Shorthands for the four main catalogues; the names of their texts are in catalogue_names.h. */
inline const char* instext(USHORT n) {
    return catalogue_text(CAT_INSTEXT, n);
}
inline const char* inshelp(USHORT n) {
    return catalogue_text(CAT_INSHELP, n);
}
inline const char* inserror(USHORT n) {
    return catalogue_text(CAT_INSERROR, n);
}
inline const char* insint(USHORT n) {
    return catalogue_text(CAT_INSINT, n);
}

/*
 * Copies src to dest replacing "~f"/"~F" by full_name and "~t"/"~T" by
 * short_name; other "~" codes pass through. The result is cut to fit
 * dest_size bytes (terminator included), never overflowing dest.
 */
void expand_names(char* dest, const char* src, const char* full_name, const char* short_name,
                  size_t dest_size = BUF_SIZE);

/*
 * printf into dest of dest_size bytes, cut (never overflowing) when the
 * result is longer. The format is a catalogue text whose placeholders the
 * caller fills in order.
 */
void format_text(char* dest, size_t dest_size, const char* format, ...);

/* The upper-case form of one code page 850 character (INSINT 2 -> INSINT 3). */
UCHAR upcase_char(UCHAR c);

/*
 * Glyphs for terminals whose locale cannot show a character (see
 * term_glyphs.h). Frames of single, double and mixed lines all become
 * the single lines the line-drawing set has.
 */
#include "vio/term_glyphs.h"

namespace {

/* A frame or block character and its line-drawing letter and ASCII form. */
struct FrameChar {
    char32_t u;
    char acs;
    char ascii;
};

const FrameChar frame_chars[] = {
    {0x2500, 'q', '-'}, {0x2550, 'q', '-'}, {0x2501, 'q', '-'}, {0x2502, 'x', '|'},
    {0x2551, 'x', '|'}, {0x2503, 'x', '|'}, {0x250C, 'l', '+'}, {0x2554, 'l', '+'},
    {0x2552, 'l', '+'}, {0x2553, 'l', '+'}, {0x2510, 'k', '+'}, {0x2557, 'k', '+'},
    {0x2555, 'k', '+'}, {0x2556, 'k', '+'}, {0x2514, 'm', '+'}, {0x255A, 'm', '+'},
    {0x2558, 'm', '+'}, {0x2559, 'm', '+'}, {0x2518, 'j', '+'}, {0x255D, 'j', '+'},
    {0x255B, 'j', '+'}, {0x255C, 'j', '+'}, {0x251C, 't', '+'}, {0x2560, 't', '+'},
    {0x255E, 't', '+'}, {0x255F, 't', '+'}, {0x2524, 'u', '+'}, {0x2563, 'u', '+'},
    {0x2561, 'u', '+'}, {0x2562, 'u', '+'}, {0x252C, 'w', '+'}, {0x2566, 'w', '+'},
    {0x2564, 'w', '+'}, {0x2565, 'w', '+'}, {0x2534, 'v', '+'}, {0x2569, 'v', '+'},
    {0x2567, 'v', '+'}, {0x2568, 'v', '+'}, {0x253C, 'n', '+'}, {0x256C, 'n', '+'},
    {0x256A, 'n', '+'}, {0x256B, 'n', '+'}, {0x2588, '0', '#'}, {0x2584, '0', '#'},
    {0x2580, '0', '#'}, {0x258C, '0', '#'}, {0x2590, '0', '#'}, {0x25A0, '0', '#'},
    {0x2591, 'a', '#'}, {0x2592, 'a', '#'}, {0x2593, 'a', '#'},
};

/* True when acsc (pairs of VT100 letter and terminal character) has letter c. */
bool acsc_has(const std::string& acsc, char c) {
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
        if (acsc[i] == c)
            return true;
    }
    return false;
}

} // namespace

char term_ascii(char32_t u) {
    if (u >= 0x20 && u < 0x7F)
        return static_cast<char>(u);
    /* U+00C0 ... U+00FF: the letter without its accent. */
    static const char latin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
    if (u >= 0xC0 && u <= 0xFF)
        return latin1[u - 0xC0];
    struct {
        char32_t u;
        char c;
    } static const others[] = {
        {0xA0, ' '},   {0xA1, '!'},   {0xA6, '|'},   {0xAB, '<'},   {0xAD, '-'},   {0xB5, 'u'},
        {0xB7, '.'},   {0xBB, '>'},   {0xBF, '?'},   {0x131, 'i'},  {0x192, 'f'},  {0x393, 'G'},
        {0x398, 'O'},  {0x3A3, 'S'},  {0x3A6, 'F'},  {0x3A9, 'O'},  {0x3B1, 'a'},  {0x3B4, 'd'},
        {0x3B5, 'e'},  {0x3C0, 'p'},  {0x3C3, 's'},  {0x3C4, 't'},  {0x3C6, 'f'},  {0x2022, '*'},
        {0x2190, '<'}, {0x2191, '^'}, {0x2192, '>'}, {0x2193, 'v'}, {0x25B2, '^'}, {0x25BA, '>'},
        {0x25BC, 'v'}, {0x25C4, '<'}, {0x2219, '.'},
    };
    for (const auto& o : others) {
        if (o.u == u)
            return o.c;
    }
    for (const FrameChar& f : frame_chars) {
        if (f.u == u)
            return f.ascii;
    }
    return '?';
}

TermGlyph term_glyph(char32_t u, const std::string& acsc) {
    for (const FrameChar& f : frame_chars) {
        if (f.u == u)
            return acsc_has(acsc, f.acs) ? TermGlyph{f.acs, 0} : TermGlyph{0, f.ascii};
    }
    return TermGlyph{0, term_ascii(u)};
}

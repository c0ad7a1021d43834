/*
 * The catalogue of generated product files and the generators of their
 * contents. Each kind of file has a recognisable header and a body of the
 * mix a real one has: text (messages, help, names, word lists) and records
 * of numbers (cells, vectors, colour tables, code-like byte runs), drawn
 * from a random generator seeded with the file's name. The sizes are the
 * installed sizes; they keep every installation of a set, with the host
 * programs of a plain build beside them, well inside the free space the
 * drive screen asks for (8,500,000 bytes, 9,800,000 for a standard
 * installation of Vistrel), and leave every disk some room.
 */
#include "distgen.h"

#include <strings.h>

namespace {

// Builds each product file by finding its row in the recipe table, seeding a generator from the
// row's name, writing a header and filling the rest to the row's size. Settings files and country
// drivers are handed to their own generators. The fillers share one DistRandom and append to one
// buffer, so the number and order of draws decide the bytes: an added, dropped or reordered draw
// changes everything after it in that file. The enumerator order matters too, because
// distgen_make() uses the value as an index into its table of header texts.
enum class Kind {
    Product,
    Module,
    Messages,
    Help,
    Worksheet,
    Graph,
    Presentation,
    Symbols,
    Palette,
    Master,
    Index,
    Dictionary,
    Icon,
    Resource,
    Settings,
    Country
};

// The name is both the lookup key and the random seed, so renaming a row changes its contents. The
// size is the whole file, header included; settings rows hold 0 because their generator sets its
// own length.
struct FileRecipe {
    const char* name;
    Kind kind;
    uint32_t size;
};

const FileRecipe recipes[] = {
    {"KRYX.V20", Kind::Product, 120000},      {"VTL.V20", Kind::Product, 100000},
    {"KV2WAF.DLL", Kind::Module, 1300000},    {"KV2NOTE.DLL", Kind::Module, 300000},
    {"KV2SOLV.DLL", Kind::Module, 560000},    {"KV2VTL.DLL", Kind::Module, 850000},
    {"KV2GENT.DLL", Kind::Module, 140000},    {"KV2ERR.MSG", Kind::Messages, 150000},
    {"KRYXERR.MSG", Kind::Messages, 160000},  {"ZLKERR.MSG", Kind::Messages, 190000},
    {"KRYX.HLP", Kind::Help, 1900000},        {"KRYXTUT.HLP", Kind::Help, 620000},
    {"VTL.HLP", Kind::Help, 950000},          {"DEFAULT.QB2", Kind::Worksheet, 24000},
    {"BUDGET.QB2", Kind::Worksheet, 200000},  {"LOAN.QB2", Kind::Worksheet, 140000},
    {"INVOICE.QB2", Kind::Worksheet, 170000}, {"SALES.QB2", Kind::Worksheet, 270000},
    {"DEFAULT.GPH", Kind::Graph, 16000},      {"DEFAULT.PRS", Kind::Presentation, 48000},
    {"KRYX.DSX", Kind::Index, 6000},          {"SAMPLES.DSX", Kind::Index, 4000},
    {"VTL.DSX", Kind::Index, 7000},           {"CUSTOM.SPL", Kind::Dictionary, 36000},
    {"COUNT.ICO", Kind::Icon, 2174},          {"COUNT.RI", Kind::Resource, 5200},
    {"BLUESKY.MAS", Kind::Master, 120000},    {"CLASSIC.MAS", Kind::Master, 110000},
    {"CORPORAT.MAS", Kind::Master, 125000},   {"GRADIENT.MAS", Kind::Master, 135000},
    {"MODERN.MAS", Kind::Master, 120000},     {"SIMPLE.MAS", Kind::Master, 90000},
    {"STANDARD.PAL", Kind::Palette, 4200},    {"BRIGHT.PAL", Kind::Palette, 4200},
    {"PASTEL.PAL", Kind::Palette, 4200},      {"GREY.PAL", Kind::Palette, 4200},
    {"SLIDES.PAL", Kind::Palette, 4200},      {"ARROWS.SYM", Kind::Symbols, 170000},
    {"BUSINESS.SYM", Kind::Symbols, 215000},  {"COMPUTER.SYM", Kind::Symbols, 190000},
    {"FLAGS.SYM", Kind::Symbols, 225000},     {"MAPS.SYM", Kind::Symbols, 270000},
    {"PEOPLE.SYM", Kind::Symbols, 215000},    {"SHAPES.SYM", Kind::Symbols, 160000},
    {"TRANSPRT.SYM", Kind::Symbols, 230000},  {"BORDERS.SYM", Kind::Symbols, 215000},
    {"CHARTS.SYM", Kind::Symbols, 200000},    {"OFFICE.SYM", Kind::Symbols, 245000},
    {"SCIENCE.SYM", Kind::Symbols, 230000},   {"kryx/KRYX.SET", Kind::Settings, 0},
    {"vtl/KRYX.SET", Kind::Settings, 0},      {"KRYXVTL.SET", Kind::Settings, 0},
    {"VTL.SET", Kind::Settings, 0},
};

// Adding, removing or moving a syllable changes the words in every file that contains generated
// text.
const char* syllables[] = {"ka", "re",  "to",  "mi",  "sa", "lo",  "ve", "an",  "der", "ist", "on",
                           "el", "ur",  "pro", "gra", "fi", "le",  "ta", "ble", "co",  "lum", "ro",
                           "wi", "dow", "sum", "da",  "te", "val", "ue", "for", "mat"};

/* A header line naming the file and its kind. */
void header(std::vector<uint8_t>& out, const char* magic, const std::string& name) {
    // For GREY.PAL this gives 25 bytes: 22 characters of text, CR LF and 0x1A, the DOS end-of-text
    // mark.
    std::string h = std::string(magic) + " " + name + "\r\n\x1a";
    out.insert(out.end(), h.begin(), h.end());
}

/* Drawing records: an order code and a point that moves in small steps on
 * a grid, as the outlines of symbols and the cells of sheets do. */
void records(DistRandom& rnd, std::vector<uint8_t>& out, size_t bytes, uint32_t spread) {
    size_t end = out.size() + bytes;
    // Both coordinates start on a multiple of 16, from 0 to 1008, and every step keeps them on
    // that grid.
    uint32_t x = rnd.below(64) * 16, y = rnd.below(64) * 16;
    static const int steps[] = {0, 0, 0, 16, -16, 32, -32, 0};
    // Only whole 6-byte records are written; the up to 5 bytes left over become zeros below.
    while (out.size() + 6 <= end) {
        uint32_t order = rnd.below(8) < 6 ? 2 : 1 + rnd.below(4);
        // Adding 4096 before the remainder keeps the sum positive, so a point leaving one edge
        // returns at the other: x 0 with step -16 and spread 64 moves by -64 and lands on 4032.
        // The spread scales x only.
        x = (uint32_t)((int)x + steps[rnd.below(8)] * (int)(spread / 16) + 4096) % 4096;
        y = (uint32_t)((int)y + steps[rnd.below(8)] + 4096) % 4096;
        distgen_u16(out, order);
        distgen_u16(out, x);
        distgen_u16(out, y);
    }
    while (out.size() < end)
        out.push_back(0);
}

/* Code-like bytes: short runs taken from a small set of instruction patterns. */
void code(DistRandom& rnd, std::vector<uint8_t>& out, size_t bytes) {
    static const uint8_t ops[][4] = {{0x55, 0x8B, 0xEC, 0x83}, {0x8B, 0x46, 0x06, 0x50},
                                     {0xE8, 0x00, 0x00, 0x83}, {0xC4, 0x04, 0x5D, 0xC3},
                                     {0x89, 0x46, 0xFC, 0xEB}, {0x33, 0xC0, 0x50, 0x9A},
                                     {0xFF, 0x76, 0x08, 0x0E}, {0x74, 0x0A, 0x3B, 0xC1}};
    size_t end = out.size() + bytes;
    while (out.size() < end) {
        const uint8_t* op = ops[rnd.below(8)];
        // Takes the first 1 to 4 bytes of the pattern, and the loop stops early when the requested
        // length is reached.
        size_t n = 1 + rnd.below(4);
        for (size_t i = 0; i < n && out.size() < end; i++)
            out.push_back(op[i]);
        // The draw stands before the size test, so it is made even when the buffer is full;
        // swapping the two would shift the random sequence for the next piece.
        if (rnd.below(4) == 0 && out.size() < end)
            out.push_back((uint8_t)rnd.below(256));
    }
}

/* The body of one file of a kind, grown to `size` bytes. */
void body(Kind kind, DistRandom& rnd, std::vector<uint8_t>& out, size_t size) {
    while (out.size() < size) {
        size_t left = size - out.size();
        // A remainder below 4096 is taken whole; otherwise the piece is 1024 to 4095 bytes, which
        // is always less than what is left, so no piece runs past the size.
        size_t piece = left < 4096 ? left : 1024 + rnd.below(3072);
        switch (kind) {
        case Kind::Module:
        case Kind::Product:
            if (rnd.below(3) == 0)
                distgen_text(rnd, out, piece);
            else
                code(rnd, out, piece);
            break;
        case Kind::Messages:
        case Kind::Help:
        case Kind::Index:
        case Kind::Dictionary:
            distgen_text(rnd, out, piece);
            break;
        case Kind::Symbols:
        case Kind::Graph:
            records(rnd, out, piece, rnd.below(2) ? 16 : 64);
            break;
        // Worksheets, presentations, master sets and resources come here and mix text and records
        // in about equal numbers of pieces.
        default:
            if (rnd.below(2))
                distgen_text(rnd, out, piece);
            else
                records(rnd, out, piece, 32);
            break;
        }
    }
    // The pieces add up to the size exactly, so this cuts only when the buffer was already longer
    // on entry.
    out.resize(size);
}

/* A palette: 256 RGB entries and a name table. */
void palette(DistRandom& rnd, std::vector<uint8_t>& out, size_t size) {
    for (int i = 0; i < 256; i++) {
        // A base of at most 199 plus at most 55 gives 254, so no channel wraps, and the three
        // channels stay within 55 of each other.
        uint32_t base = rnd.below(200);
        out.push_back((uint8_t)(base + rnd.below(56)));
        out.push_back((uint8_t)(base + rnd.below(56)));
        out.push_back((uint8_t)(base + rnd.below(56)));
    }
    // The test keeps the unsigned subtraction from wrapping when the size is already reached. A
    // 4200-byte GREY.PAL has 25 header and 768 colour bytes, which leaves 3407 for text.
    distgen_text(rnd, out, size > out.size() ? size - out.size() : 0);
    out.resize(size);
}

} // namespace

// Folds the name in byte by byte with xor and multiply, as FNV-1a does but from another start
// value. Case counts here, so callers must pass one fixed spelling to get the same bytes.
DistRandom::DistRandom(const std::string& seed) : state(0x9E3779B97F4A7C15ull) {
    for (unsigned char c : seed)
        state = (state ^ c) * 0x100000001B3ull;
}

/* The next value of a 64-bit LCG, top bits. */
uint32_t DistRandom::next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat with short periods, so they are dropped; 31 bits
    // remain and the result also fits a signed int.
    return (uint32_t)(state >> 33);
}

/* Appends text lines of words until out has grown by `bytes`. */
void distgen_text(DistRandom& rnd, std::vector<uint8_t>& out, size_t bytes) {
    size_t end = out.size() + bytes, col = 0;
    while (out.size() < end) {
        std::string w;
        for (uint32_t n = 1 + rnd.below(3); n > 0; n--)
            w += syllables[rnd.below(sizeof syllables / sizeof *syllables)];
        // The joining space is not counted in this test, while the CR LF of a new line is counted
        // in col afterwards.
        if (col + w.size() > 70) {
            w = "\r\n" + w;
            col = 0;
        } else if (col > 0) {
            w = " " + w;
        }
        col += w.size();
        // The length is tested for each byte, so the last word may be cut to make the growth
        // exactly `bytes`.
        for (char c : w)
            if (out.size() < end)
                out.push_back((uint8_t)c);
    }
}

// Bits above the low 16 are dropped without notice, so a length over 65535 would be stored
// wrapped.
void distgen_u16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

// The low word goes first: 0x12345678 becomes 78 56 34 12.
void distgen_u32(std::vector<uint8_t>& out, uint32_t v) {
    distgen_u16(out, v);
    distgen_u16(out, v >> 16);
}

void distgen_str(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

/* Every name distgen_make() knows. */
const std::vector<std::string>& distgen_names() {
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // program.
    static std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const FileRecipe& s : recipes)
            n.push_back(s.name);
        for (const std::string& c : distgen_country_names())
            n.push_back(c);
        return n;
    }();
    return names;
}

/* Makes the file of that name. */
bool distgen_make(const std::string& name, std::vector<uint8_t>& out) {
    // An unknown name therefore leaves the buffer empty as well as returning false.
    out.clear();
    for (const FileRecipe& s : recipes) {
        if (strcasecmp(name.c_str(), s.name) != 0)
            continue;
        // Seeded with the table's spelling, not the caller's, so "vtl.hlp" and "VTL.HLP" give the
        // same bytes.
        DistRandom rnd(s.name);
        switch (s.kind) {
        case Kind::Settings:
            // VTL.SET and vtl/KRYX.SET both fall through to "vtl" and come out identical.
            out = distgen_settings(strcasecmp(s.name, "kryx/KRYX.SET") == 0 ? "kryx"
                                   : strcasecmp(s.name, "KRYXVTL.SET") == 0 ? "both"
                                                                            : "vtl");
            return true;
        case Kind::Palette:
            header(out, "VORLA PALETTE", s.name);
            palette(rnd, out, s.size);
            return true;
        case Kind::Icon:
            // These 16 bytes replace the text header and count towards the size. COUNT.ICO has
            // 2174 bytes, so 2158 remain: 359 records and 4 zero bytes.
            out = {'B', 'A', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C', 'I', 0x1A, 0};
            body(Kind::Graph, rnd, out, s.size);
            return true;
        default:
            break;
        }
        // One text per Kind, in enumerator order. The empty ones hold the places of Palette and
        // Icon, which returned above; a Kind inserted in the middle needs its text at the same
        // position.
        static const char* magic[] = {"VORLA PRODUCT",
                                      "MZ",
                                      "MKMSGF",
                                      "HSP",
                                      "KRYX/G",
                                      "VORLA GRAPH",
                                      "VISTREL PRES",
                                      "VISTREL SYMBOLS",
                                      "",
                                      "VISTREL MASTER",
                                      "VORLA INDEX",
                                      "VORLA DICT",
                                      "",
                                      "RI"};
        header(out, magic[(int)s.kind], s.name);
        body(s.kind, rnd, out, s.size);
        return true;
    }
    // Country drivers have no recipe row, so they are looked up only after the whole table has
    // failed to match.
    return distgen_country(name, out);
}

/*
 * Writer and reader of the message-file format (see msgfile.h). The
 * reader trusts nothing in the file: every offset is checked against the
 * size before it is used.
 */
#include "msg/msgfile.h"
#include "le_bytes.h"

#include "os2/os2def.h"

#include <cstring>

// Packs numbered texts into one message file and finds them again by number. The builder fixes all
// offsets in the table before it appends the texts in the same order. A lookup copies nothing: its
// result points into the caller's data and lasts only as long.
static const char msgfile_magic[8] = {'O', 'S', '2', 'L', 'M', 'S', 'G', '1'};

std::string msgfile_build(const std::vector<std::optional<std::string>>& texts) {
    std::string out(msgfile_magic, sizeof msgfile_magic);
    le_append32(out, static_cast<uint32_t>(texts.size()));
    le_append32(out, 0);
    // Texts begin after header and table: 3 entries give 16 + 24 = 40.
    uint32_t at = static_cast<uint32_t>(16 + texts.size() * 8);
    for (const auto& t : texts) {
        le_append32(out, t ? at : 0);
        le_append32(out, t ? static_cast<uint32_t>(t->size()) : 0);
        if (t)
            at += static_cast<uint32_t>(t->size());
    }
    for (const auto& t : texts) {
        if (t)
            out += *t;
    }
    return out;
}

int msgfile_lookup(const uint8_t* data, size_t size, unsigned n, const uint8_t** text,
                   size_t* len) {
    if (size < 16 || std::memcmp(data, msgfile_magic, sizeof msgfile_magic) != 0)
        return ERROR_MR_INV_MSGF_FORMAT;
    uint32_t count = le_get32(data + 8);
    // Dividing avoids the overflow that count * 8 could have; 40 bytes allow 3 entries.
    if (count > (size - 16) / 8)
        return ERROR_MR_INV_MSGF_FORMAT;
    if (n >= count)
        return ERROR_MR_MID_NOT_FOUND;
    uint32_t off = le_get32(data + 16 + n * 8);
    uint32_t length = le_get32(data + 16 + n * 8 + 4);
    if (off == 0)
        return ERROR_MR_MID_NOT_FOUND;
    // off is checked first so that size - off cannot wrap.
    if (off > size || length > size - off)
        return ERROR_MR_INV_MSGF_FORMAT;
    *text = data + off;
    *len = length;
    return NO_ERROR;
}

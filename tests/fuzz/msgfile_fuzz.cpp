/*
 * libFuzzer target for the message-file reader. Each input is taken as a
 * message file and every number it could hold is looked up: a text found
 * must lie wholly inside the file, and a refusal must be 317 or 319. The
 * input is also cut into texts, built into a file and read back, which
 * must give each text exactly and 317 for the numbers left out.
 */
#include "msg/msgfile.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

/* Looks up every number of the file (and a few past it) and checks each answer. */
void check_lookups(const uint8_t* data, size_t size) {
    unsigned count = 0;
    if (size >= 12)
        count =
            data[8] | (data[9] << 8) | (data[10] << 16) | (static_cast<unsigned>(data[11]) << 24);
    unsigned top = count < 2048 ? count + 4 : 2048;
    for (unsigned n = 0; n < top; n++) {
        const uint8_t* text = nullptr;
        size_t len = 0;
        int rc = msgfile_lookup(data, size, n, &text, &len);
        if (rc == 0) {
            if (text < data || len > size || text - data > static_cast<ptrdiff_t>(size - len))
                abort();
        } else if (rc != 317 && rc != 319) {
            abort();
        }
    }
    const uint8_t* text = nullptr;
    size_t len = 0;
    int rc = msgfile_lookup(data, size, 0xFFFFFFFFu, &text, &len);
    if (rc != 317 && rc != 319)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_lookups(data, size);

    /* Texts split at each 0xFF byte; an empty piece stands for a missing number. */
    std::vector<std::optional<std::string>> texts;
    std::string piece;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == 0xFF) {
            if (piece.empty())
                texts.emplace_back(std::nullopt);
            else
                texts.emplace_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    std::string file = msgfile_build(texts);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    for (unsigned n = 0; n <= texts.size(); n++) {
        const uint8_t* text = nullptr;
        size_t len = 0;
        int rc = msgfile_lookup(bytes, file.size(), n, &text, &len);
        if (n < texts.size() && texts[n]) {
            if (rc != 0 || std::string(reinterpret_cast<const char*>(text), len) != *texts[n])
                abort();
        } else if (rc != 317) {
            abort();
        }
    }
    check_lookups(bytes, file.size());
    return 0;
}

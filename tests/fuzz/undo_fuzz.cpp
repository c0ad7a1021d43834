/*
 * libFuzzer target for the undo-file reader: any bytes are read as an undo
 * file. A file that reads must give records that, written again, read back
 * the same; none may crash, hang or read past its bytes.
 */
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "undo/undo_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    /* Most inputs get the magic, so the records behind it are reached. */
    std::string bytes(os2::UNDO_MAGIC, os2::UNDO_MAGIC_SIZE);
    if (size > 0 && data[0] == '!')
        bytes.clear();
    bytes.append(reinterpret_cast<const char*>(data), size);
    std::vector<os2::UndoRecord> records;
    bool cut = false;
    std::string err;
    if (!os2::undo_decode(bytes, records, &cut, err))
        return 0;
    std::string again(os2::UNDO_MAGIC, os2::UNDO_MAGIC_SIZE);
    for (const os2::UndoRecord& r : records)
        again += os2::undo_encode(r);
    std::vector<os2::UndoRecord> back;
    bool cut2 = false;
    if (!os2::undo_decode(again, back, &cut2, err) || cut2 || back.size() != records.size())
        abort();
    for (size_t i = 0; i < back.size(); i++)
        if (os2::undo_encode(back[i]) != os2::undo_encode(records[i]))
            abort();
    return 0;
}

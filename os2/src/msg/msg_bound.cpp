/*
 * Registry of bound message files (see msg_bound.h). The list is a
 * function-local static so that registrations made by other objects'
 * static initializers find it constructed.
 */
#include "msg/msg_bound.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

struct BoundFile {
    std::string name;
    const uint8_t* data;
    size_t size;
};

std::vector<BoundFile>& bound_files() {
    static std::vector<BoundFile> files;
    return files;
}

} // namespace

void msg_bind(const char* name, const uint8_t* data, size_t size) {
    for (BoundFile& f : bound_files()) {
        if (strcasecmp(f.name.c_str(), name) == 0) {
            f.data = data;
            f.size = size;
            return;
        }
    }
    bound_files().push_back({name, data, size});
}

const uint8_t* msg_bound_find(const char* name, size_t* size) {
    for (const BoundFile& f : bound_files()) {
        if (strcasecmp(f.name.c_str(), name) == 0) {
            *size = f.size;
            return f.data;
        }
    }
    return nullptr;
}

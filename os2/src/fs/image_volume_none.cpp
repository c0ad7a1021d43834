/*
 * Stand-in for the image volume while no FAT image support is built in:
 * every image opens as "not a DOS disk".
 */
#include "fs/volume.h"

namespace os2 {

/* Refuses every image. */
std::unique_ptr<Volume> open_image_volume(const std::string& host_path, std::string& err) {
    err = host_path + ": disk images are not supported";
    return nullptr;
}

} // namespace os2

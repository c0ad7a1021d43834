/*
 * Assembles the launcher's resources: draws the pictures, writes them in
 * the picture format and puts them with the name record into a directory.
 */
#include "vtl_resources.h"

#include "res_directory.h"
#include "res_format.h"
#include "res_picture_write.h"
#include "vtl_art.h"

namespace {

/* The program file and its title, each with its terminating NUL. */
const char vtl_names[] = "vtl.exe\0Vistrel for OS/2";

} // namespace

/* Make the contents of the launcher's resource section. */
bool vtl_build_resources(std::vector<uint8_t>& out, std::string& err) {
    std::vector<ResItem> items;

    std::vector<ResIconVersion> icon = {
        {0, 0, vtl_art_icon(64)},
        {1024, 768, vtl_art_icon(64)},
        {640, 480, vtl_art_icon(32)},
        {640, 350, vtl_art_icon(32)},
    };
    ResItem it;
    it.type = RES_POINTER;
    it.id = VTL_RES_ICON;
    if (!res_write_icon_array(icon, it.data, err))
        return false;
    items.push_back(it);

    it.type = RES_BITMAP;
    it.id = VTL_RES_TITLE;
    if (!res_write_bitmap(vtl_art_title(), it.data, err))
        return false;
    items.push_back(it);

    it.id = VTL_RES_EMBLEM;
    if (!res_write_bitmap(vtl_art_emblem(), it.data, err))
        return false;
    items.push_back(it);

    it.type = RES_RCDATA;
    it.id = VTL_RES_NAMES;
    /* sizeof counts the array's own final NUL: the second string's end. */
    it.data.assign(vtl_names, vtl_names + sizeof vtl_names);
    items.push_back(it);

    return res_build_directory(items, out, err);
}

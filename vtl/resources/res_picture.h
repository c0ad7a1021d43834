/*
 * Describing the pictures of pointer and bitmap resources (layout in
 * res_format.h): kind, device, size and colours of every version, after
 * checking that each version's headers, colour tables and bits lie inside
 * the resource.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* One version of a picture. */
struct ResPicture {
    uint16_t kind = 0;       /* RES_KIND_BITMAP, RES_KIND_COLOUR_ICON, ... */
    uint16_t display_cx = 0; /* display the version is made for; 0 x 0: any */
    uint16_t display_cy = 0;
    uint16_t cx = 0; /* picture width and height in pixels */
    uint16_t cy = 0;
    uint16_t bits = 0;    /* bits per pixel of the picture's colours */
    uint32_t colours = 0; /* number of colours */
};

/* A picture resource: a single picture or an array of device versions. */
struct ResPictureSet {
    bool array = false;
    std::vector<ResPicture> versions;
};

/* Describe the picture resource in data; false with err when it is damaged. */
bool res_describe_picture(const uint8_t* data, size_t size, ResPictureSet& out, std::string& err);

/* The kind's two letters ("BM", "CI", ...) as a string. */
std::string res_kind_name(uint16_t kind);

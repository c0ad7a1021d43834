/*
 * Writing pictures in the resource picture format (res_format.h): a single
 * bitmap, or a colour icon in several device versions as a bitmap array.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/* A palette picture to be written. */
struct ResImage {
    uint16_t cx = 0;
    uint16_t cy = 0;
    uint16_t bits = 4;             /* 1, 4 or 8 bits per pixel */
    std::vector<uint32_t> palette; /* 2^bits colours as 0xRRGGBB */
    std::vector<uint8_t> pixels;   /* cx * cy palette indexes, top row first */
    std::vector<uint8_t> clear;    /* icons: cx * cy, 1 = see-through; empty = opaque */
};

/* One device version of an icon. */
struct ResIconVersion {
    uint16_t display_cx = 0; /* 0 x 0: any display */
    uint16_t display_cy = 0;
    ResImage image;
};

/* Write a bitmap ("BM"). */
bool res_write_bitmap(const ResImage& img, std::vector<uint8_t>& out, std::string& err);

/* Write a colour icon ("CI") array with one element per version. */
bool res_write_icon_array(const std::vector<ResIconVersion>& versions, std::vector<uint8_t>& out,
                          std::string& err);

/*
 * Drawing the launcher's pictures. A canvas is a palette picture of 4 bits
 * per pixel; shapes are filled rectangles, discs and pie sectors, all with
 * plain arithmetic so the pictures come out the same at every build.
 */
#include "vtl_art.h"

#include <cmath>

namespace {

/* The 16 standard colours. */
enum {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    GREY,
    DARKGREY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    PINK,
    YELLOW,
    WHITE
};

const uint32_t art_palette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                  0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                  0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

/* A new canvas filled with one colour; see-through everywhere when clear. */
ResImage art_canvas(uint16_t cx, uint16_t cy, uint8_t colour, bool clear) {
    ResImage img;
    img.cx = cx;
    img.cy = cy;
    img.bits = 4;
    img.palette.assign(art_palette, art_palette + 16);
    img.pixels.assign(size_t(cx) * cy, colour);
    if (clear)
        img.clear.assign(size_t(cx) * cy, 1);
    return img;
}

/* Set one pixel (outside the canvas: nothing) and make it opaque. */
void art_plot(ResImage& img, int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= img.cx || y >= img.cy)
        return;
    size_t i = size_t(y) * img.cx + size_t(x);
    img.pixels[i] = colour;
    if (!img.clear.empty())
        img.clear[i] = 0;
}

/* Fill the rectangle [x0, x1) x [y0, y1). */
void art_rect(ResImage& img, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            art_plot(img, x, y, colour);
}

/* Draw the outline of the rectangle [x0, x1) x [y0, y1). */
void art_frame(ResImage& img, int x0, int y0, int x1, int y1, uint8_t colour) {
    art_rect(img, x0, y0, x1, y0 + 1, colour);
    art_rect(img, x0, y1 - 1, x1, y1, colour);
    art_rect(img, x0, y0, x0 + 1, y1, colour);
    art_rect(img, x1 - 1, y0, x1, y1, colour);
}

/* Fill the disc of radius r around (mx, my); r * r + r rounds off its rim. */
void art_disc(ResImage& img, int mx, int my, int r, uint8_t colour) {
    for (int y = my - r; y <= my + r; y++)
        for (int x = mx - r; x <= mx + r; x++)
            if ((x - mx) * (x - mx) + (y - my) * (y - my) <= r * r + r)
                art_plot(img, x, y, colour);
}

/* Fill the pie sector of radius r from angle a0 to a1 (degrees, 0 = right, clockwise). */
void art_sector(ResImage& img, int mx, int my, int r, int a0, int a1, uint8_t colour) {
    for (int y = my - r; y <= my + r; y++)
        for (int x = mx - r; x <= mx + r; x++) {
            int dx = x - mx, dy = y - my;
            if (dx * dx + dy * dy > r * r + r)
                continue;
            double deg = std::atan2(double(dy), double(dx)) * 180.0 / 3.14159265358979;
            int a = static_cast<int>(std::lround(deg < 0 ? deg + 360.0 : deg)) % 360;
            if (a >= a0 && a < a1)
                art_plot(img, x, y, colour);
        }
}

} // namespace

/* The application icon: a sheet with a bar chart and a pie. */
ResImage vtl_art_icon(uint16_t size) {
    ResImage img = art_canvas(size, size, BLACK, true);
    int s = size;
    int m = s / 16; /* margin */
    art_rect(img, m, m, s - m, s - m, WHITE);
    art_frame(img, m, m, s - m, s - m, BLACK);
    /* Three bars standing on a base line. */
    int base = s - 3 * m;
    int bw = s / 8;
    art_rect(img, 3 * m, base - s / 4, 3 * m + bw, base, RED);
    art_rect(img, 3 * m + bw + m, base - s * 3 / 8, 3 * m + 2 * bw + m, base, LIGHTBLUE);
    art_rect(img, 3 * m + 2 * (bw + m), base - s / 3, 3 * m + 3 * bw + 2 * m, base, GREEN);
    art_rect(img, 2 * m, base, s - 2 * m, base + 1, BLACK);
    /* A pie in the upper right corner, clear of the bars. */
    int r = s / 6;
    art_sector(img, s - 2 * m - r, 2 * m + r, r, 0, 120, YELLOW);
    art_sector(img, s - 2 * m - r, 2 * m + r, r, 120, 250, MAGENTA);
    art_sector(img, s - 2 * m - r, 2 * m + r, r, 250, 360, CYAN);
    return img;
}

/* The title picture: a banded sky, a large pie chart and a bar chart. */
ResImage vtl_art_title() {
    ResImage img = art_canvas(380, 280, BLUE, false);
    for (int band = 0; band < 7; band++)
        if (band % 2 == 1)
            art_rect(img, 0, band * 40, 380, band * 40 + 40, LIGHTBLUE);
    art_rect(img, 16, 16, 364, 264, WHITE);
    art_frame(img, 16, 16, 364, 264, BLACK);
    const int slices[][3] = {{0, 95, RED}, {95, 170, YELLOW}, {170, 260, GREEN}, {260, 360, CYAN}};
    for (const auto& sl : slices)
        art_sector(img, 120, 140, 80, sl[0], sl[1], static_cast<uint8_t>(sl[2]));
    const int heights[] = {60, 110, 85, 170, 140};
    const uint8_t colours[] = {RED, MAGENTA, BROWN, LIGHTGREEN, LIGHTCYAN};
    for (int i = 0; i < 5; i++) {
        int x = 230 + i * 24;
        art_rect(img, x, 230 - heights[i], x + 18, 230, colours[i]);
        art_frame(img, x, 230 - heights[i], x + 18, 230, BLACK);
    }
    art_rect(img, 222, 230, 352, 232, DARKGREY);
    return img;
}

/* The emblem: rings around a bar chart on grey. */
ResImage vtl_art_emblem() {
    ResImage img = art_canvas(80, 80, GREY, false);
    art_disc(img, 40, 40, 36, BLUE);
    art_disc(img, 40, 40, 30, WHITE);
    art_disc(img, 40, 40, 26, LIGHTCYAN);
    art_rect(img, 24, 40, 32, 56, RED);
    art_rect(img, 36, 28, 44, 56, YELLOW);
    art_rect(img, 48, 34, 56, 56, GREEN);
    art_rect(img, 20, 56, 60, 58, BLACK);
    return img;
}

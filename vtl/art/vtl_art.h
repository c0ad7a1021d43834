/*
 * The launcher's artwork: the application icon in its device versions and
 * the two bitmaps, drawn from simple shapes in the 16 standard colours.
 */
#pragma once

#include "res_picture_write.h"

#include <cstdint>

/* The application icon drawn at size x size pixels, see-through around it. */
ResImage vtl_art_icon(uint16_t size);

/* The 380 x 280 title picture. */
ResImage vtl_art_title();

/* The 80 x 80 emblem. */
ResImage vtl_art_emblem();

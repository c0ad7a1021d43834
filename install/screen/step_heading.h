/*
 * What the step screens start with: texts with the product names of the
 * install type filled in, and the frame with the step's heading.
 */
#pragma once

#include <cstddef>

/* text with "~f" and "~t" replaced by the product names of the install type. */
void expand_product_text(char* dest, size_t size, const char* text);

/*
 * Hides the cursor, draws the frame with key line 2 and text (expanded
 * with the product names) as heading centred on cb.HeadingRow.
 */
void draw_step_heading(const char* text);

/*
 * The national formats of the countries the layer knows, as
 * DosGetCtryInfo returns them.
 */
#pragma once

#include "os2.h"

/* Fills info for a country (code page left to the caller); false for an unknown country. */
bool country_info(USHORT country, COUNTRYINFO* info);

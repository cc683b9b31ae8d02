// Writes 8-bit RGB pictures as PNG files, without compression: the demo's
// screenshots are small, and a stored deflate stream needs no library.
#pragma once

#include <stdint.h>

#include <vector>

// `rgb` holds height rows of width pixels, top row first, three bytes each.
std::vector<uint8_t> encodePng(int width, int height, const uint8_t* rgb);

bool writePng(const char* path, int width, int height, const uint8_t* rgb);

// Screenshots as PNG files, written by stb_image_write.
#pragma once

#include <stdint.h>

// `rgb` holds height rows of width pixels, top row first, three bytes each.
bool writePng(const char* path, int width, int height, const uint8_t* rgb);

#include "png_file.h"

// The one translation unit that holds stb_image_write's code; the warning is
// about the header's own initializers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

bool writePng(const char* path, int width, int height, const uint8_t* rgb)
{
    return stbi_write_png(path, width, height, 3, rgb, width * 3) != 0;
}

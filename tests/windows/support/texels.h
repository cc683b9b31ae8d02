// Texel encodings of the formats a host renders in, for pictures written into
// the interop texture from the CPU.
#pragma once

#include <dxgiformat.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

struct LinearColor {
    float r, g, b, a;
};

// IEEE 754 binary16, rounded to nearest even; overflow gives infinity.
uint16_t halfFromFloat(float value);

// Bytes per texel of the formats below, 0 for any other.
size_t texelSize(DXGI_FORMAT format);

// Writes one texel of B8G8R8A8_UNORM, R8G8B8A8_UNORM, R16G16B16A16_FLOAT or
// R10G10B10A2_UNORM; UNORM channels are clamped to [0, 1].
void encodeTexel(DXGI_FORMAT format, const LinearColor& color, uint8_t* out);

// A whole texture's rows, row 0 first, tightly packed.
struct TexelRows {
    DXGI_FORMAT format;
    int width;
    int height;
    size_t rowPitch;
    std::vector<uint8_t> bytes;

    TexelRows(DXGI_FORMAT format, int width, int height);
    void set(int column, int row, const LinearColor& color);
};

#include "texels.h"

#include <string.h>

namespace {

uint32_t unorm(float value, uint32_t maximum)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return maximum;
    return static_cast<uint32_t>(value * maximum + 0.5f);
}

} // namespace

uint16_t halfFromFloat(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    uint32_t mantissa = bits & 0x7FFFFFu;

    if (exponent == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int halfExponent = exponent - 127 + 15;
    if (halfExponent >= 0x1F)
        return static_cast<uint16_t>(sign | 0x7C00u);

    uint32_t kept;
    uint32_t dropped;
    uint32_t halfway;
    if (halfExponent <= 0) {
        // Subnormal in binary16: the implicit bit becomes explicit and the
        // mantissa moves right by the exponent's shortfall.
        const int shift = 14 - halfExponent;
        if (shift > 24)
            return static_cast<uint16_t>(sign);
        mantissa |= 0x800000u;
        kept = mantissa >> shift;
        dropped = mantissa & ((1u << shift) - 1u);
        halfway = 1u << (shift - 1);
    } else {
        kept = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
        dropped = mantissa & 0x1FFFu;
        halfway = 0x1000u;
    }
    // A carry out of the mantissa lands in the exponent, which is the right
    // result up to and including infinity.
    if (dropped > halfway || (dropped == halfway && (kept & 1u)))
        ++kept;
    return static_cast<uint16_t>(sign | kept);
}

size_t texelSize(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        return 4;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return 8;
    default:
        return 0;
    }
}

void encodeTexel(DXGI_FORMAT format, const LinearColor& color, uint8_t* out)
{
    switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        out[0] = static_cast<uint8_t>(unorm(color.b, 255));
        out[1] = static_cast<uint8_t>(unorm(color.g, 255));
        out[2] = static_cast<uint8_t>(unorm(color.r, 255));
        out[3] = static_cast<uint8_t>(unorm(color.a, 255));
        break;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        out[0] = static_cast<uint8_t>(unorm(color.r, 255));
        out[1] = static_cast<uint8_t>(unorm(color.g, 255));
        out[2] = static_cast<uint8_t>(unorm(color.b, 255));
        out[3] = static_cast<uint8_t>(unorm(color.a, 255));
        break;
    case DXGI_FORMAT_R10G10B10A2_UNORM: {
        const uint32_t packed = unorm(color.r, 1023) | (unorm(color.g, 1023) << 10) | (unorm(color.b, 1023) << 20) |
                                (unorm(color.a, 3) << 30);
        memcpy(out, &packed, sizeof packed);
        break;
    }
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        const uint16_t channels[4] = {halfFromFloat(color.r), halfFromFloat(color.g), halfFromFloat(color.b),
                                      halfFromFloat(color.a)};
        memcpy(out, channels, sizeof channels);
        break;
    }
    default:
        break;
    }
}

TexelRows::TexelRows(DXGI_FORMAT format_, int width_, int height_)
    : format(format_), width(width_), height(height_), rowPitch(texelSize(format_) * width_),
      bytes(rowPitch * height_)
{
}

void TexelRows::set(int column, int row, const LinearColor& color)
{
    encodeTexel(format, color, &bytes[row * rowPitch + column * texelSize(format)]);
}

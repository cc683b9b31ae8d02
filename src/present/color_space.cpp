#include "present/present.h"

// The host learns the colour space in effect from the interop texture: a
// swap chain has no getter for it, and the library adds no export.
// {11cf90aa-d7e2-4a06-9f6b-ecb76a09dac4}
const GUID kPresentedColorSpaceGuid = {0x11cf90aa, 0xd7e2, 0x4a06, {0x9f, 0x6b, 0xec, 0xb7, 0x6a, 0x09, 0xda, 0xc4}};

namespace {

struct ColorSpaceEntry {
    int32_t primaries;
    int32_t transfer;
    DXGI_COLOR_SPACE_TYPE colorSpace;
};

const ColorSpaceEntry kColorSpaces[] = {
    {Bt709, Linear, DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709},
    {Bt2020, Pq, DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020},
};

// A failure here leaves the host reading "unknown", never a wrong value.
void recordColorSpace(InteropContext* ctx)
{
    if (!ctx->interopTexture)
        return;
    const uint32_t value = static_cast<uint32_t>(ctx->colorSpace);
    ctx->interopTexture->SetPrivateData(kPresentedColorSpaceGuid, sizeof value, &value);
}

} // namespace

DXGI_COLOR_SPACE_TYPE colorSpaceFor(int32_t primaries, int32_t transfer)
{
    for (const ColorSpaceEntry& entry : kColorSpaces) {
        if (entry.primaries == primaries && entry.transfer == transfer)
            return entry.colorSpace;
    }
    return DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

// Until SetColorSpace1 says otherwise, Windows reads half floats as linear
// scRGB and every integer format as sRGB gamma on BT.709.
DXGI_COLOR_SPACE_TYPE defaultColorSpaceFor(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT ? DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709
                                                    : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

// The colour space is asked for, never assumed: a display path that cannot
// present in it leaves the swap chain in its format's default, silently.
// CheckColorSpaceSupport reports the colour space in effect as supported
// whatever the display does, so the swap chain goes back to the default
// first: otherwise HDR10, once set, would never be left after the display
// leaves HDR. A SetColorSpace1 that fails leaves the colour space as it was.
void applyColorSpace(InteropContext* ctx)
{
    if (!ctx->swapChain)
        return;
    const DXGI_COLOR_SPACE_TYPE wanted = colorSpaceFor(ctx->primaries, ctx->transfer);
    const DXGI_COLOR_SPACE_TYPE initial = defaultColorSpaceFor(ctx->format);

    IDXGISwapChain3* swapChain3 = nullptr;
    if (FAILED(ctx->swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3))) ||
        !swapChain3) {
        recordColorSpace(ctx);
        return;
    }

    if (SUCCEEDED(swapChain3->SetColorSpace1(initial)))
        ctx->colorSpace = initial;
    UINT support = 0;
    if (SUCCEEDED(swapChain3->CheckColorSpaceSupport(wanted, &support)) &&
        (support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT) && SUCCEEDED(swapChain3->SetColorSpace1(wanted)))
        ctx->colorSpace = wanted;
    safeRelease(swapChain3);
    recordColorSpace(ctx);
}

#include "present/present.h"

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

} // namespace

DXGI_COLOR_SPACE_TYPE colorSpaceFor(int32_t primaries, int32_t transfer)
{
    for (const ColorSpaceEntry& entry : kColorSpaces) {
        if (entry.primaries == primaries && entry.transfer == transfer)
            return entry.colorSpace;
    }
    return DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

// The colour space is asked for, never assumed: a display path that cannot
// present in it keeps the swap chain's current one, silently.
void applyColorSpace(InteropContext* ctx)
{
    if (!ctx->swapChain)
        return;
    const DXGI_COLOR_SPACE_TYPE colorSpace = colorSpaceFor(ctx->primaries, ctx->transfer);

    IDXGISwapChain3* swapChain3 = nullptr;
    if (FAILED(ctx->swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3))) ||
        !swapChain3)
        return;

    UINT support = 0;
    if (SUCCEEDED(swapChain3->CheckColorSpaceSupport(colorSpace, &support)) &&
        (support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT))
        swapChain3->SetColorSpace1(colorSpace);
    safeRelease(swapChain3);
}

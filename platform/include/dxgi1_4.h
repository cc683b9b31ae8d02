// Linux stand-in: the DXGI 1.4 swap chain, for its colour-space methods, and
// the 1.4 output.
#pragma once

#include <dxgi1_3.h>

enum DXGI_COLOR_SPACE_TYPE : INT {
    DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709 = 0,
    DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709 = 1,
    DXGI_COLOR_SPACE_RGB_STUDIO_G22_NONE_P709 = 2,
    DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 = 12,
    DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P2020 = 17,
};

enum DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG : UINT {
    DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT = 0x1,
    DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_OVERLAY_PRESENT = 0x2,
};

// The 1.1 to 1.3 members are left out: the library never calls them.
struct IDXGISwapChain3 : IDXGISwapChain {
    virtual HRESULT STDMETHODCALLTYPE CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colorSpace,
                                                             UINT* colorSpaceSupport) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColorSpace1(DXGI_COLOR_SPACE_TYPE colorSpace) = 0;
};

struct IDXGIOutput4 : IDXGIOutput3 {
    virtual HRESULT STDMETHODCALLTYPE CheckOverlayColorSpaceSupport(DXGI_FORMAT format, DXGI_COLOR_SPACE_TYPE colorSpace,
                                                                    IUnknown* device, UINT* flags) = 0;
};

PLATFORM_API const IID IID_IDXGISwapChain3;
PLATFORM_API const IID IID_IDXGIOutput4;

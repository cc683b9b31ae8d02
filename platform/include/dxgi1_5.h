// Linux stand-in: the DXGI 1.5 factory, for its feature query.
#pragma once

#include <dxgi1_4.h>

enum DXGI_FEATURE : INT {
    DXGI_FEATURE_PRESENT_ALLOW_TEARING = 0,
};

// The 1.1 to 1.4 members are left out: the library never calls them.
struct IDXGIFactory5 : IDXGIFactory {
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* featureSupportData,
                                                          UINT featureSupportDataSize) = 0;
};

PLATFORM_API const IID IID_IDXGIFactory5;

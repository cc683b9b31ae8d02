// Linux stand-in: the DXGI 1.5 factory, for its feature query, and the 1.5
// output.
#pragma once

#include <dxgi1_4.h>

enum DXGI_FEATURE : INT {
    DXGI_FEATURE_PRESENT_ALLOW_TEARING = 0,
};

// The 1.2 to 1.4 members are left out: the library never calls them.
struct IDXGIFactory5 : IDXGIFactory1 {
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* featureSupportData,
                                                          UINT featureSupportDataSize) = 0;
};

struct IDXGIOutput5 : IDXGIOutput4 {
    virtual HRESULT STDMETHODCALLTYPE DuplicateOutput1(IUnknown* device, UINT flags, UINT formatCount,
                                                       const DXGI_FORMAT* formats,
                                                       IDXGIOutputDuplication** duplication) = 0;
};

PLATFORM_API const IID IID_IDXGIFactory5;
PLATFORM_API const IID IID_IDXGIOutput5;

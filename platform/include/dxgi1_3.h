// Linux stand-in: the DXGI 1.3 outputs, steps of IDXGIOutput6's inheritance,
// declared whole for the Java wrapper's method-table calls.
#pragma once

#include <dxgi1_2.h>

struct IDXGIOutput2 : IDXGIOutput1 {
    virtual BOOL STDMETHODCALLTYPE SupportsOverlays() = 0;
};

struct IDXGIOutput3 : IDXGIOutput2 {
    virtual HRESULT STDMETHODCALLTYPE CheckOverlaySupport(DXGI_FORMAT format, IUnknown* device, UINT* flags) = 0;
};

PLATFORM_API const IID IID_IDXGIOutput2;
PLATFORM_API const IID IID_IDXGIOutput3;

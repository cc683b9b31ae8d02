// Linux stand-in: the DXGI 1.2 output, the first step of IDXGIOutput6's
// inheritance, declared whole for the Java wrapper's method-table calls.
#pragma once

#include <dxgi.h>

// Passed by pointer to methods the simulation does not model.
struct DXGI_MODE_DESC1;
struct IDXGIOutputDuplication;

struct IDXGIOutput1 : IDXGIOutput {
    virtual HRESULT STDMETHODCALLTYPE GetDisplayModeList1(DXGI_FORMAT format, UINT flags, UINT* modeCount,
                                                          DXGI_MODE_DESC1* modes) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindClosestMatchingMode1(const DXGI_MODE_DESC1* mode, DXGI_MODE_DESC1* closest,
                                                               IUnknown* device) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData1(IDXGIResource* destination) = 0;
    virtual HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown* device, IDXGIOutputDuplication** duplication) = 0;
};

PLATFORM_API const IID IID_IDXGIOutput1;

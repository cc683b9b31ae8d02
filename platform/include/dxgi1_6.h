// Linux stand-in: the DXGI 1.6 output, whose description carries the
// display's colour space and luminance, declared whole for the Java wrapper's
// method-table calls.
#pragma once

#include <dxgi1_5.h>

struct DXGI_OUTPUT_DESC1 {
    DXGI_WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    DXGI_MODE_ROTATION Rotation;
    HMONITOR Monitor;
    UINT BitsPerColor;
    DXGI_COLOR_SPACE_TYPE ColorSpace;
    FLOAT RedPrimary[2];
    FLOAT GreenPrimary[2];
    FLOAT BluePrimary[2];
    FLOAT WhitePoint[2];
    FLOAT MinLuminance;
    FLOAT MaxLuminance;
    FLOAT MaxFullFrameLuminance;
};

struct IDXGIOutput6 : IDXGIOutput5 {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_OUTPUT_DESC1* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckHardwareCompositionSupport(UINT* flags) = 0;
};

PLATFORM_API const IID IID_IDXGIOutput6;

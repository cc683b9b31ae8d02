// The per-window record. Its address is the handle the host holds.
#pragma once

#include <stdint.h>

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_4.h>

struct InteropContext {
    ID3D11Device* device;
    ID3D11DeviceContext* immediateContext;
    IDXGISwapChain* swapChain;
    ID3D11Texture2D* interopTexture;
    HANDLE sharedHandle;
    ID3D11Texture2D* backBuffer;
    ID3D11VertexShader* vertexShader;
    ID3D11PixelShader* pixelShader;
    ID3D11SamplerState* pointSampler;
    ID3D11ShaderResourceView* interopSrv;
    ID3D11RenderTargetView* backBufferRtv;
    DXGI_FORMAT format;
    int32_t primaries;
    int32_t transfer;
    int32_t allowTearing;
    int32_t swapInterval;
    HWND hwnd;
    // The colour space the library left the swap chain in. The swap chain is
    // never lent, so no one else can change it.
    DXGI_COLOR_SPACE_TYPE colorSpace;
};

// Every interface field owns exactly one reference; a released field is
// nulled so each release routine may run twice.
template <typename Interface>
inline void safeRelease(Interface*& field)
{
    if (field) {
        field->Release();
        field = nullptr;
    }
}

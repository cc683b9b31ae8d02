// The platform calls that nPresent, nCreate + nDestroy and nResize make, made
// directly with the same arguments and nothing else around them: the least
// that any presenter on this platform has to pay. The benchmarks set the
// library's entry points against these.
#pragma once

#include <stdint.h>

#include "host/interop_context.h"

// Objects of one presenter made by createFloor, released by destroyFloor.
struct FloorObjects {
    HWND window;
    ID3D11Device* device;
    ID3D11DeviceContext* immediateContext;
    IDXGISwapChain* swapChain;
    ID3D11VertexShader* vertexShader;
    ID3D11PixelShader* pixelShader;
    ID3D11SamplerState* pointSampler;
    ID3D11Texture2D* backBuffer;
    ID3D11Texture2D* interopTexture;
    HANDLE sharedHandle;
    ID3D11ShaderResourceView* interopSrv;
    ID3D11RenderTargetView* backBufferRtv;
};

// One frame on the record's objects, as a context with the default swap
// interval of 1 presents it.
bool presentFloor(const InteropContext& objects);

// A presenter made on `window` the way nCreate makes one, in the format the
// benchmark creates its contexts with. Returns false if the platform refused.
bool createFloor(HWND window, int32_t width, int32_t height, FloorObjects* out);
void destroyFloor(FloorObjects* objects);

// The record's surface rebuilt at a new size the way nResize rebuilds it,
// writing the new objects back into the record.
bool resizeFloor(InteropContext* ctx, int32_t width, int32_t height);

// The format and colour space of the contexts both sides create.
constexpr DXGI_FORMAT kFloorFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
constexpr DXGI_COLOR_SPACE_TYPE kFloorColorSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;

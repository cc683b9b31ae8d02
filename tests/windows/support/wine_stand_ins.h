// What an implementation of DXGI lacks (wine's own, DXVK), supplied inside
// this process by replacing single methods in the method tables that all
// objects of a class share. Each rule is first tried on throwaway objects, so
// a caller replaces only what the platform is seen to lack.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

#include <string>

namespace wine_stand_ins {

// A texture shared the legacy way, bindable as shader resource and render
// target, as the library makes its interop texture.
D3D11_TEXTURE2D_DESC legacySharedTextureDesc(UINT width, UINT height, DXGI_FORMAT format);

// What GetSharedHandle returns for a legacy shared texture made on `device`.
HRESULT probeSharedHandle(ID3D11Device* device, std::string* whyNot);

// Replaces IDXGIResource::GetSharedHandle with one that hands out a new
// non-zero handle per call and remembers which resource it was given for.
bool installSharedHandleStandIn(ID3D11Device* device, std::string* whyNot);

// The resource the stand-in handed `handle` out for, or null.
IDXGIResource* resourceOfHandle(HANDLE handle);

// What the caller still has of buffer 0 when it calls ResizeBuffers.
enum class BufferUse {
    None,
    Held,      // the texture GetBuffer gave
    ViewLives, // a render target view of it, not bound
    ViewBound, // a render target view bound on the immediate context, the caller's reference released
};

// ResizeBuffers on a fresh swap chain on `window` made with `chainFlags`,
// while buffer 0 is in the given use.
bool tryResize(ID3D11Device* device, HWND window, BufferUse use, UINT chainFlags, UINT resizeFlags,
               HRESULT* result, std::string* whyNot);

// Replaces IDXGISwapChain::ResizeBuffers with one that refuses, as Windows
// does, while anything but the swap chain refers to one of its buffers (a
// texture held, a view that lives, a view bound on the immediate context) or
// when the tearing flag differs from the swap chain's own, and otherwise
// calls the platform's method. Swap chains made from then on have their flag
// and their buffers' own reference counts noted at
// IDXGIFactory::CreateSwapChain, and render target views are followed from
// ID3D11Device::CreateRenderTargetView to their last Release.
bool installResizeRule(ID3D11Device* device, HWND window, std::string* whyNot);

// What CreateSwapChain gives for a flip-model swap chain in `format` on
// `window`; the swap chain, if any, is released at once.
bool tryCreateSwapChain(ID3D11Device* device, HWND window, DXGI_FORMAT format, HRESULT* result,
                        std::string* whyNot);

// Makes IDXGIFactory::CreateSwapChain refuse, as Windows does, a flip-model
// swap chain in any format but the four the flip model presents
// (R16G16B16A16_FLOAT, B8G8R8A8_UNORM, R8G8B8A8_UNORM, R10G10B10A2_UNORM).
bool installSwapChainFormatRule(ID3D11Device* device, std::string* whyNot);

// Present on a fresh swap chain on `window` made with `chainFlags`.
bool tryPresent(ID3D11Device* device, HWND window, UINT chainFlags, UINT syncInterval, UINT presentFlags,
                HRESULT* result, std::string* whyNot);

// Whether a view of buffer 0 bound as the render target is still bound after
// a successful Present on a fresh swap chain on `window`.
bool tryPresentKeepsView(ID3D11Device* device, HWND window, bool* stillBound, std::string* whyNot);

struct PresentRules {
    // DXGI_PRESENT_ALLOW_TEARING only at sync interval 0 on a swap chain
    // made with DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING.
    bool refuseTearing;
    // A successful flip-model Present unbinds buffer 0's render target views
    // from the immediate context.
    bool unbindBufferZero;
};

// Replaces IDXGISwapChain::Present with one that keeps the rules asked for,
// as Windows does, and otherwise calls the platform's method. Notes the flag
// of new swap chains as installResizeRule does.
bool installPresentRule(ID3D11Device* device, HWND window, PresentRules rules, std::string* whyNot);

// Replaces ID3D11DeviceContext::SetPredication, Draw, ClearRenderTargetView
// and ClearState of the immediate context's class with ones that keep
// Windows' predication for the draws and clears the program and the library
// make: while a predicate is set whose data (GetData, once it is known)
// equals the predicate value, Draw and ClearRenderTargetView do nothing;
// SetPredication(nullptr) and ClearState lift it. Everything else goes to
// the platform's own methods.
bool installPredicationRule(ID3D11DeviceContext* immediate, std::string* whyNot);

// Wine loses the first frame presented on a window it has not presented to
// before; one throwaway frame of grey makes the window ready for the next.
bool primeWindow(ID3D11Device* device, HWND window, std::string* whyNot);

// A swap chain of the kind the library makes, on `window`.
IDXGISwapChain* createFlipSwapChain(ID3D11Device* device, HWND window, DXGI_FORMAT format, UINT flags,
                                    std::string* whyNot);

// Releases a swap chain of the program's own as the library must release its
// own: then nothing of it stays bound, and a Flush lets Windows destroy it,
// so another swap chain may take the window. Waits for the device to finish.
void letGoOfSwapChain(ID3D11Device* device, IDXGISwapChain** swapChain);

std::string hresultText(HRESULT hr);

// The factory that owns the device's adapter, with a reference.
IDXGIFactory* factoryOf(ID3D11Device* device, std::string* whyNot);

// The object's IUnknown, to tell objects apart by; no reference is kept.
IUnknown* identityOf(IUnknown* object);

// Writes `replacement` into `slot` of the method table `object` shares with
// every object of its class; the method that was there, or null.
void* replaceMethod(void* object, size_t slot, void* replacement, std::string* whyNot);

} // namespace wine_stand_ins

#include "present/present.h"

#include <dxgi1_5.h>

#include "host/last_error.h"

namespace {

bool createDevice(InteropContext* ctx)
{
    D3D_FEATURE_LEVEL featureLevel;
    const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                         nullptr, 0, D3D11_SDK_VERSION, &ctx->device, &featureLevel,
                                         &ctx->immediateContext);
    if (FAILED(hr)) {
        ctx->device = nullptr;
        ctx->immediateContext = nullptr;
        writeLastError("D3D11CreateDevice failed: HRESULT 0x%08lX", hresultBits(hr));
        return false;
    }
    return true;
}

// The swap chain must come from the factory that owns the device's adapter;
// a factory of our own could sit on another adapter.
IDXGIFactory* deviceFactory(InteropContext* ctx)
{
    IDXGIDevice* dxgiDevice = nullptr;
    HRESULT hr = ctx->device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (SUCCEEDED(hr) && !dxgiDevice)
        hr = E_NOINTERFACE;
    if (FAILED(hr)) {
        writeLastError("ID3D11Device->QueryInterface(IID_IDXGIDevice) failed: HRESULT 0x%08lX", hresultBits(hr));
        return nullptr;
    }

    IDXGIAdapter* adapter = nullptr;
    hr = dxgiDevice->GetAdapter(&adapter);
    safeRelease(dxgiDevice);
    if (FAILED(hr)) {
        writeLastError("IDXGIDevice->GetAdapter failed: HRESULT 0x%08lX", hresultBits(hr));
        return nullptr;
    }

    IDXGIFactory* factory = nullptr;
    hr = adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    safeRelease(adapter);
    if (FAILED(hr)) {
        writeLastError("IDXGIAdapter->GetParent(IDXGIFactory) failed: HRESULT 0x%08lX", hresultBits(hr));
        return nullptr;
    }
    return factory;
}

DXGI_SWAP_CHAIN_DESC swapChainDescription(const InteropContext* ctx)
{
    DXGI_SWAP_CHAIN_DESC desc;
    desc.BufferDesc.Width = 0;
    desc.BufferDesc.Height = 0;
    desc.BufferDesc.RefreshRate.Numerator = 0;
    desc.BufferDesc.RefreshRate.Denominator = 1;
    desc.BufferDesc.Format = ctx->format;
    desc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    desc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.OutputWindow = ctx->hwnd;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.Flags = ctx->allowTearing ? UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) : 0u;
    return desc;
}

// A system may take the tearing flag and then refuse every tearing present
// (a display path or driver without it, a remote session): only the factory
// can say whether tearing is there. A DXGI older than 1.5 knows no tearing.
bool tearingSupported(IDXGIFactory* factory)
{
    IDXGIFactory5* factory5 = nullptr;
    if (FAILED(factory->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5))) || !factory5)
        return false;
    BOOL allowed = FALSE;
    const HRESULT hr = factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, sizeof allowed);
    safeRelease(factory5);
    return SUCCEEDED(hr) && allowed;
}

// A refusal of the flag is still answered by one attempt without it.
bool createSwapChain(InteropContext* ctx, IDXGIFactory* factory)
{
    if (ctx->allowTearing && !tearingSupported(factory))
        ctx->allowTearing = 0;
    DXGI_SWAP_CHAIN_DESC desc = swapChainDescription(ctx);
    HRESULT hr = factory->CreateSwapChain(ctx->device, &desc, &ctx->swapChain);
    if (FAILED(hr) && (desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING)) {
        desc.Flags &= ~static_cast<UINT>(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
        ctx->allowTearing = 0;
        hr = factory->CreateSwapChain(ctx->device, &desc, &ctx->swapChain);
    }
    // Left to itself, DXGI answers Alt+Enter in the host's window by switching
    // to exclusive full screen, where tearing presents are refused and the
    // swap chain may not be released. The window stays the host's to manage.
    // Only the factory that made the swap chain can be told, so it is asked
    // here; a refusal leaves DXGI's default and creation goes on.
    if (SUCCEEDED(hr))
        factory->MakeWindowAssociation(ctx->hwnd, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES);
    safeRelease(factory);
    if (FAILED(hr)) {
        ctx->swapChain = nullptr;
        writeLastError("CreateSwapChain failed: HRESULT 0x%08lX", hresultBits(hr));
        return false;
    }
    return true;
}

} // namespace

bool createDeviceAndSwapChain(InteropContext* ctx)
{
    if (!createDevice(ctx))
        return false;
    IDXGIFactory* factory = deviceFactory(ctx);
    if (!factory)
        return false;
    return createSwapChain(ctx, factory);
}

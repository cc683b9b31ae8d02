#include "host/admission.h"

#include "host/last_error.h"

namespace {

const WCHAR kContextProperty[] = L"qev.tolvek.Kestrane.util.Ferrowin";

// Every other value fails CreateSwapChain on Windows; some implementations
// take them and end the process at the first present instead.
bool isFlipModelFormat(int32_t format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R10G10B10A2_UNORM ||
           format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

bool refuse(HRESULT hr)
{
    writeLastError("CreateSwapChain failed: HRESULT 0x%08lX", hresultBits(hr));
    return false;
}

// The swap chain's buffers take the client area's size, and no texture side
// may pass this at any feature level.
bool clientAreaFits(HWND window, bool* fits)
{
    RECT client;
    if (!GetClientRect(window, &client))
        return false;
    const UINT width = static_cast<UINT>(client.right - client.left);
    const UINT height = static_cast<UINT>(client.bottom - client.top);
    *fits = width <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION && height <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    return true;
}

} // namespace

bool admitContext(HWND window, int32_t format)
{
    if (!isFlipModelFormat(format) || !IsWindow(window))
        return refuse(DXGI_ERROR_INVALID_CALL);
    // Windows allows one flip-model swap chain per window; some
    // implementations take a second one and crash presenting on the first.
    if (GetPropW(window, kContextProperty))
        return refuse(E_ACCESSDENIED);
    bool fits = false;
    if (!clientAreaFits(window, &fits))
        return refuse(DXGI_ERROR_INVALID_CALL);
    if (!fits)
        return refuse(E_INVALIDARG);
    return true;
}

// A window whose property cannot be set still takes the context: Windows
// itself refuses a second swap chain on it.
void rememberContext(InteropContext* ctx)
{
    SetPropW(ctx->hwnd, kContextProperty, ctx);
}

// Only this context's own mark goes: the window may be gone, and its handle
// may since belong to another window with a context of its own.
void forgetContext(InteropContext* ctx)
{
    if (GetPropW(ctx->hwnd, kContextProperty) == ctx)
        RemovePropW(ctx->hwnd, kContextProperty);
}

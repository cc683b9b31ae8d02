#include "present/present.h"

namespace {

// ResizeBuffers refuses while any reference to a back buffer is outstanding,
// and a render target view still bound on the immediate context is one.
void unbindBackBuffer(InteropContext* ctx)
{
    if (ctx->immediateContext)
        ctx->immediateContext->OMSetRenderTargets(0, nullptr, nullptr);
}

} // namespace

bool resizeContext(InteropContext* ctx, int32_t width, int32_t height)
{
    if (!ctx->swapChain)
        return false;
    width = atLeastOne(width);
    height = atLeastOne(height);

    releaseInteropSurface(ctx);
    unbindBackBuffer(ctx);

    // Direct3D 11 allows no texture larger than this at any feature level.
    // Windows refuses such a size with a failure code, but some
    // implementations abort the process inside ResizeBuffers instead.
    if (width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return false;

    const UINT flags = ctx->allowTearing ? UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) : 0u;
    if (FAILED(ctx->swapChain->ResizeBuffers(0, static_cast<UINT>(width), static_cast<UINT>(height),
                                             DXGI_FORMAT_UNKNOWN, flags)))
        return false;

    if (!createInteropSurface(ctx, width, height))
        return false;

    applyColorSpace(ctx);
    return true;
}

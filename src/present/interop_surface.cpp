#include "present/present.h"

namespace {

D3D11_TEXTURE2D_DESC interopTextureDescription(const InteropContext* ctx, int32_t width, int32_t height)
{
    D3D11_TEXTURE2D_DESC desc;
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = ctx->format;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    desc.CPUAccessFlags = 0;
    // The legacy handle is what the host's API opens; keyed mutexes and NT
    // handles would each need a matching call on the host's side.
    desc.MiscFlags = D3D11_RESOURCE_MISC_SHARED;
    return desc;
}

bool obtainSharedHandle(InteropContext* ctx)
{
    IDXGIResource* resource = nullptr;
    HRESULT hr = ctx->interopTexture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource));
    if (FAILED(hr) || !resource)
        return false;
    hr = resource->GetSharedHandle(&ctx->sharedHandle);
    safeRelease(resource);
    return SUCCEEDED(hr);
}

} // namespace

int32_t createInteropSurface(InteropContext* ctx, int32_t width, int32_t height)
{
    releaseInteropSurface(ctx);
    if (!ctx->swapChain)
        return 0;

    if (FAILED(ctx->swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&ctx->backBuffer)))) {
        ctx->backBuffer = nullptr;
        return 0;
    }

    const D3D11_TEXTURE2D_DESC desc = interopTextureDescription(ctx, width, height);
    if (FAILED(ctx->device->CreateTexture2D(&desc, nullptr, &ctx->interopTexture))) {
        ctx->interopTexture = nullptr;
        return 0;
    }

    if (!obtainSharedHandle(ctx)) {
        safeRelease(ctx->interopTexture);
        return 0;
    }

    if (FAILED(ctx->device->CreateShaderResourceView(ctx->interopTexture, nullptr, &ctx->interopSrv))) {
        ctx->interopSrv = nullptr;
        return 0;
    }

    if (FAILED(ctx->device->CreateRenderTargetView(ctx->backBuffer, nullptr, &ctx->backBufferRtv))) {
        ctx->backBufferRtv = nullptr;
        safeRelease(ctx->interopSrv);
        return 0;
    }
    return 1;
}

void releaseInteropSurface(InteropContext* ctx)
{
    safeRelease(ctx->interopSrv);
    safeRelease(ctx->backBufferRtv);
    safeRelease(ctx->interopTexture);
    // The shared handle is not a reference: the texture's release ends it,
    // and closing a legacy handle is not allowed.
    ctx->sharedHandle = nullptr;
    safeRelease(ctx->backBuffer);
}

#include "present/present.h"

namespace {

bool surfaceComplete(const InteropContext* ctx)
{
    return ctx->backBuffer && ctx->vertexShader && ctx->pixelShader && ctx->interopSrv && ctx->backBufferRtv;
}

} // namespace

// The per-frame path: it allocates nothing and formats nothing.
bool presentFrame(InteropContext* ctx)
{
    if (!ctx->swapChain || !ctx->immediateContext)
        return false;

    const UINT syncInterval = ctx->swapInterval >= 0 ? static_cast<UINT>(ctx->swapInterval) : 0;
    const UINT presentFlags = (syncInterval == 0 && ctx->allowTearing) ? DXGI_PRESENT_ALLOW_TEARING : 0;

    if (!surfaceComplete(ctx))
        return false;

    // Read every frame so the viewport follows a resize without bookkeeping.
    D3D11_TEXTURE2D_DESC backBufferDesc;
    ctx->backBuffer->GetDesc(&backBufferDesc);
    const D3D11_VIEWPORT viewport = {0.0f, 0.0f, static_cast<FLOAT>(backBufferDesc.Width),
                                     static_cast<FLOAT>(backBufferDesc.Height), 0.0f, 1.0f};

    ID3D11DeviceContext* pipeline = ctx->immediateContext;
    pipeline->OMSetRenderTargets(1, &ctx->backBufferRtv, nullptr);
    pipeline->RSSetViewports(1, &viewport);
    pipeline->IASetInputLayout(nullptr);
    pipeline->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    pipeline->VSSetShader(ctx->vertexShader, nullptr, 0);
    pipeline->PSSetShader(ctx->pixelShader, nullptr, 0);
    pipeline->PSSetShaderResources(0, 1, &ctx->interopSrv);
    pipeline->Draw(3, 0);

    return SUCCEEDED(ctx->swapChain->Present(syncInterval, presentFlags));
}

#include "present/present.h"

namespace {

bool surfaceComplete(const InteropContext* ctx)
{
    return ctx->backBuffer && ctx->vertexShader && ctx->pixelShader && ctx->pointSampler && ctx->interopSrv &&
           ctx->backBufferRtv;
}

// The lent immediate context carries whatever the host left on it. Every
// stage and state the full-screen draw depends on is set here; the null
// states are the platform's defaults: solid, back-face culling with
// clockwise fronts (the triangle's winding), no scissor; no blending, every
// sample written; no depth view to test against.
void setFixedFunctionState(ID3D11DeviceContext* pipeline)
{
    pipeline->RSSetState(nullptr);
    pipeline->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    pipeline->OMSetDepthStencilState(nullptr, 0);
    pipeline->SetPredication(nullptr, FALSE);
    pipeline->IASetInputLayout(nullptr);
    pipeline->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

// A hull or domain shader makes a triangle-list draw invalid, a geometry
// shader would run on it and stream output would take its primitives.
void setShaderStages(const InteropContext* ctx, ID3D11DeviceContext* pipeline)
{
    pipeline->VSSetShader(ctx->vertexShader, nullptr, 0);
    pipeline->HSSetShader(nullptr, nullptr, 0);
    pipeline->DSSetShader(nullptr, nullptr, 0);
    pipeline->GSSetShader(nullptr, nullptr, 0);
    pipeline->SOSetTargets(0, nullptr, nullptr);
    pipeline->PSSetShader(ctx->pixelShader, nullptr, 0);
    pipeline->PSSetShaderResources(0, 1, &ctx->interopSrv);
    pipeline->PSSetSamplers(0, 1, &ctx->pointSampler);
}

// A host on the lent device binds the texture as its render target next;
// were the view still bound as an input, the runtime would have to unbind it
// then, and the debug layer warns of it every frame.
void releaseInputBinding(ID3D11DeviceContext* pipeline)
{
    ID3D11ShaderResourceView* const noView = nullptr;
    pipeline->PSSetShaderResources(0, 1, &noView);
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
    setFixedFunctionState(pipeline);
    setShaderStages(ctx, pipeline);
    pipeline->Draw(3, 0);
    releaseInputBinding(pipeline);

    return SUCCEEDED(ctx->swapChain->Present(syncInterval, presentFlags));
}

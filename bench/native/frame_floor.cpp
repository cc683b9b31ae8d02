#include "platform_floor.h"

bool presentFloor(const InteropContext& objects)
{
    D3D11_TEXTURE2D_DESC desc;
    objects.backBuffer->GetDesc(&desc);
    const D3D11_VIEWPORT viewport = {0.0f, 0.0f, static_cast<FLOAT>(desc.Width), static_cast<FLOAT>(desc.Height),
                                     0.0f, 1.0f};
    ID3D11DeviceContext* pipeline = objects.immediateContext;
    pipeline->OMSetRenderTargets(1, &objects.backBufferRtv, nullptr);
    pipeline->RSSetViewports(1, &viewport);
    pipeline->RSSetState(nullptr);
    pipeline->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    pipeline->OMSetDepthStencilState(nullptr, 0);
    pipeline->SetPredication(nullptr, FALSE);
    pipeline->IASetInputLayout(nullptr);
    pipeline->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    pipeline->VSSetShader(objects.vertexShader, nullptr, 0);
    pipeline->HSSetShader(nullptr, nullptr, 0);
    pipeline->DSSetShader(nullptr, nullptr, 0);
    pipeline->GSSetShader(nullptr, nullptr, 0);
    pipeline->SOSetTargets(0, nullptr, nullptr);
    pipeline->PSSetShader(objects.pixelShader, nullptr, 0);
    pipeline->PSSetShaderResources(0, 1, &objects.interopSrv);
    pipeline->PSSetSamplers(0, 1, &objects.pointSampler);
    pipeline->Draw(3, 0);
    ID3D11ShaderResourceView* const noView = nullptr;
    pipeline->PSSetShaderResources(0, 1, &noView);
    return SUCCEEDED(objects.swapChain->Present(1, 0));
}

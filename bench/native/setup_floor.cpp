#include "platform_floor.h"

#include <string.h>

#include <d3dcompiler.h>

#include "present/present.h"

namespace {

// The compiler reads the same text from the same address as the library's;
// only its length is known once here, where the library measures it per call.
const size_t kBlitSourceLength = strlen(blitShaderSource);

template <typename Interface>
void releaseOnce(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

D3D11_TEXTURE2D_DESC interopTextureDesc(int32_t width, int32_t height)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = kFloorFormat;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    desc.MiscFlags = D3D11_RESOURCE_MISC_SHARED;
    return desc;
}

// Buffer 0, the shared texture with its handle and the two views.
bool buildSurface(IDXGISwapChain* swapChain, ID3D11Device* device, int32_t width, int32_t height,
                  ID3D11Texture2D** backBuffer, ID3D11Texture2D** interopTexture, HANDLE* sharedHandle,
                  ID3D11ShaderResourceView** interopSrv, ID3D11RenderTargetView** backBufferRtv)
{
    if (FAILED(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(backBuffer))))
        return false;
    const D3D11_TEXTURE2D_DESC desc = interopTextureDesc(width, height);
    if (FAILED(device->CreateTexture2D(&desc, nullptr, interopTexture)))
        return false;
    IDXGIResource* resource = nullptr;
    if (FAILED((*interopTexture)->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource))))
        return false;
    const HRESULT handleResult = resource->GetSharedHandle(sharedHandle);
    resource->Release();
    if (FAILED(handleResult))
        return false;
    if (FAILED(device->CreateShaderResourceView(*interopTexture, nullptr, interopSrv)))
        return false;
    return SUCCEEDED(device->CreateRenderTargetView(*backBuffer, nullptr, backBufferRtv));
}

// Back to the format's default, the check, the set, and the record on the
// texture, as the library makes them.
void setColorSpace(IDXGISwapChain* swapChain, ID3D11Texture2D* texture)
{
    IDXGISwapChain3* swapChain3 = nullptr;
    if (FAILED(swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3))))
        return;
    swapChain3->SetColorSpace1(kFloorColorSpace);
    UINT support = 0;
    if (SUCCEEDED(swapChain3->CheckColorSpaceSupport(kFloorColorSpace, &support)) &&
        (support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT))
        swapChain3->SetColorSpace1(kFloorColorSpace);
    swapChain3->Release();
    const uint32_t recorded = kFloorColorSpace;
    texture->SetPrivateData(kPresentedColorSpaceGuid, sizeof recorded, &recorded);
}

HRESULT compile(const char* entryPoint, const char* target, ID3DBlob** code)
{
    ID3DBlob* diagnostics = nullptr;
    const HRESULT hr = D3DCompile(blitShaderSource, kBlitSourceLength, nullptr, nullptr, nullptr, entryPoint, target,
                                  0, 0, code, &diagnostics);
    releaseOnce(diagnostics);
    return hr;
}

D3D11_SAMPLER_DESC pointSamplerDesc()
{
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MaxAnisotropy = 1;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.BorderColor[0] = desc.BorderColor[1] = desc.BorderColor[2] = desc.BorderColor[3] = 1.0f;
    desc.MinLOD = -D3D11_FLOAT32_MAX;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    return desc;
}

// The window is asked what the library asks it, under the library's property.
const WCHAR kWindowProperty[] = L"qev.tolvek.Kestrane.util.Ferrowin";

bool windowTakesPresenter(HWND window)
{
    RECT client;
    return IsWindow(window) && !GetPropW(window, kWindowProperty) && GetClientRect(window, &client);
}

} // namespace

bool createFloor(HWND window, int32_t width, int32_t height, FloorObjects* out)
{
    *out = FloorObjects{};
    out->window = window;
    if (!windowTakesPresenter(window))
        return false;
    D3D_FEATURE_LEVEL featureLevel;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                 0, D3D11_SDK_VERSION, &out->device, &featureLevel, &out->immediateContext)))
        return false;

    IDXGIDevice* dxgiDevice = nullptr;
    if (FAILED(out->device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice))))
        return false;
    IDXGIAdapter* adapter = nullptr;
    const HRESULT adapterResult = dxgiDevice->GetAdapter(&adapter);
    dxgiDevice->Release();
    if (FAILED(adapterResult))
        return false;
    IDXGIFactory* factory = nullptr;
    const HRESULT factoryResult = adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    adapter->Release();
    if (FAILED(factoryResult))
        return false;

    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.RefreshRate.Denominator = 1;
    desc.BufferDesc.Format = kFloorFormat;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    const HRESULT swapChainResult = factory->CreateSwapChain(out->device, &desc, &out->swapChain);
    if (SUCCEEDED(swapChainResult))
        factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES);
    factory->Release();
    if (FAILED(swapChainResult))
        return false;

    ID3DBlob* vertexCode = nullptr;
    ID3DBlob* pixelCode = nullptr;
    bool shadersMade = SUCCEEDED(compile("mainVS", "vs_5_0", &vertexCode)) &&
                       SUCCEEDED(compile("mainPS", "ps_5_0", &pixelCode));
    shadersMade = shadersMade &&
                  SUCCEEDED(out->device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(),
                                                            nullptr, &out->vertexShader)) &&
                  SUCCEEDED(out->device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(),
                                                           nullptr, &out->pixelShader));
    releaseOnce(pixelCode);
    releaseOnce(vertexCode);
    const D3D11_SAMPLER_DESC samplerDesc = pointSamplerDesc();
    if (!shadersMade || FAILED(out->device->CreateSamplerState(&samplerDesc, &out->pointSampler)))
        return false;

    if (!buildSurface(out->swapChain, out->device, width, height, &out->backBuffer, &out->interopTexture,
                      &out->sharedHandle, &out->interopSrv, &out->backBufferRtv))
        return false;
    setColorSpace(out->swapChain, out->interopTexture);
    SetPropW(window, kWindowProperty, out);
    return true;
}

void destroyFloor(FloorObjects* objects)
{
    objects->immediateContext->ClearState();
    releaseOnce(objects->interopSrv);
    releaseOnce(objects->backBufferRtv);
    releaseOnce(objects->interopTexture);
    objects->sharedHandle = nullptr;
    releaseOnce(objects->backBuffer);
    releaseOnce(objects->pointSampler);
    releaseOnce(objects->pixelShader);
    releaseOnce(objects->vertexShader);
    releaseOnce(objects->swapChain);
    objects->immediateContext->Flush();
    releaseOnce(objects->immediateContext);
    releaseOnce(objects->device);
    if (GetPropW(objects->window, kWindowProperty) == objects)
        RemovePropW(objects->window, kWindowProperty);
}

bool resizeFloor(InteropContext* ctx, int32_t width, int32_t height)
{
    releaseOnce(ctx->interopSrv);
    releaseOnce(ctx->backBufferRtv);
    releaseOnce(ctx->interopTexture);
    ctx->sharedHandle = nullptr;
    releaseOnce(ctx->backBuffer);
    ctx->immediateContext->OMSetRenderTargets(0, nullptr, nullptr);
    if (FAILED(ctx->swapChain->ResizeBuffers(0, static_cast<UINT>(width), static_cast<UINT>(height),
                                             DXGI_FORMAT_UNKNOWN, 0)))
        return false;
    if (!buildSurface(ctx->swapChain, ctx->device, width, height, &ctx->backBuffer, &ctx->interopTexture,
                      &ctx->sharedHandle, &ctx->interopSrv, &ctx->backBufferRtv))
        return false;
    setColorSpace(ctx->swapChain, ctx->interopTexture);
    return true;
}

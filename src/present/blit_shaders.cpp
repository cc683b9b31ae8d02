#include "present/present.h"

#include <string.h>

#include <d3dcompiler.h>

#include "host/last_error.h"

// One triangle that covers the viewport, made from the vertex index alone, so
// the draw needs no vertex buffer or input layout. v runs from 1 at the top to
// 0 at the bottom: the texture's row 0 lands in the window's bottom row.
const char blitShaderSource[] =
    "struct VSOut {\n"
    "    float4 position : SV_POSITION;\n"
    "    float2 uv       : TEXCOORD0;\n"
    "};\n"
    "\n"
    "VSOut mainVS(uint vertexID : SV_VertexID) {\n"
    "    VSOut o;\n"
    "    float2 uv = float2((vertexID << 1) & 2, vertexID & 2);\n"
    "    o.position = float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);\n"
    "    o.uv = float2(uv.x, 1.0 - uv.y);\n"
    "    return o;\n"
    "}\n"
    "\n"
    "Texture2D sourceTexture : register(t0);\n"
    "SamplerState pointSampler {\n"
    "    Filter = MIN_MAG_MIP_POINT;\n"
    "    AddressU = Clamp;\n"
    "    AddressV = Clamp;\n"
    "    AddressW = Clamp;\n"
    "};\n"
    "\n"
    "float4 mainPS(VSOut input) : SV_Target {\n"
    "    return sourceTexture.SampleLevel(pointSampler, input.uv, 0.0);\n"
    "}\n";

namespace {

HRESULT compileStage(const char* entryPoint, const char* target, ID3DBlob** code, ID3DBlob** diagnostics)
{
    return D3DCompile(blitShaderSource, strlen(blitShaderSource), nullptr, nullptr, nullptr, entryPoint, target, 0, 0,
                      code, diagnostics);
}

// The stage name prefixes the message: "VS" or "PS".
void reportCompileFailure(const char* stage, HRESULT hr, ID3DBlob*& diagnostics)
{
    if (diagnostics) {
        writeLastError("%s compile failed: %s", stage, static_cast<const char*>(diagnostics->GetBufferPointer()));
        safeRelease(diagnostics);
    } else {
        writeLastError("%s compile failed: HRESULT 0x%08lX", stage, hresultBits(hr));
    }
}

// The sampling that the shader text declares. Its block is an effects-framework
// declaration, which the compiler ignores: the shader samples whatever is bound
// in slot 0, so the library binds this state there itself. Every member the
// text leaves open has the value of the platform's default sampler state.
D3D11_SAMPLER_DESC pointSamplerDescription()
{
    D3D11_SAMPLER_DESC desc;
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = 1;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.BorderColor[0] = 1.0f;
    desc.BorderColor[1] = 1.0f;
    desc.BorderColor[2] = 1.0f;
    desc.BorderColor[3] = 1.0f;
    desc.MinLOD = -D3D11_FLOAT32_MAX;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    return desc;
}

bool createPointSampler(InteropContext* ctx)
{
    const D3D11_SAMPLER_DESC desc = pointSamplerDescription();
    const HRESULT hr = ctx->device->CreateSamplerState(&desc, &ctx->pointSampler);
    if (FAILED(hr)) {
        ctx->pointSampler = nullptr;
        writeLastError("CreateSamplerState failed: HRESULT 0x%08lX", hresultBits(hr));
        return false;
    }
    return true;
}

} // namespace

bool createBlitShaders(InteropContext* ctx)
{
    ID3DBlob* vertexCode = nullptr;
    ID3DBlob* pixelCode = nullptr;
    ID3DBlob* diagnostics = nullptr;

    HRESULT hr = compileStage("mainVS", "vs_5_0", &vertexCode, &diagnostics);
    if (FAILED(hr)) {
        reportCompileFailure("VS", hr, diagnostics);
        return false;
    }
    safeRelease(diagnostics);

    hr = compileStage("mainPS", "ps_5_0", &pixelCode, &diagnostics);
    if (FAILED(hr)) {
        reportCompileFailure("PS", hr, diagnostics);
        safeRelease(vertexCode);
        return false;
    }
    safeRelease(diagnostics);

    hr = ctx->device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                         &ctx->vertexShader);
    if (FAILED(hr)) {
        ctx->vertexShader = nullptr;
        writeLastError("CreateVertexShader failed: HRESULT 0x%08lX", hresultBits(hr));
        safeRelease(pixelCode);
        safeRelease(vertexCode);
        return false;
    }

    hr = ctx->device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                        &ctx->pixelShader);
    if (FAILED(hr)) {
        ctx->pixelShader = nullptr;
        writeLastError("CreatePixelShader failed: HRESULT 0x%08lX", hresultBits(hr));
        safeRelease(ctx->vertexShader);
        safeRelease(pixelCode);
        safeRelease(vertexCode);
        return false;
    }

    safeRelease(pixelCode);
    safeRelease(vertexCode);

    if (!createPointSampler(ctx)) {
        safeRelease(ctx->pixelShader);
        safeRelease(ctx->vertexShader);
        return false;
    }
    return true;
}

void releaseBlitShaders(InteropContext* ctx)
{
    safeRelease(ctx->pointSampler);
    safeRelease(ctx->pixelShader);
    safeRelease(ctx->vertexShader);
}

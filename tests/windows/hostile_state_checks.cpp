#include "sections.h"

#include <d3dcompiler.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "texels.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

// The texture is half the window's size each way, so every window pixel's
// centre falls a quarter texel from a texel's centre, and neighbouring
// texels differ fully: point sampling shows each texel exactly, any
// filtering or border blends in a neighbour.
const int kTextureWidth = 160;
const int kTextureHeight = 120;
const int kWindowWidth = 320;
const int kWindowHeight = 240;

struct Checker {
    int generation;
};

LinearColor checkerTexel(int column, int row, int generation)
{
    return LinearColor{static_cast<float>(column & 1), static_cast<float>(row & 1), kBandLevels[generation % 4],
                       1.0f};
}

bool uploadChecker(jlong context, Checker* checker, std::string* whyNot)
{
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    ID3D11Device* device = ferrowin.device(context);
    if (!texture || !device) {
        *whyNot = "the context lends no texture or no device";
        return false;
    }
    checker->generation = nextGeneration();
    TexelRows rows(DXGI_FORMAT_B8G8R8A8_UNORM, kTextureWidth, kTextureHeight);
    for (int row = 0; row < kTextureHeight; ++row) {
        for (int column = 0; column < kTextureWidth; ++column)
            rows.set(column, row, checkerTexel(column, row, checker->generation));
    }
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    immediate->UpdateSubresource(texture, 0, nullptr, rows.bytes.data(), static_cast<UINT>(rows.rowPitch), 0);
    release(immediate);
    return true;
}

// Every pixel: row 0 of the texture at the bottom, two window pixels a texel.
std::string checkerMismatch(const WindowPicture& picture, const Checker& checker)
{
    if (picture.width != kWindowWidth || picture.height != kWindowHeight)
        return "the client area is " + sizeText(picture.width, picture.height);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int column = x / 2;
            const int row = kTextureHeight - 1 - y / 2;
            const Rgb expected =
                expectedOnScreen(checkerTexel(column, row, checker.generation), DXGI_FORMAT_B8G8R8A8_UNORM);
            const Rgb seen = picture.at(x, y);
            if (abs(seen.r - expected.r) <= 1 && abs(seen.g - expected.g) <= 1 && abs(seen.b - expected.b) <= 1)
                continue;
            if (wrong++ == 0) {
                char text[160];
                snprintf(text, sizeof text, "window pixel (%d,%d) shows #%02x%02x%02x, texel (column %d, row %d) is "
                         "#%02x%02x%02x", x, y, seen.r, seen.g, seen.b, column, row, expected.r, expected.g, expected.b);
                first = text;
            }
        }
    }
    return wrong == 0 ? std::string() : first + " (" + std::to_string(wrong) + " pixels differ)";
}

std::string windowShowsChecker(const HostWindow& window, ID3D11Device* device, const Checker& checker)
{
    finishGpuWork(device);
    std::string mismatch;
    const ULONGLONG deadline = GetTickCount64() + 5000;
    do {
        pumpMessages();
        WindowPicture picture;
        mismatch = readWindow(window, &picture) ? checkerMismatch(picture, checker)
                                                : "the window's client area could not be read from the screen";
        if (mismatch.empty())
            return mismatch;
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return mismatch;
}

const char kSilentGeometryShader[] = R"(
struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

// The position's w is 1 on every vertex of the library's triangle.
[maxvertexcount(3)]
void main(triangle Vertex input[3], inout TriangleStream<Vertex> output) {
    if (input[0].position.w < 0.0) {
        for (uint i = 0; i < 3; ++i)
            output.Append(input[i]);
    }
}
)";

// A patch of the library's three vertices, passed through untessellated.
const char kPassingHullShader[] = R"(
struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

struct Factors {
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

Factors factors(InputPatch<Vertex, 3> patch) {
    Factors f;
    f.edges[0] = 1.0;
    f.edges[1] = 1.0;
    f.edges[2] = 1.0;
    f.inside = 1.0;
    return f;
}

[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("factors")]
Vertex main(InputPatch<Vertex, 3> patch, uint id : SV_OutputControlPointID) {
    return patch[id];
}
)";

// Every vertex lands outside the viewport, so a draw that ran through it
// covers nothing; with a triangle list the draw is not valid at all.
const char kVanishingDomainShader[] = R"(
struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

struct Factors {
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

[domain("tri")]
Vertex main(Factors f, float3 at : SV_DomainLocation, const OutputPatch<Vertex, 3> patch) {
    Vertex v;
    v.position = float4(3.0, 3.0, 0.0, 1.0);
    v.uv = patch[0].uv * at.x + patch[1].uv * at.y + patch[2].uv * at.z;
    return v;
}
)";

// Why a state cannot be made on this system at all, if it cannot: a shader
// D3DCompile cannot compile, an object the implementation cannot make.
std::string cannotMake;

ID3DBlob* compiled(const char* source, const char* target)
{
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT hr =
        D3DCompile(source, strlen(source), "hostile", nullptr, nullptr, "main", target, 0, 0, &code, &errors);
    if (FAILED(hr)) {
        // No compiler Debian packages makes shader-model-4 or -5 bytecode
        // from HLSL (its vkd3d-compiler only reads bytecode), so none could
        // be shipped precompiled instead.
        cannotMake = "D3DCompile here cannot compile it (" + std::string(target) + ": " +
                     (errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                           strnlen(static_cast<const char*>(errors->GetBufferPointer()),
                                                   errors->GetBufferSize()))
                             : hresultText(hr)) +
                     ")";
        for (char& c : cannotMake)
            c = c == '\n' ? ' ' : c;
        release(code);
    }
    release(errors);
    return code;
}

HRESULT bindSilentGeometryShader(ID3D11Device* device, ID3D11DeviceContext* immediate)
{
    ID3DBlob* code = compiled(kSilentGeometryShader, "gs_4_0");
    if (!code)
        return E_FAIL;
    ID3D11GeometryShader* shader = nullptr;
    const HRESULT hr = device->CreateGeometryShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader);
    release(code);
    if (SUCCEEDED(hr))
        immediate->GSSetShader(shader, nullptr, 0);
    release(shader);
    return hr;
}

HRESULT bindTessellation(ID3D11Device* device, ID3D11DeviceContext* immediate)
{
    ID3DBlob* hullCode = compiled(kPassingHullShader, "hs_5_0");
    ID3DBlob* domainCode = hullCode ? compiled(kVanishingDomainShader, "ds_5_0") : nullptr;
    if (!domainCode) {
        release(hullCode);
        return E_FAIL;
    }
    ID3D11HullShader* hull = nullptr;
    ID3D11DomainShader* domain = nullptr;
    HRESULT hr = device->CreateHullShader(hullCode->GetBufferPointer(), hullCode->GetBufferSize(), nullptr, &hull);
    if (SUCCEEDED(hr))
        hr = device->CreateDomainShader(domainCode->GetBufferPointer(), domainCode->GetBufferSize(), nullptr, &domain);
    release(hullCode);
    release(domainCode);
    if (SUCCEEDED(hr)) {
        immediate->HSSetShader(hull, nullptr, 0);
        immediate->DSSetShader(domain, nullptr, 0);
    }
    release(hull);
    release(domain);
    return hr;
}

// Whether a clear of a texture of the program's own is skipped under the
// predication in force, as Microsoft's SetPredication page says clears are:
// an implementation that ignores predication (DXVK's is a stub) skips no
// draw either, and then the row could not fail.
bool clearsSkipped(ID3D11Device* device, ID3D11DeviceContext* immediate, ID3D11Predicate* predicate,
                   std::string* answer)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 1;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* target = nullptr;
    ID3D11Texture2D* staging = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    HRESULT hr = device->CreateTexture2D(&desc, nullptr, &target);
    if (SUCCEEDED(hr))
        hr = device->CreateRenderTargetView(target, nullptr, &view);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (SUCCEEDED(hr))
        hr = device->CreateTexture2D(&desc, nullptr, &staging);
    bool skipped = false;
    if (FAILED(hr)) {
        *answer = "a texture to clear could not be made: " + hresultText(hr);
    } else {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        immediate->SetPredication(nullptr, FALSE);
        immediate->ClearRenderTargetView(view, black);
        immediate->SetPredication(predicate, FALSE);
        immediate->ClearRenderTargetView(view, white);
        immediate->SetPredication(nullptr, FALSE);
        immediate->CopyResource(staging, target);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        hr = immediate->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
        if (SUCCEEDED(hr)) {
            skipped = static_cast<const uint8_t*>(mapped.pData)[0] == 0;
            immediate->Unmap(staging, 0);
        }
        *answer = FAILED(hr) ? "a cleared texture's copy could not be read: " + hresultText(hr)
                  : skipped  ? std::string()
                             : "a ClearRenderTargetView went through";
    }
    release(view);
    release(target);
    release(staging);
    return skipped;
}

// An implementation that ignores predication (DXVK 2.6's SetPredication is a
// stub) but gives the predicate's data gets Windows' rule in this process,
// first shown to skip the clear the platform let through.
void supplyPredication(ID3D11Device* device, ID3D11DeviceContext* immediate, ID3D11Predicate* predicate,
                       const std::string& platformAnswer)
{
    lacking("predication", "under a predicate whose data is FALSE, set with PredicateValue FALSE, " + platformAnswer);
    std::string why;
    if (!wine_stand_ins::installPredicationRule(immediate, &why)) {
        cannotMake = "the implementation ignores predication, and the program cannot stand in for it: " + why;
        return;
    }
    std::string answer;
    if (!clearsSkipped(device, immediate, predicate, &answer)) {
        cannotMake = "the implementation ignores predication, and the program's stand-in did not skip the clear: " +
                     answer;
        return;
    }
    note("stand-in: from here on ID3D11DeviceContext::SetPredication, Draw, ClearRenderTargetView and ClearState "
         "keep Windows' predication: while a predicate whose data equals the predicate value is set, draws and "
         "clears are skipped");
}

// An occlusion predicate over no draw at all: no sample passed, so its data
// is FALSE, and with PredicateValue FALSE every draw, copy and clear after
// it is skipped until the predication is lifted.
HRESULT bindFalsePredicate(ID3D11Device* device, ID3D11DeviceContext* immediate)
{
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_OCCLUSION_PREDICATE, 0};
    ID3D11Predicate* predicate = nullptr;
    HRESULT hr = device->CreatePredicate(&desc, &predicate);
    if (FAILED(hr)) {
        cannotMake = "the implementation makes no occlusion predicate (CreatePredicate gives " + hresultText(hr) + ")";
        lacking("occlusion predicates", "CreatePredicate(D3D11_QUERY_OCCLUSION_PREDICATE) gives " + hresultText(hr));
        return hr;
    }
    immediate->Begin(predicate);
    immediate->End(predicate);
    BOOL anyPassed = TRUE;
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while ((hr = immediate->GetData(predicate, &anyPassed, sizeof anyPassed, 0)) == S_FALSE &&
           GetTickCount64() < deadline)
        Sleep(1);
    // Without its result the predicate cannot be known to skip anything.
    if (hr != S_OK) {
        const std::string answer = hr == S_FALSE ? "S_FALSE for 5 s" : hresultText(hr);
        cannotMake = "the implementation gives no occlusion predicate's result (GetData gives " + answer + ")";
        lacking("an occlusion predicate's result", "GetData of one begun and ended over no draw gives " + answer);
    } else if (anyPassed) {
        hr = E_UNEXPECTED;
    } else {
        std::string answer;
        if (!clearsSkipped(device, immediate, predicate, &answer))
            supplyPredication(device, immediate, predicate, answer);
        if (cannotMake.empty())
            immediate->SetPredication(predicate, FALSE);
    }
    release(predicate);
    return hr;
}

HRESULT bindBlend(ID3D11Device* device, ID3D11DeviceContext* immediate, bool zeroZero)
{
    D3D11_BLEND_DESC desc = {};
    D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    if (zeroZero) {
        target.BlendEnable = TRUE;
        target.SrcBlend = target.DestBlend = target.SrcBlendAlpha = target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    } else {
        target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_ONE;
        target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = 0;
    }
    ID3D11BlendState* state = nullptr;
    const HRESULT hr = device->CreateBlendState(&desc, &state);
    if (SUCCEEDED(hr))
        immediate->OMSetBlendState(state, nullptr, 0xFFFFFFFF);
    release(state);
    return hr;
}

enum class Raster { Scissor, CullFront, CullBackCounterClockwise };

HRESULT bindRasterizer(ID3D11Device* device, ID3D11DeviceContext* immediate, Raster raster)
{
    D3D11_RASTERIZER_DESC desc = {};
    desc.FillMode = D3D11_FILL_SOLID;
    desc.CullMode = raster == Raster::Scissor     ? D3D11_CULL_NONE
                    : raster == Raster::CullFront ? D3D11_CULL_FRONT
                                                  : D3D11_CULL_BACK;
    desc.FrontCounterClockwise = raster == Raster::CullBackCounterClockwise;
    desc.DepthClipEnable = TRUE;
    desc.ScissorEnable = raster == Raster::Scissor;
    ID3D11RasterizerState* state = nullptr;
    const HRESULT hr = device->CreateRasterizerState(&desc, &state);
    if (SUCCEEDED(hr)) {
        immediate->RSSetState(state);
        const D3D11_RECT oneByOne = {0, 0, 1, 1};
        immediate->RSSetScissorRects(1, &oneByOne);
    }
    release(state);
    return hr;
}

HRESULT bindSampler(ID3D11Device* device, ID3D11DeviceContext* immediate, bool comparison)
{
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = comparison ? D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    desc.AddressU = desc.AddressV = desc.AddressW =
        comparison ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_BORDER;
    desc.ComparisonFunc = comparison ? D3D11_COMPARISON_NEVER : D3D11_COMPARISON_ALWAYS;
    desc.BorderColor[0] = 1.0f; // magenta
    desc.BorderColor[2] = 1.0f;
    desc.BorderColor[3] = 1.0f;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    ID3D11SamplerState* state = nullptr;
    const HRESULT hr = device->CreateSamplerState(&desc, &state);
    if (SUCCEEDED(hr))
        immediate->PSSetSamplers(0, 1, &state);
    release(state);
    return hr;
}

HRESULT bindFailingDepthStencil(ID3D11Device* device, ID3D11DeviceContext* immediate)
{
    D3D11_DEPTH_STENCIL_DESC desc = {};
    desc.DepthEnable = TRUE;
    desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    desc.DepthFunc = D3D11_COMPARISON_NEVER;
    desc.StencilEnable = TRUE;
    desc.StencilReadMask = desc.StencilWriteMask = 0xFF;
    const D3D11_DEPTH_STENCILOP_DESC never = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                              D3D11_COMPARISON_NEVER};
    desc.FrontFace = desc.BackFace = never;
    ID3D11DepthStencilState* state = nullptr;
    const HRESULT hr = device->CreateDepthStencilState(&desc, &state);
    if (SUCCEEDED(hr))
        immediate->OMSetDepthStencilState(state, 0);
    release(state);
    return hr;
}

struct HostileState {
    const char* what;
    HRESULT (*bind)(ID3D11Device*, ID3D11DeviceContext*);
};

const HostileState kHostileStates[] = {
    {"nothing", [](ID3D11Device*, ID3D11DeviceContext*) { return S_OK; }},
    {"a blend state with write mask 0", [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindBlend(d, c, false); }},
    {"a ZERO/ZERO blend state", [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindBlend(d, c, true); }},
    {"a rasterizer state with the scissor test on and a 1 x 1 scissor rectangle",
     [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindRasterizer(d, c, Raster::Scissor); }},
    {"a rasterizer state culling front faces",
     [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindRasterizer(d, c, Raster::CullFront); }},
    {"a rasterizer state culling back faces, counter-clockwise ones the front",
     [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindRasterizer(d, c, Raster::CullBackCounterClockwise); }},
    {"a geometry shader that emits nothing", bindSilentGeometryShader},
    {"a hull shader and a domain shader that puts every vertex outside the viewport", bindTessellation},
    {"an occlusion predicate whose result skips every draw, set with SetPredication", bindFalsePredicate},
    {"a linear sampler with border addressing and a magenta border in PS slot 0",
     [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindSampler(d, c, false); }},
    {"a comparison sampler in PS slot 0",
     [](ID3D11Device* d, ID3D11DeviceContext* c) { return bindSampler(d, c, true); }},
    {"a depth-stencil state that always fails", bindFailingDepthStencil},
};

} // namespace

// A Direct3D 11 host on the lent device's immediate context leaves its own
// pipeline state behind; the library's draw must not depend on any of it.
void checkHostilePipelineState()
{
    const std::string name = "a host's pipeline state left on the lent immediate context";
    currentStep = name + ": nCreate";
    TestWindow window(L"ferrowin hostile state", kMainSpot, kWindowWidth, kWindowHeight);
    library_watch::Opened opened;
    const jlong context = createOrFail(name, window.hwnd(), kTextureWidth, kTextureHeight,
                                       DXGI_FORMAT_B8G8R8A8_UNORM, false, &opened);
    if (!context)
        return;
    ID3D11Device* device = ferrowin.device(context);
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    for (const HostileState& state : kHostileStates) {
        currentStep = name + ": " + state.what;
        Checker checker = {};
        std::string wrong;
        if (uploadChecker(context, &checker, &wrong)) {
            const HRESULT hr = state.bind(device, immediate);
            if (!cannotMake.empty()) {
                skipCheck(std::string("with ") + state.what + " left by the host",
                          cannotMake + "; the native suite checks this state instead");
                cannotMake.clear();
                continue;
            }
            if (FAILED(hr))
                wrong = "the state could not be made: " + hresultText(hr);
            else if (!ferrowin.present(context))
                wrong = "nPresent returned false";
            else
                wrong = windowShowsChecker(window, device, checker);
        }
        check(wrong.empty(),
              std::string("with ") + state.what +
                  " left by the host, every window pixel shows its texel exactly, point-sampled",
              wrong);
        immediate->ClearState();
    }
    release(immediate);
    checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
}

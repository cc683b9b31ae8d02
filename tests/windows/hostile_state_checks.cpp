#include "sections.h"

#include <d3dcompiler.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "expectations.h"
#include "hostile_shaders.h"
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




// Why a state cannot be made on this system at all, if it cannot: an object
// the implementation cannot make, a state it does not apply.
std::string cannotMake;

struct Bytecode {
    ID3DBlob* compiled = nullptr;
    const void* data = nullptr;
    SIZE_T size = 0;
    // Not D3DCompile's own, but vkd3d-compiler's of the same source.
    bool prebuilt = false;

    Bytecode() = default;
    Bytecode(const Bytecode&) = delete;
    Bytecode& operator=(const Bytecode&) = delete;
    ~Bytecode() { release(compiled); }
};

// D3DCompile first, as a host would. Where it cannot compile the stage
// (wine's compiles no hull, domain or geometry shader), the bytecode
// vkd3d-compiler made of the same source stands in (hostile_shaders.h).
void compile(const hostile_shaders::Shader& shader, Bytecode* code)
{
    ID3DBlob* errors = nullptr;
    const HRESULT hr = D3DCompile(shader.source, strlen(shader.source), "hostile", nullptr, nullptr, "main",
                                  shader.profile, 0, 0, &code->compiled, &errors);
    if (SUCCEEDED(hr) && code->compiled) {
        code->data = code->compiled->GetBufferPointer();
        code->size = code->compiled->GetBufferSize();
        release(errors);
        return;
    }
    std::string why = errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                           strnlen(static_cast<const char*>(errors->GetBufferPointer()),
                                                   errors->GetBufferSize()))
                             : hresultText(hr);
    release(errors);
    release(code->compiled);
    for (char& c : why)
        c = c == '\n' ? ' ' : c;
    while (!why.empty() && why.back() == ' ')
        why.pop_back();
    note("D3DCompile here cannot compile the %s shader (%s): the bytecode vkd3d-compiler made of the same source "
         "stands in",
         shader.profile, why.c_str());
    code->data = shader.bytecode;
    code->size = shader.size;
    code->prebuilt = true;
}

// Bytecode D3DCompile made must be taken; the implementation may refuse the
// stand-in, and then the state cannot be made here.
HRESULT refusedStandIn(const Bytecode& code, const char* call, HRESULT hr)
{
    if (FAILED(hr) && code.prebuilt)
        cannotMake = std::string("the implementation refuses the bytecode vkd3d-compiler made (") + call + " gives " +
                     hresultText(hr) + ")";
    return hr;
}

// A render target of one texel of the program's own, and a staging texture
// to read it through.
struct ProbeTarget {
    ID3D11Texture2D* texture = nullptr;
    ID3D11Texture2D* staging = nullptr;
    ID3D11RenderTargetView* view = nullptr;

    ProbeTarget() = default;
    ProbeTarget(const ProbeTarget&) = delete;
    ProbeTarget& operator=(const ProbeTarget&) = delete;
    ~ProbeTarget()
    {
        release(view);
        release(texture);
        release(staging);
    }

    HRESULT make(ID3D11Device* device)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = 1;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        HRESULT hr = device->CreateTexture2D(&desc, nullptr, &texture);
        if (SUCCEEDED(hr))
            hr = device->CreateRenderTargetView(texture, nullptr, &view);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (SUCCEEDED(hr))
            hr = device->CreateTexture2D(&desc, nullptr, &staging);
        return hr;
    }

    // The texel's blue code, once what was queued on it has run.
    HRESULT read(ID3D11DeviceContext* immediate, uint8_t* blue)
    {
        immediate->CopyResource(staging, texture);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        const HRESULT hr = immediate->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
        if (SUCCEEDED(hr)) {
            *blue = static_cast<const uint8_t*>(mapped.pData)[0];
            immediate->Unmap(staging, 0);
        }
        return hr;
    }
};

const char kControlVertexShader[] = R"(
struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

// The library's triangle: it covers the whole target, w 1 at every vertex.
Vertex main(uint id : SV_VertexID) {
    Vertex v;
    v.uv = float2((id << 1) & 2, id & 2);
    v.position = float4(v.uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    return v;
}
)";

const char kControlPixelShader[] = "float4 main() : SV_Target { return float4(1.0, 1.0, 1.0, 1.0); }";

// Whether the implementation applies a shader stage the host left bound: the
// program draws the library's triangle through it, as the library would
// without resetting the stage, onto a black target of its own. Where the
// triangle shows, the state changes nothing here and the row could not fail.
// Leaves the state bound and nothing of the program's own.
void checkStageApplied(ID3D11Device* device, ID3D11DeviceContext* immediate, const char* stage)
{
    ID3DBlob* vertexCode = nullptr;
    ID3DBlob* pixelCode = nullptr;
    HRESULT hr = D3DCompile(kControlVertexShader, strlen(kControlVertexShader), "control", nullptr, nullptr, "main",
                            "vs_4_0", 0, 0, &vertexCode, nullptr);
    if (SUCCEEDED(hr))
        hr = D3DCompile(kControlPixelShader, strlen(kControlPixelShader), "control", nullptr, nullptr, "main",
                        "ps_4_0", 0, 0, &pixelCode, nullptr);
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    if (SUCCEEDED(hr))
        hr = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                        &vertexShader);
    if (SUCCEEDED(hr))
        hr = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                       &pixelShader);
    release(vertexCode);
    release(pixelCode);
    ProbeTarget target;
    if (SUCCEEDED(hr))
        hr = target.make(device);
    uint8_t blue = 0;
    if (SUCCEEDED(hr)) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const D3D11_VIEWPORT viewport = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
        immediate->ClearRenderTargetView(target.view, black);
        immediate->OMSetRenderTargets(1, &target.view, nullptr);
        immediate->RSSetViewports(1, &viewport);
        immediate->IASetInputLayout(nullptr);
        immediate->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        immediate->VSSetShader(vertexShader, nullptr, 0);
        immediate->PSSetShader(pixelShader, nullptr, 0);
        immediate->Draw(3, 0);
        immediate->OMSetRenderTargets(0, nullptr, nullptr);
        immediate->VSSetShader(nullptr, nullptr, 0);
        immediate->PSSetShader(nullptr, nullptr, 0);
        hr = target.read(immediate, &blue);
    }
    release(vertexShader);
    release(pixelShader);
    const bool covered = blue != 0;
    if (FAILED(hr))
        cannotMake = "the program's own draw through the " + std::string(stage) + " could not be made or read: " +
                     hresultText(hr);
    else if (covered)
        cannotMake = "the implementation draws a triangle list through the " + std::string(stage) +
                     " as though it were not bound";
    if (!cannotMake.empty())
        lacking(std::string("the ") + stage + " a host left bound", cannotMake);
}

HRESULT bindSilentGeometryShader(ID3D11Device* device, ID3D11DeviceContext* immediate)
{
    Bytecode code;
    compile(hostile_shaders::kSilentGeometryShader, &code);
    ID3D11GeometryShader* shader = nullptr;
    const HRESULT hr =
        refusedStandIn(code, "CreateGeometryShader", device->CreateGeometryShader(code.data, code.size, nullptr, &shader));
    if (SUCCEEDED(hr)) {
        immediate->GSSetShader(shader, nullptr, 0);
        checkStageApplied(device, immediate, "geometry shader");
    }
    release(shader);
    return hr;
}

HRESULT bindTessellation(ID3D11Device* device, ID3D11DeviceContext* immediate)
{
    Bytecode hullCode;
    Bytecode domainCode;
    compile(hostile_shaders::kPassingHullShader, &hullCode);
    compile(hostile_shaders::kVanishingDomainShader, &domainCode);
    ID3D11HullShader* hull = nullptr;
    ID3D11DomainShader* domain = nullptr;
    HRESULT hr = refusedStandIn(hullCode, "CreateHullShader",
                                device->CreateHullShader(hullCode.data, hullCode.size, nullptr, &hull));
    if (SUCCEEDED(hr))
        hr = refusedStandIn(domainCode, "CreateDomainShader",
                            device->CreateDomainShader(domainCode.data, domainCode.size, nullptr, &domain));
    if (SUCCEEDED(hr)) {
        immediate->HSSetShader(hull, nullptr, 0);
        immediate->DSSetShader(domain, nullptr, 0);
        checkStageApplied(device, immediate, "hull and domain shaders");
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
    ProbeTarget target;
    HRESULT hr = target.make(device);
    if (FAILED(hr)) {
        *answer = "a texture to clear could not be made: " + hresultText(hr);
        return false;
    }
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    immediate->SetPredication(nullptr, FALSE);
    immediate->ClearRenderTargetView(target.view, black);
    immediate->SetPredication(predicate, FALSE);
    immediate->ClearRenderTargetView(target.view, white);
    immediate->SetPredication(nullptr, FALSE);
    uint8_t blue = 0xFF;
    hr = target.read(immediate, &blue);
    const bool skipped = SUCCEEDED(hr) && blue == 0;
    *answer = FAILED(hr) ? "a cleared texture's copy could not be read: " + hresultText(hr)
              : skipped  ? std::string()
                         : "a ClearRenderTargetView went through";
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

// What a host's own draws leave on the input assembler and the rasterizer:
// a topology of points, the viewport of a small target of its own.
HRESULT bindPointList(ID3D11Device*, ID3D11DeviceContext* immediate)
{
    immediate->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    return S_OK;
}

HRESULT bindCornerViewport(ID3D11Device*, ID3D11DeviceContext* immediate)
{
    const D3D11_VIEWPORT corner = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    immediate->RSSetViewports(1, &corner);
    return S_OK;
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
    {"a point-list primitive topology", bindPointList},
    {"a 1 x 1 viewport", bindCornerViewport},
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
                notAvailable(std::string("with ") + state.what + " left by the host",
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

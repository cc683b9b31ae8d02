// Frames per second of the host's loop through ferrowin.dll, against the same
// loop made by hand in this program on a swap chain of its own.
//
// The host's loop uploads a frame into the interop texture through the lent
// device and calls nPresent. The hand-made loop uploads the same frame into a
// texture of the same kind and makes the same blit and Present itself. A
// round gives each loop the same time in short slices that alternate
// ABBA-wise, and each slice is timed until its device has finished all of its
// frames, so no slice leaves queued work to the other. The figure is the
// median over the rounds of the ratio of the two rates within a round: on a
// shared machine the load changes within a second, and the fine alternation
// lands each change on both loops alike.
//
// Neither wine's own DXGI nor DXVK hands out legacy shared handles
// (IDXGIResource::GetSharedHandle fails: E_NOTIMPL, E_INVALIDARG), and
// nCreate needs the handle. Where it fails, this program puts a stand-in into
// the method table that every resource of the process shares, before
// nCreate: the handle is made only when a surface is built, never by a
// frame, so the loops measured are the same as on Windows.
//
// With --recipes it measures instead the two ways a host on another device
// orders its frames, on two contexts side by side, with the same slices: the
// fence recipe (the host's queue waits for the library's fence before it
// writes and signals its own after; the lent context waits for the host's
// value, presents, signals its own and flushes) against the CPU-wait recipe
// (an event query waited for after the write and after nPresent). No other
// device can open the texture or a fence here, so the host's side is made on
// the lent device too, with fences only it knows: the work of both recipes
// is that of the library's side.
//
// Usage: ferrowin_fps_bench.exe [--recipes] [ROUNDS [SECONDS_PER_LOOP_AND_ROUND]]
// Prints "name: value" lines and "note: " lines; exit 1 when a step fails, 77
// (SKIPPED) when the platform has no legacy shared handles and the stand-in
// cannot be put in (then only the hand-made loop's rate is printed), or, with
// --recipes, when the lent device offers no ID3D11Device5 fences.
#include <windows.h>
#include <d3d11_4.h>
#include <d3dcompiler.h>
#include <dxgi.h>
#include <jni.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wine_stand_ins.h"

namespace {

constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_B8G8R8A8_UNORM;

// The same blit as the library's: one triangle over the viewport from the
// vertex index alone, sampled by point, mirrored vertically.
const char kBlitSource[] =
    "struct VSOut {\n"
    "    float4 position : SV_POSITION;\n"
    "    float2 uv       : TEXCOORD0;\n"
    "};\n"
    "VSOut mainVS(uint vertexID : SV_VertexID) {\n"
    "    VSOut o;\n"
    "    float2 uv = float2((vertexID << 1) & 2, vertexID & 2);\n"
    "    o.position = float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);\n"
    "    o.uv = float2(uv.x, 1.0 - uv.y);\n"
    "    return o;\n"
    "}\n"
    "Texture2D sourceTexture : register(t0);\n"
    "SamplerState pointSampler {\n"
    "    Filter = MIN_MAG_MIP_POINT;\n"
    "    AddressU = Clamp;\n"
    "    AddressV = Clamp;\n"
    "    AddressW = Clamp;\n"
    "};\n"
    "float4 mainPS(VSOut input) : SV_Target {\n"
    "    return sourceTexture.SampleLevel(pointSampler, input.uv, 0.0);\n"
    "}\n";

#define FERROWIN_EXPORT(method) "Java_qev_tolvek_Kestrane_util_Ferrowin_" method

using CreateFn = jlong(JNICALL*)(JNIEnv*, jclass, jlong, jint, jint, jint, jboolean);
using HandleFn = void(JNICALL*)(JNIEnv*, jclass, jlong);
using PointerFn = jlong(JNICALL*)(JNIEnv*, jclass, jlong);
using PresentFn = jboolean(JNICALL*)(JNIEnv*, jclass, jlong);
using LastErrorFn = jstring(JNICALL*)(JNIEnv*, jclass);
using IntervalFn = void(JNICALL*)(JNIEnv*, jclass, jlong, jint);

struct Ferrowin {
    CreateFn create;
    HandleFn destroy;
    PointerFn device;
    PointerFn interopTexture;
    PresentFn present;
    LastErrorFn lastError;
    IntervalFn setSwapInterval;
};

bool fail(const char* what, HRESULT hr = S_OK)
{
    if (hr != S_OK)
        printf("failed: %s (HRESULT 0x%08lX)\n", what, static_cast<unsigned long>(hr));
    else
        printf("failed: %s\n", what);
    return false;
}

template <typename Interface>
void release(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

template <typename Function>
bool bind(HMODULE module, const char* name, Function* out)
{
    *out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *out || fail(name);
}

bool loadFerrowin(Ferrowin* f)
{
    HMODULE module = LoadLibraryW(L"ferrowin.dll");
    if (!module)
        return fail("LoadLibrary(ferrowin.dll)", HRESULT_FROM_WIN32(GetLastError()));
    return bind(module, FERROWIN_EXPORT("nCreate"), &f->create) &&
           bind(module, FERROWIN_EXPORT("nDestroy"), &f->destroy) &&
           bind(module, FERROWIN_EXPORT("nGetDevice"), &f->device) &&
           bind(module, FERROWIN_EXPORT("nGetInteropTexture"), &f->interopTexture) &&
           bind(module, FERROWIN_EXPORT("nPresent"), &f->present) &&
           bind(module, FERROWIN_EXPORT("nGetLastError"), &f->lastError) &&
           bind(module, FERROWIN_EXPORT("nSetSwapInterval"), &f->setSwapInterval);
}

// The one JNI service the library uses, enough to read the last-error text.
jstring JNICALL printString(JNIEnv*, const char* text)
{
    printf("nGetLastError: %s\n", text);
    return nullptr;
}

void printLastError(const Ferrowin& f)
{
    JNINativeInterface_ functions{};
    functions.NewStringUTF = printString;
    JNIEnv env{};
    env.functions = &functions;
    f.lastError(&env, nullptr);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

RECT windowFrame()
{
    RECT frame = {0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return frame;
}

HWND openWindow(const wchar_t* title, int left, int top)
{
    static ATOM windowClass = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ferrowin_fps_bench";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        return RegisterClassW(&wc);
    }();
    if (!windowClass)
        return nullptr;
    const RECT frame = windowFrame();
    HWND window = CreateWindowW(L"ferrowin_fps_bench", title, WS_OVERLAPPEDWINDOW, left, top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (window)
        ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// Both windows wholly on the screen and neither over the other, so that
// neither loop presents fewer visible pixels: side by side, else one above
// the other. Returns false (with the windows overlapping) when neither fits.
bool openWindows(HWND* first, HWND* second)
{
    const RECT frame = windowFrame();
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const bool sideBySide = 2 * width <= GetSystemMetrics(SM_CXSCREEN);
    const bool stacked = 2 * height <= GetSystemMetrics(SM_CYSCREEN);
    *first = openWindow(L"ferrowin", 0, 0);
    *second = openWindow(L"by hand", sideBySide ? width : 0, !sideBySide && stacked ? height : 0);
    return sideBySide || stacked;
}

// A frame loop processes its window's messages once a frame, as the host's does.
void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// What every frame uploads: a picture that changes from frame to frame.
struct Picture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    uint32_t frame = 0;
    const void* next()
    {
        ++frame;
        const uint32_t row = frame % kHeight;
        std::fill_n(pixels.begin() + size_t(row) * kWidth, kWidth, 0xFF000000u | (frame * 2654435761u >> 8));
        return pixels.data();
    }
};

// The upload and the present of one frame, by one of the two loops.
struct FrameLoop {
    virtual ~FrameLoop() = default;
    virtual bool frame(const void* pixels) = 0;
    ID3D11DeviceContext* pipeline = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11Query* drained = nullptr;

    bool prepareDrain()
    {
        D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
        return SUCCEEDED(device->CreateQuery(&desc, &drained));
    }
    // Waits until the device has done everything asked of it so far.
    void drain()
    {
        pipeline->End(drained);
        BOOL done = FALSE;
        while (pipeline->GetData(drained, &done, sizeof done, 0) == S_FALSE)
            Sleep(0);
    }
};

// How a host's write and the library's read of the texture are ordered.
enum class Recipe { SameDevice, CpuWaits, Fences };

// D3D11_FENCE_FLAG_NONE is 0 on Windows; mingw-w64's header numbers it 1.
const D3D11_FENCE_FLAG kNoFenceFlags = static_cast<D3D11_FENCE_FLAG>(0);

struct LibraryLoop final : FrameLoop {
    const Ferrowin& f;
    Recipe recipe;
    jlong handle = 0;
    ID3D11Texture2D* interopTexture = nullptr;
    ID3D11DeviceContext4* pipeline4 = nullptr;
    ID3D11Fence* hostFence = nullptr;
    ID3D11Fence* libraryFence = nullptr;
    UINT64 hostValue = 0;
    UINT64 libraryValue = 0;

    explicit LibraryLoop(const Ferrowin& ferrowin, Recipe order = Recipe::SameDevice) : f(ferrowin), recipe(order) {}
    ~LibraryLoop() override
    {
        release(hostFence);
        release(libraryFence);
        release(pipeline4);
        release(drained);
        release(pipeline);
        if (handle)
            f.destroy(nullptr, nullptr, handle);
    }

    // Both fences and the first Wait and Signal, as a host asks for them;
    // false with the reason printed where the device offers none.
    bool openFences()
    {
        ID3D11Device5* device5 = nullptr;
        HRESULT hr = device->QueryInterface(__uuidof(ID3D11Device5), reinterpret_cast<void**>(&device5));
        if (SUCCEEDED(hr))
            hr = pipeline->QueryInterface(__uuidof(ID3D11DeviceContext4), reinterpret_cast<void**>(&pipeline4));
        if (SUCCEEDED(hr))
            hr = device5->CreateFence(0, kNoFenceFlags, __uuidof(ID3D11Fence), reinterpret_cast<void**>(&hostFence));
        if (SUCCEEDED(hr))
            hr = device5->CreateFence(0, kNoFenceFlags, __uuidof(ID3D11Fence),
                                      reinterpret_cast<void**>(&libraryFence));
        release(device5);
        if (SUCCEEDED(hr))
            hr = pipeline4->Wait(hostFence, 0);
        if (SUCCEEDED(hr))
            hr = pipeline4->Signal(libraryFence, ++libraryValue);
        if (FAILED(hr)) {
            printf("SKIPPED: the lent device offers no fences (QueryInterface(ID3D11Device5), CreateFence, Wait "
                   "or Signal: HRESULT 0x%08lX)\n",
                   static_cast<unsigned long>(hr));
            return false;
        }
        pipeline4->Flush();
        return true;
    }

    bool open(HWND window)
    {
        handle = f.create(nullptr, nullptr, static_cast<jlong>(reinterpret_cast<intptr_t>(window)), kWidth, kHeight,
                          kFormat, JNI_FALSE);
        if (!handle) {
            printLastError(f);
            return fail("nCreate");
        }
        f.setSwapInterval(nullptr, nullptr, handle, 0);
        device = reinterpret_cast<ID3D11Device*>(static_cast<intptr_t>(f.device(nullptr, nullptr, handle)));
        interopTexture =
            reinterpret_cast<ID3D11Texture2D*>(static_cast<intptr_t>(f.interopTexture(nullptr, nullptr, handle)));
        if (!device || !interopTexture)
            return fail("nGetDevice or nGetInteropTexture gave 0");
        device->GetImmediateContext(&pipeline);
        return prepareDrain() || fail("CreateQuery");
    }

    bool frame(const void* pixels) override
    {
        if (recipe == Recipe::Fences && FAILED(pipeline4->Wait(libraryFence, libraryValue)))
            return false;
        pipeline->UpdateSubresource(interopTexture, 0, nullptr, pixels, kWidth * 4, 0);
        if (recipe == Recipe::CpuWaits)
            drain();
        if (recipe == Recipe::Fences) {
            if (FAILED(pipeline4->Signal(hostFence, ++hostValue)))
                return false;
            pipeline4->Flush();
            if (FAILED(pipeline4->Wait(hostFence, hostValue)))
                return false;
        }
        const bool presented = f.present(nullptr, nullptr, handle) == JNI_TRUE;
        if (recipe == Recipe::CpuWaits)
            drain();
        if (recipe == Recipe::Fences) {
            if (FAILED(pipeline4->Signal(libraryFence, ++libraryValue)))
                return false;
            pipeline4->Flush();
        }
        return presented;
    }
};

struct BareLoop final : FrameLoop {
    IDXGISwapChain* swapChain = nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* textureView = nullptr;
    ID3D11Texture2D* backBuffer = nullptr;
    ID3D11RenderTargetView* backBufferView = nullptr;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11SamplerState* pointSampler = nullptr;

    ~BareLoop() override
    {
        release(drained);
        release(textureView);
        release(backBufferView);
        release(texture);
        release(backBuffer);
        release(pointSampler);
        release(pixelShader);
        release(vertexShader);
        release(swapChain);
        release(pipeline);
        release(device);
    }

    bool createSwapChain(HWND window)
    {
        std::string whyNot;
        swapChain = wine_stand_ins::createFlipSwapChain(device, window, kFormat, 0, &whyNot);
        return swapChain || fail(("the bare loop's swap chain: " + whyNot).c_str());
    }

    bool createShaders()
    {
        ID3DBlob* vertexCode = nullptr;
        ID3DBlob* pixelCode = nullptr;
        ID3DBlob* diagnostics = nullptr;
        HRESULT hr = D3DCompile(kBlitSource, strlen(kBlitSource), nullptr, nullptr, nullptr, "mainVS", "vs_5_0", 0, 0,
                                &vertexCode, &diagnostics);
        release(diagnostics);
        if (SUCCEEDED(hr))
            hr = D3DCompile(kBlitSource, strlen(kBlitSource), nullptr, nullptr, nullptr, "mainPS", "ps_5_0", 0, 0,
                            &pixelCode, &diagnostics);
        release(diagnostics);
        if (SUCCEEDED(hr))
            hr = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                            &vertexShader);
        if (SUCCEEDED(hr))
            hr = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                           &pixelShader);
        release(pixelCode);
        release(vertexCode);
        // The library's sampler: point filtering, clamping, the rest as the default state has it.
        D3D11_SAMPLER_DESC sampler = {};
        sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler.MaxAnisotropy = 1;
        sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
        sampler.BorderColor[0] = sampler.BorderColor[1] = sampler.BorderColor[2] = sampler.BorderColor[3] = 1.0f;
        sampler.MinLOD = -D3D11_FLOAT32_MAX;
        sampler.MaxLOD = D3D11_FLOAT32_MAX;
        if (SUCCEEDED(hr))
            hr = device->CreateSamplerState(&sampler, &pointSampler);
        return SUCCEEDED(hr) || fail("the bare loop's shaders", hr);
    }

    bool createSurface()
    {
        const D3D11_TEXTURE2D_DESC desc = wine_stand_ins::legacySharedTextureDesc(kWidth, kHeight, kFormat);
        HRESULT hr = device->CreateTexture2D(&desc, nullptr, &texture);
        if (SUCCEEDED(hr))
            hr = device->CreateShaderResourceView(texture, nullptr, &textureView);
        if (SUCCEEDED(hr))
            hr = swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
        if (SUCCEEDED(hr))
            hr = device->CreateRenderTargetView(backBuffer, nullptr, &backBufferView);
        return SUCCEEDED(hr) || fail("the bare loop's textures and views", hr);
    }

    // What the library asks of its interop texture besides what this loop uses.
    HRESULT sharedHandleResult()
    {
        IDXGIResource* resource = nullptr;
        HRESULT hr = texture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource));
        if (SUCCEEDED(hr)) {
            HANDLE shared = nullptr;
            hr = resource->GetSharedHandle(&shared);
        }
        release(resource);
        return hr;
    }

    bool open(HWND window)
    {
        D3D_FEATURE_LEVEL featureLevel;
        const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                             D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION, &device,
                                             &featureLevel, &pipeline);
        if (FAILED(hr))
            return fail("D3D11CreateDevice", hr);
        return createSwapChain(window) && createShaders() && createSurface() && (prepareDrain() || fail("CreateQuery"));
    }

    bool frame(const void* pixels) override
    {
        pipeline->UpdateSubresource(texture, 0, nullptr, pixels, kWidth * 4, 0);
        D3D11_TEXTURE2D_DESC desc;
        backBuffer->GetDesc(&desc);
        const D3D11_VIEWPORT viewport = {0.0f, 0.0f, static_cast<FLOAT>(desc.Width), static_cast<FLOAT>(desc.Height),
                                         0.0f, 1.0f};
        pipeline->OMSetRenderTargets(1, &backBufferView, nullptr);
        pipeline->RSSetViewports(1, &viewport);
        pipeline->RSSetState(nullptr);
        pipeline->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
        pipeline->OMSetDepthStencilState(nullptr, 0);
        pipeline->SetPredication(nullptr, FALSE);
        pipeline->IASetInputLayout(nullptr);
        pipeline->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        pipeline->VSSetShader(vertexShader, nullptr, 0);
        pipeline->HSSetShader(nullptr, nullptr, 0);
        pipeline->DSSetShader(nullptr, nullptr, 0);
        pipeline->GSSetShader(nullptr, nullptr, 0);
        pipeline->SOSetTargets(0, nullptr, nullptr);
        pipeline->PSSetShader(pixelShader, nullptr, 0);
        pipeline->PSSetShaderResources(0, 1, &textureView);
        pipeline->PSSetSamplers(0, 1, &pointSampler);
        pipeline->Draw(3, 0);
        ID3D11ShaderResourceView* const noView = nullptr;
        pipeline->PSSetShaderResources(0, 1, &noView);
        return SUCCEEDED(swapChain->Present(0, 0));
    }
};

double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Frames and seconds of one loop over its slices of a round.
struct Tally {
    long frames = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? frames / seconds : 0; }
};

// One slice that lasts at least `sliceSeconds`, added to `tally`; false when
// a frame failed.
bool runSlice(FrameLoop& loop, Picture& picture, double sliceSeconds, Tally* tally)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    long frames = 0;
    do {
        pumpMessages();
        if (!loop.frame(picture.next()))
            return false;
        ++frames;
        QueryPerformanceCounter(&now);
    } while (seconds(start, now, frequency) < sliceSeconds);
    loop.drain();
    QueryPerformanceCounter(&now);
    tally->frames += frames;
    tally->seconds += seconds(start, now, frequency);
    return true;
}

constexpr int kSlicePairs = 8;

// A round of `loopSeconds` for each loop: slice pairs in the order AB, BA,
// AB, ... starting with `first`.
bool runRound(FrameLoop* first, FrameLoop* second, Picture& picture, double loopSeconds, Tally* firstTally,
              Tally* secondTally)
{
    const double slice = loopSeconds / kSlicePairs;
    for (int pair = 0; pair < kSlicePairs; ++pair) {
        const bool turned = pair % 2 != 0;
        if (!runSlice(turned ? *second : *first, picture, slice, turned ? secondTally : firstTally) ||
            !runSlice(turned ? *first : *second, picture, slice, turned ? firstTally : secondTally))
            return false;
    }
    return true;
}

// The value below which `fraction` of the values lie, between neighbours.
double quantile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const double position = fraction * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}

double median(const std::vector<double>& values)
{
    return quantile(values, 0.5);
}

// Without shared handles nCreate cannot succeed: the hand-made loop's rate
// alone, and the reason.
int measureBareOnly(BareLoop& bare, Picture& picture, int rounds, double batchSeconds, HRESULT shared)
{
    std::vector<double> bareRates;
    for (int round = 0; round <= rounds; ++round) {
        Tally tally;
        if (!runSlice(bare, picture, batchSeconds, &tally))
            return fail("the bare loop's Present"), 1;
        if (round)
            bareRates.push_back(tally.rate());
    }
    printf("bare_fps: %.1f\n", median(bareRates));
    printf("SKIPPED: no legacy shared handle on this platform (IDXGIResource::GetSharedHandle: HRESULT 0x%08lX), "
           "so nCreate cannot build its interop texture\n",
           static_cast<unsigned long>(shared));
    return 77;
}

// Rounds of the two loops, turned in order from one round to the next; the
// medians and the median ratio of first to second, printed under `names`.
int measure(FrameLoop* first, FrameLoop* second, Picture& picture, int rounds, double batchSeconds,
            const char* firstName, const char* secondName, const char* ratioName)
{
    // Unmeasured: shader caches, pipelines that DXVK compiles in the
    // background, first allocations, the windows' first frames.
    Tally warmUp;
    if (!runRound(first, second, picture, batchSeconds, &warmUp, &warmUp))
        return fail("a warm-up frame"), 1;

    std::vector<double> firstRates, secondRates, ratios;
    for (int round = 0; round < rounds; ++round) {
        Tally firstTally, secondTally;
        const bool ran = round % 2 ? runRound(second, first, picture, batchSeconds, &secondTally, &firstTally)
                                   : runRound(first, second, picture, batchSeconds, &firstTally, &secondTally);
        if (!ran)
            return fail("a frame of one of the loops"), 1;
        firstRates.push_back(firstTally.rate());
        secondRates.push_back(secondTally.rate());
        ratios.push_back(firstRates.back() / secondRates.back());
        printf("round %d: %s %.1f fps, %s %.1f fps\n", round + 1, firstName, firstRates.back(), secondName,
               secondRates.back());
    }
    printf("%s_fps: %.1f\n", firstName, median(firstRates));
    printf("%s_fps: %.1f\n", secondName, median(secondRates));
    printf("%s: %.3f\n", ratioName, median(ratios));
    // A window server and a software rasterizer on a shared machine make
    // single rounds wander widely; the middle half shows how far.
    printf("round_ratio_quartiles: %.3f %.3f\n", quantile(ratios, 0.25), quantile(ratios, 0.75));
    return 0;
}

// nCreate needs a legacy shared handle: where the platform has none, the
// stand-in goes into the method table every resource shares, through a
// device of this program's own.
bool ensureSharedHandles(std::string* whyNot)
{
    ID3D11Device* device = nullptr;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, nullptr);
    if (FAILED(hr)) {
        *whyNot = "D3D11CreateDevice failed";
        return false;
    }
    hr = wine_stand_ins::probeSharedHandle(device, whyNot);
    const bool ready = SUCCEEDED(hr) || (wine_stand_ins::installSharedHandleStandIn(device, whyNot) &&
                                         SUCCEEDED(wine_stand_ins::probeSharedHandle(device, whyNot)));
    if (FAILED(hr) && ready)
        printf("note: IDXGIResource::GetSharedHandle fails here (HRESULT 0x%08lX); a stand-in that hands out "
               "made-up handles served nCreate, which no frame calls\n",
               static_cast<unsigned long>(hr));
    release(device);
    return ready;
}

int compareRecipes(const Ferrowin& ferrowin, HWND fenceWindow, HWND cpuWindow, int rounds, double batchSeconds)
{
    std::string whyNot;
    if (!ensureSharedHandles(&whyNot)) {
        printf("SKIPPED: no legacy shared handle on this platform, and no stand-in: %s\n", whyNot.c_str());
        return 77;
    }
    LibraryLoop fences(ferrowin, Recipe::Fences);
    LibraryLoop cpuWaits(ferrowin, Recipe::CpuWaits);
    if (!fences.open(fenceWindow) || !cpuWaits.open(cpuWindow))
        return 1;
    if (!fences.openFences())
        return 77;
    Picture picture;
    return measure(&fences, &cpuWaits, picture, rounds, batchSeconds, "fence_recipe", "cpu_wait_recipe",
                   "wine_fence_ratio");
}

} // namespace

int main(int argc, char** argv)
{
    const bool recipes = argc > 1 && strcmp(argv[1], "--recipes") == 0;
    if (recipes) {
        --argc;
        ++argv;
    }
    const int rounds = argc > 1 ? atoi(argv[1]) : 31;
    const double batchSeconds = argc > 2 ? atof(argv[2]) : 1.0;
    if (rounds < 1 || batchSeconds <= 0) {
        printf("usage: ferrowin_fps_bench.exe [--recipes] [ROUNDS [SECONDS_PER_LOOP_AND_ROUND]]\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);

    Ferrowin ferrowin;
    if (!loadFerrowin(&ferrowin))
        return 1;
    HWND libraryWindow = nullptr;
    HWND bareWindow = nullptr;
    if (!openWindows(&libraryWindow, &bareWindow)) {
        const RECT frame = windowFrame();
        printf("note: a screen of %dx%d cannot show two windows of %ldx%ld apart; they overlap\n",
               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), frame.right - frame.left,
               frame.bottom - frame.top);
    }
    if (!libraryWindow || !bareWindow)
        return fail("CreateWindow"), 1;
    if (recipes)
        return compareRecipes(ferrowin, libraryWindow, bareWindow, rounds, batchSeconds);

    BareLoop bare;
    if (!bare.open(bareWindow))
        return 1;
    Picture picture;
    const HRESULT shared = bare.sharedHandleResult();
    std::string whyNot;
    const bool standIn = FAILED(shared) && wine_stand_ins::installSharedHandleStandIn(bare.device, &whyNot) &&
                         SUCCEEDED(bare.sharedHandleResult());
    if (FAILED(shared) && !standIn)
        return measureBareOnly(bare, picture, rounds, batchSeconds, shared);
    if (standIn)
        printf("note: IDXGIResource::GetSharedHandle fails here (HRESULT 0x%08lX); a stand-in that hands out "
               "made-up handles served nCreate, which no frame calls\n",
               static_cast<unsigned long>(shared));

    LibraryLoop library(ferrowin);
    if (!library.open(libraryWindow))
        return 1;

    return measure(&library, &bare, picture, rounds, batchSeconds, "library", "bare", "wine_fps_ratio");
}

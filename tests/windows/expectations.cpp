#include "expectations.h"

#include <dxgi1_6.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

const FormatCase kFormats[4] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, "87 B8G8R8A8_UNORM", DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
    {DXGI_FORMAT_R8G8B8A8_UNORM, "28 R8G8B8A8_UNORM", DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, "10 R16G16B16A16_FLOAT", DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709},
    {DXGI_FORMAT_R10G10B10A2_UNORM, "24 R10G10B10A2_UNORM", DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020},
};

const FormatCase& formatCase(DXGI_FORMAT format)
{
    for (const FormatCase& known : kFormats) {
        if (known.format == format)
            return known;
    }
    return kFormats[0];
}

std::string textureMismatch(ID3D11Texture2D* texture, int width, int height, DXGI_FORMAT format)
{
    if (!texture)
        return "nGetInteropTexture returned 0";
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    struct Field {
        const char* name;
        unsigned long seen, expected;
    };
    const Field fields[] = {
        {"Width", desc.Width, static_cast<unsigned long>(width)},
        {"Height", desc.Height, static_cast<unsigned long>(height)},
        {"MipLevels", desc.MipLevels, 1},
        {"ArraySize", desc.ArraySize, 1},
        {"Format", static_cast<unsigned long>(desc.Format), static_cast<unsigned long>(format)},
        {"SampleDesc.Count", desc.SampleDesc.Count, 1},
        {"SampleDesc.Quality", desc.SampleDesc.Quality, 0},
        {"Usage", static_cast<unsigned long>(desc.Usage), D3D11_USAGE_DEFAULT},
        {"BindFlags", desc.BindFlags, 0x28},
        {"CPUAccessFlags", desc.CPUAccessFlags, 0},
        {"MiscFlags", desc.MiscFlags, 0x2},
    };
    for (const Field& field : fields) {
        if (field.seen != field.expected)
            return std::string(field.name) + " is " + std::to_string(field.seen) + ", expected " +
                   std::to_string(field.expected);
    }
    return std::string();
}

// Only the stand-in's handles can be traced; the platform's own may be
// reused once a texture is gone.
std::string sharedHandleMismatch(jlong context, HANDLE previous)
{
    const HANDLE handle = ferrowin.sharedHandle(context);
    if (!handle)
        return "nGetSharedTextureHandle returned 0";
    if (!sharedHandleStandIn)
        return std::string();
    if (handle == previous)
        return "the handle is the one of the texture before";
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    if (!texture)
        return "nGetInteropTexture returned 0";
    IDXGIResource* resource = nullptr;
    texture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource));
    const bool matches = resource && wine_stand_ins::resourceOfHandle(handle) == resource;
    release(resource);
    return matches ? std::string() : "the handle was not handed out for the lent texture";
}

namespace {

// What Windows must answer. The integer formats carry sRGB data (Microsoft's
// "Converting data for the color space"), the colour space a swap chain
// starts in, so sRGB must come back presentable. A half-float swap chain
// carries linear scRGB data, so either answer about scRGB leaves the right
// picture: the answer is only reported, not expected (public reports
// differ on it). HDR10 must be presentable on a display in HDR mode;
// elsewhere the answer depends on the display, so a swap chain of the
// library's must be answered as one of the program's own was.
std::string windowsPresentMismatch(DXGI_FORMAT format, bool presentable)
{
    if (implementation != Implementation::Windows || format == DXGI_FORMAT_R16G16B16A16_FLOAT)
        return std::string();
    const bool hdr10 = format == DXGI_FORMAT_R10G10B10A2_UNORM;
    const bool expected = !hdr10 || display.hdr() || display.hdr10Presentable;
    if (presentable == expected)
        return std::string();
    if (!hdr10)
        return "a swap chain of this format reports sRGB, the colour space its data is in, not presentable";
    if (display.hdr())
        return "the display is in HDR mode, yet HDR10 is not presentable";
    return presentable ? "a swap chain of the program's own could not present HDR10 here, yet the library's can"
                       : "a swap chain of the program's own presents HDR10 here, yet the library's cannot";
}

int level(float value)
{
    const float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    return static_cast<int>(clamped * 255.0f + 0.5f);
}

float srgbEncoded(float linear)
{
    const float clamped = linear < 0.0f ? 0.0f : linear > 1.0f ? 1.0f : linear;
    return clamped <= 0.0031308f ? clamped * 12.92f : 1.055f * powf(clamped, 1.0f / 2.4f) - 0.055f;
}

// Format 10 on an HDR display, and format 24 wherever its swap chain is in
// HDR10, which the compositor maps to the display's own levels.
bool tonemapped(DXGI_FORMAT format)
{
    if (implementation != Implementation::Windows)
        return false;
    if (format == DXGI_FORMAT_R16G16B16A16_FLOAT)
        return display.hdr();
    return format == DXGI_FORMAT_R10G10B10A2_UNORM && (display.hdr() || display.hdr10Presentable);
}

// Black stays black through any tone mapping; a lit level stays well above it.
const int kBlackAtMost = 24;

} // namespace

DisplayState display;

IDXGIAdapter* adapterOf(ID3D11Device* device, HRESULT* result)
{
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    *result = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (SUCCEEDED(*result))
        *result = dxgiDevice->GetAdapter(&adapter);
    release(dxgiDevice);
    return SUCCEEDED(*result) ? adapter : nullptr;
}

namespace {

// Whether `output` is the one showing `monitor`; then `display` is read.
// Windows before 10 version 1703 has no IDXGIOutput6, and no HDR either:
// there the output's plain description serves, in sRGB.
bool readDisplay(IDXGIOutput* output, HMONITOR monitor, std::string* whyNot)
{
    IDXGIOutput6* output6 = nullptr;
    HRESULT hr = output->QueryInterface(IID_IDXGIOutput6, reinterpret_cast<void**>(&output6));
    DXGI_OUTPUT_DESC1 desc = {};
    if (SUCCEEDED(hr))
        hr = output6->GetDesc1(&desc);
    release(output6);
    if (hr == E_NOINTERFACE) {
        DXGI_OUTPUT_DESC plain = {};
        hr = output->GetDesc(&plain);
        memcpy(desc.DeviceName, plain.DeviceName, sizeof desc.DeviceName);
        desc.Monitor = plain.Monitor;
        desc.ColorSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    }
    if (FAILED(hr)) {
        *whyNot = "IDXGIOutput6::GetDesc1: " + hresultText(hr);
        return false;
    }
    if (desc.Monitor != monitor)
        return false;
    display.known = true;
    // A fixed array, which nothing promises to end inside.
    const WCHAR* const end = desc.DeviceName + sizeof desc.DeviceName / sizeof desc.DeviceName[0];
    for (const WCHAR* c = desc.DeviceName; c < end && *c; ++c)
        display.name += *c < 128 ? static_cast<char>(*c) : '?';
    display.colorSpace = desc.ColorSpace;
    display.bitsPerColor = desc.BitsPerColor;
    display.maxLuminance = desc.MaxLuminance;
    return true;
}

} // namespace

// On a machine with two adapters the screen may hang on the one the device
// does not run on, so every adapter of the factory is asked.
bool learnDisplay(ID3D11Device* device, POINT at, std::string* whyNot)
{
    HRESULT hr = S_OK;
    IDXGIAdapter* own = adapterOf(device, &hr);
    IDXGIFactory1* factory = nullptr;
    if (own)
        hr = own->GetParent(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory));
    release(own);
    if (FAILED(hr) || !factory) {
        *whyNot = "the device's adapter and factory: " + hresultText(hr);
        return false;
    }
    const HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY);
    *whyNot = "no output of any adapter shows the test windows";
    IDXGIAdapter1* adapter = nullptr;
    for (UINT a = 0; !display.known && factory->EnumAdapters1(a, &adapter) == S_OK; ++a) {
        IDXGIOutput* output = nullptr;
        for (UINT o = 0; !display.known && adapter->EnumOutputs(o, &output) == S_OK; ++o) {
            readDisplay(output, monitor, whyNot);
            release(output);
        }
        release(adapter);
    }
    release(factory);
    if (display.known)
        whyNot->clear();
    return display.known;
}

bool probeHdr10(ID3D11Device* device, std::string* whyNot)
{
    HostWindow window(L"ferrowin HDR10 probe", kProbeSpot.x, kProbeSpot.y, 64, 48);
    if (window.closed()) {
        *whyNot = "no window for the probe";
        return false;
    }
    IDXGISwapChain* swapChain =
        wine_stand_ins::createFlipSwapChain(device, window.hwnd(), DXGI_FORMAT_R10G10B10A2_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    IDXGISwapChain3* swapChain3 = nullptr;
    HRESULT hr = swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3));
    UINT support = 0;
    if (SUCCEEDED(hr))
        hr = swapChain3->CheckColorSpaceSupport(DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, &support);
    release(swapChain3);
    wine_stand_ins::letGoOfSwapChain(device, &swapChain);
    display.hdr10Answer = hr;
    display.hdr10Presentable = SUCCEEDED(hr) && (support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT);
    return true;
}

Rgb expectedOnScreen(const LinearColor& written, DXGI_FORMAT format)
{
    if (implementation == Implementation::Windows && format == DXGI_FORMAT_R16G16B16A16_FLOAT && !display.hdr())
        return Rgb{level(srgbEncoded(written.r)), level(srgbEncoded(written.g)), level(srgbEncoded(written.b))};
    return Rgb{level(written.r), level(written.g), level(written.b)};
}

bool shownAs(const Rgb& seen, const Rgb& expected, DXGI_FORMAT format)
{
    if (tonemapped(format)) {
        auto lit = [](int value) { return value > kBlackAtMost; };
        if (format == DXGI_FORMAT_R10G10B10A2_UNORM)
            return lit(seen.r + seen.g + seen.b) == lit(expected.r + expected.g + expected.b);
        return lit(seen.r) == lit(expected.r) && lit(seen.g) == lit(expected.g) && lit(seen.b) == lit(expected.b);
    }
    const int tolerance = 12;
    return abs(seen.r - expected.r) <= tolerance && abs(seen.g - expected.g) <= tolerance &&
           abs(seen.b - expected.b) <= tolerance;
}

DXGI_COLOR_SPACE_TYPE defaultColorSpace(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT ? DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709
                                                    : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

std::string colorSpaceMismatch(const std::vector<library_watch::ColorSpaceQuery>& queries,
                               const std::vector<library_watch::ColorSpaceChange>& changes, DXGI_FORMAT format)
{
    const DXGI_COLOR_SPACE_TYPE expected = formatCase(format).colorSpace;
    if (queries.size() != 1)
        return std::to_string(queries.size()) + " CheckColorSpaceSupport call(s), expected 1";
    const library_watch::ColorSpaceQuery& query = queries[0];
    if (query.colorSpace != expected)
        return "CheckColorSpaceSupport asked for colour space " + std::to_string(query.colorSpace) + ", expected " +
               std::to_string(expected);
    const bool presentable =
        SUCCEEDED(query.result) && (query.support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT);
    const std::string windowsWrong = windowsPresentMismatch(format, presentable);
    if (!windowsWrong.empty())
        return windowsWrong + ": CheckColorSpaceSupport gave " + hresultText(query.result) + ", support " +
               std::to_string(query.support);
    // First back to the format's default, so that the answer is the
    // display's and not that of the colour space in effect.
    const DXGI_COLOR_SPACE_TYPE initial = defaultColorSpace(format);
    if (changes.empty() || changes[0].colorSpace != initial || changes[0].order > query.order ||
        changes[0].swapChain != query.swapChain)
        return "no SetColorSpace1(" + std::to_string(initial) +
               ") on the swap chain asked before CheckColorSpaceSupport, to put it back in its format's default";
    if (implementation == Implementation::Windows && FAILED(changes[0].result))
        return "SetColorSpace1 of the format's default failed: " + hresultText(changes[0].result);
    if (!presentable)
        return changes.size() == 1 ? std::string()
                                   : "SetColorSpace1(" + std::to_string(changes[1].colorSpace) +
                                         ") was called though CheckColorSpaceSupport gave " +
                                         hresultText(query.result) + ", support " + std::to_string(query.support);
    if (changes.size() != 2)
        return std::to_string(changes.size() - 1) +
               " SetColorSpace1 call(s) after the PRESENT bit, expected 1 beside the default's";
    if (changes[1].swapChain != query.swapChain)
        return "SetColorSpace1 was called on another swap chain";
    if (changes[1].colorSpace != expected)
        return "SetColorSpace1 was given colour space " + std::to_string(changes[1].colorSpace);
    if (FAILED(changes[1].result))
        return "SetColorSpace1 failed: " + hresultText(changes[1].result);
    return std::string();
}

std::string colorSpaceCallsMismatch(DXGI_FORMAT format)
{
    std::vector<library_watch::ColorSpaceQuery> queries;
    std::vector<library_watch::ColorSpaceChange> changes;
    library_watch::takeColorSpaceCalls(&queries, &changes);
    return colorSpaceMismatch(queries, changes, format);
}

namespace {

std::string presentText(UINT syncInterval, UINT flags)
{
    char text[48];
    snprintf(text, sizeof text, "Present(%u, 0x%X)", syncInterval, flags);
    return text;
}

} // namespace

std::string presentCallsMismatch(int interval)
{
    const std::vector<library_watch::PresentCall> calls = library_watch::takePresentCalls();
    if (calls.empty())
        return "no Present of the library's reached the platform";
    const UINT expectedInterval = interval < 0 ? 0u : static_cast<UINT>(interval);
    for (const library_watch::PresentCall& call : calls) {
        const UINT expectedFlags =
            expectedInterval == 0 && call.tearingSwapChain ? UINT(DXGI_PRESENT_ALLOW_TEARING) : 0u;
        if (call.syncInterval != expectedInterval || call.flags != expectedFlags)
            return "the library called " + presentText(call.syncInterval, call.flags) + ", expected " +
                   presentText(expectedInterval, expectedFlags) + " on a swap chain made " +
                   (call.tearingSwapChain ? "with" : "without") + " the tearing flag";
    }
    return std::string();
}

std::string boundRenderTarget(jlong context)
{
    ID3D11Device* device = ferrowin.device(context);
    if (!device)
        return "nGetDevice returned 0";
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    ID3D11RenderTargetView* bound[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    immediate->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, bound, nullptr);
    release(immediate);
    std::string what;
    for (int slot = 0; slot < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        if (bound[slot])
            what += (what.empty() ? "a view is bound in render target slot " : ", ") + std::to_string(slot);
        release(bound[slot]);
    }
    return what;
}

std::string swapChainsLeftBehind(std::vector<IDXGISwapChain*>* swapChains)
{
    std::string leftovers;
    auto add = [&](const std::string& what) { leftovers += (leftovers.empty() ? "" : "; ") + what; };
    for (IDXGISwapChain* swapChain : *swapChains) {
        if (!library_watch::freedByFlush(swapChain))
            add("no Flush of the immediate context found the swap chain let go and nothing of it bound, so it "
                "would keep its window from the next one");
        const ULONG remaining = library_watch::dropSwapChain(swapChain);
        if (remaining != 0)
            add(std::to_string(remaining) + " reference(s) still keep a swap chain alive");
    }
    swapChains->clear();
    return leftovers;
}

namespace {

// Once the device is gone, nothing of the library's may hold what it
// reached from the device: an adapter holds its factory, so adapters go
// first.
void dropParents(const std::vector<IUnknown*>& objects, ULONG platformKeeps, const char* what,
                 std::string* leftovers)
{
    for (IUnknown* object : objects) {
        const ULONG remaining = object->Release();
        if (remaining != platformKeeps)
            *leftovers += (leftovers->empty() ? "" : "; ") + std::to_string(remaining) + " reference(s) still keep " +
                          what + " alive, where the platform itself keeps " + std::to_string(platformKeeps);
    }
}

} // namespace

std::string leftBehind(library_watch::Opened opened)
{
    std::string leftovers = swapChainsLeftBehind(&opened.swapChains);
    for (ID3D11Device* device : opened.devices) {
        const ULONG remaining = device->Release();
        if (remaining != 0)
            leftovers += (leftovers.empty() ? "" : "; ") + std::to_string(remaining) +
                         " reference(s) still keep a device alive";
    }
    const library_watch::Residue residue = library_watch::adapterResidue();
    dropParents(opened.adapters, residue.adapter, "the adapter IDXGIDevice::GetAdapter gave the library",
                &leftovers);
    dropParents(opened.factories, residue.factory, "the factory the library's IDXGIAdapter::GetParent gave it",
                &leftovers);
    return leftovers;
}

void checkDestroyLeavesNothing(jlong context, library_watch::Opened opened, const std::string& what)
{
    ferrowin.destroy(context);
    const std::string leftovers = leftBehind(opened);
    check(leftovers.empty(), what, leftovers);
}

jlong createOrFail(const std::string& name, HWND window, int width, int height, DXGI_FORMAT format, bool tearing,
                   library_watch::Opened* opened)
{
    const jlong context = ferrowin.create(window, width, height, format, tearing);
    *opened = library_watch::takeOpened();
    if (!context) {
        check(false, name + ": nCreate", quoted(lastErrorText()));
        leftBehind(*opened);
    } else {
        presentLostFrame(context, LostFrame::NewSwapChain);
    }
    return context;
}

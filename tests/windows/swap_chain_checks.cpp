#include "sections.h"

#include <dxgi1_2.h>

#include <string>
#include <vector>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "share_picture.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

const int kWindowWidth = 320;
const int kWindowHeight = 240;

const UINT kWindowAssociationFlags = DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES;

struct ContractCase {
    DXGI_FORMAT format;
    bool tearing;
};

// Every format the host may ask for, with and without tearing between them.
const ContractCase kContractCases[] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, false},
    {DXGI_FORMAT_R8G8B8A8_UNORM, true},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, false},
    {DXGI_FORMAT_R10G10B10A2_UNORM, true},
};

std::string numberText(unsigned long value)
{
    return std::to_string(value);
}

// What the swap chain itself says it is, against the contract: two buffers
// of the host's format at `width` x `height`, flip-discard, windowed on the
// host's window, one sample, render-target output only, and no flag but the
// tearing one, which only a host that asked for tearing gets.
std::string descriptionMismatch(IDXGISwapChain* swapChain, HWND window, const ContractCase& contract, int width,
                                int height)
{
    IDXGISwapChain1* swapChain1 = nullptr;
    HRESULT hr = swapChain->QueryInterface(IID_IDXGISwapChain1, reinterpret_cast<void**>(&swapChain1));
    if (FAILED(hr) || !swapChain1)
        return "the swap chain has no IDXGISwapChain1: " + hresultText(hr);
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullscreen = {};
    HWND output = nullptr;
    hr = swapChain1->GetDesc1(&desc);
    std::string wrong;
    if (FAILED(hr))
        wrong = "GetDesc1: " + hresultText(hr);
    else if (FAILED(hr = swapChain1->GetFullscreenDesc(&fullscreen)))
        wrong = "GetFullscreenDesc: " + hresultText(hr);
    else if (FAILED(hr = swapChain1->GetHwnd(&output)))
        wrong = "GetHwnd: " + hresultText(hr);
    release(swapChain1);
    if (!wrong.empty())
        return wrong;
    const UINT usage = desc.BufferUsage & ~UINT(DXGI_USAGE_BACK_BUFFER);
    const UINT others = desc.Flags & ~UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
    if (desc.BufferCount != 2)
        return "BufferCount is " + numberText(desc.BufferCount) + ", not 2";
    if (desc.SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD)
        return "SwapEffect is " + numberText(desc.SwapEffect) + ", not DXGI_SWAP_EFFECT_FLIP_DISCARD (4)";
    if (desc.Format != contract.format)
        return "Format is " + numberText(desc.Format) + ", not " + numberText(contract.format);
    if (static_cast<int>(desc.Width) != width || static_cast<int>(desc.Height) != height)
        return "the buffers are " + sizeText(static_cast<int>(desc.Width), static_cast<int>(desc.Height)) +
               ", not " + sizeText(width, height);
    if (desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0)
        return "SampleDesc is " + numberText(desc.SampleDesc.Count) + " x quality " +
               numberText(desc.SampleDesc.Quality) + ", not 1 x quality 0";
    if (usage != DXGI_USAGE_RENDER_TARGET_OUTPUT)
        return "BufferUsage is 0x" + hexText(desc.BufferUsage) + ", not DXGI_USAGE_RENDER_TARGET_OUTPUT (0x20)";
    if (desc.Stereo)
        return "Stereo is TRUE";
    if (others != 0)
        return "Flags are 0x" + hexText(desc.Flags) + ": more than DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING";
    if (!contract.tearing && (desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING))
        return "DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING, which the host did not ask for";
    if (!fullscreen.Windowed)
        return "the swap chain is not windowed";
    if (output != window)
        return "GetHwnd gives another window";
    return std::string();
}

// One MakeWindowAssociation, made once CreateSwapChain succeeded, on the
// factory that made the swap chain, for the host's window, with
// DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES; a refusal is the
// platform's and ends nothing.
std::string associationMismatch(const std::vector<library_watch::FactoryCall>& calls, HWND window)
{
    using Kind = library_watch::FactoryCall::Kind;
    IUnknown* madeOn = nullptr;
    int associations = 0;
    for (const library_watch::FactoryCall& call : calls) {
        if (call.kind == Kind::CreateSwapChain) {
            if (call.swapChain)
                madeOn = call.factory;
            continue;
        }
        ++associations;
        if (!madeOn)
            return "MakeWindowAssociation came before any CreateSwapChain succeeded";
        if (call.factory != madeOn)
            return "MakeWindowAssociation was called on another factory than the one that made the swap chain";
        if (call.window != window)
            return "MakeWindowAssociation was given another window";
        if (call.flags != kWindowAssociationFlags)
            return "MakeWindowAssociation was given flags 0x" + hexText(call.flags) +
                   ", not DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES (0x3)";
    }
    if (associations != 1)
        return std::to_string(associations) + " MakeWindowAssociation calls, expected 1";
    return std::string();
}

// One ResizeBuffers that keeps the swap chain's two buffers and format: 0
// keeps each, as Microsoft's page says, and so does its own value.
std::string resizeMismatch(const std::vector<library_watch::ResizeCall>& calls, const ContractCase& contract)
{
    if (calls.size() != 1)
        return std::to_string(calls.size()) + " ResizeBuffers calls, expected 1";
    const library_watch::ResizeCall& call = calls[0];
    if (call.bufferCount != 0 && call.bufferCount != 2)
        return "ResizeBuffers was given a buffer count of " + numberText(call.bufferCount) + ", not 0 or 2";
    if (call.format != DXGI_FORMAT_UNKNOWN && call.format != contract.format)
        return "ResizeBuffers was given format " + numberText(call.format) + ", not DXGI_FORMAT_UNKNOWN or " +
               numberText(contract.format);
    return std::string();
}

void checkContract(const ContractCase& contract)
{
    const std::string name = std::string("the swap chain of a ") + formatCase(contract.format).name + " context" +
                             (contract.tearing ? " that asked for tearing" : "");
    currentStep = name + ": nCreate";
    TestWindow window(L"ferrowin swap chain", kMainSpot, kWindowWidth, kWindowHeight);
    library_watch::takeFactoryCalls();
    library_watch::Opened opened;
    const jlong context = createOrFail(name, window.hwnd(), 160, 120, contract.format, contract.tearing, &opened);
    const std::vector<library_watch::FactoryCall> calls = library_watch::takeFactoryCalls();
    if (!context)
        return;
    if (opened.swapChains.size() != 1) {
        check(false, name + ": nCreate makes one swap chain",
              std::to_string(opened.swapChains.size()) + " swap chains");
        checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
        return;
    }
    IDXGISwapChain* swapChain = opened.swapChains[0];
    std::string wrong = descriptionMismatch(swapChain, window.hwnd(), contract, kWindowWidth, kWindowHeight);
    check(wrong.empty(),
          name + ": GetDesc1 gives two buffers of the host's format at the client area's size, "
                 "DXGI_SWAP_EFFECT_FLIP_DISCARD, windowed on the host's window, one sample, render-target output",
          wrong);
    wrong = associationMismatch(calls, window.hwnd());
    check(wrong.empty(),
          name + ": nCreate tells the swap chain's factory MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER | "
                 "DXGI_MWA_NO_WINDOW_CHANGES), so that Alt+Enter stays the host's",
          wrong);

    currentStep = name + ": nResize";
    library_watch::takeResizeCalls();
    wrong = ferrowin.resize(context, 200, 150) ? resizeMismatch(library_watch::takeResizeCalls(), contract)
                                               : "nResize returned false";
    if (wrong.empty())
        wrong = descriptionMismatch(swapChain, window.hwnd(), contract, 200, 150);
    if (wrong.empty() && !library_watch::takeFactoryCalls().empty())
        wrong = "nResize called the factory";
    check(wrong.empty(),
          name + ": nResize(200 x 150) keeps the buffer count and format in ResizeBuffers, and GetDesc1 then gives "
                 "the same swap chain at 200 x 150",
          wrong);
    currentStep = name + ": nDestroy";
    checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
}

// What the wrapper's setMaximumFrameLatency does on the lent device, and
// what a host reads back: Microsoft's IDXGIDevice1 pages give the default,
// 3, and 0 as the way back to it.
std::string latencyMismatch(IDXGIDevice1* dxgiDevice, UINT value, UINT expected, bool* lacked, std::string* step)
{
    HRESULT hr = dxgiDevice->SetMaximumFrameLatency(value);
    if (hr == E_NOTIMPL) {
        *lacked = true;
        *step = "IDXGIDevice1::SetMaximumFrameLatency(" + numberText(value) + ") gives E_NOTIMPL";
        return *step;
    }
    if (FAILED(hr))
        return "SetMaximumFrameLatency(" + numberText(value) + "): " + hresultText(hr);
    UINT read = 0;
    hr = dxgiDevice->GetMaximumFrameLatency(&read);
    if (FAILED(hr))
        return "GetMaximumFrameLatency: " + hresultText(hr);
    if (read != expected)
        return "GetMaximumFrameLatency gives " + numberText(read) + ", not " + numberText(expected);
    return std::string();
}

} // namespace

// The contract fixes the swap chain: two flip-discard buffers in the host's
// format on the host's window, and Alt+Enter left to the host. Some
// implementations never switch to full screen on Alt+Enter, so only the call
// itself can show that the library asked.
void checkSwapChainContract()
{
    for (const ContractCase& contract : kContractCases)
        checkContract(contract);
}

// A game host lowers the queue of frames the lent device may run ahead.
void checkFrameLatency()
{
    const std::string name = "the lent device's maximum frame latency";
    currentStep = name + ": nCreate";
    TestWindow window(L"ferrowin frame latency", kMainSpot, kWindowWidth, kWindowHeight);
    library_watch::Opened opened;
    const jlong context =
        createOrFail(name, window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, false, &opened);
    if (!context)
        return;
    ID3D11Device* device = ferrowin.device(context);
    IDXGIDevice1* dxgiDevice = nullptr;
    HRESULT hr = device->QueryInterface(IID_IDXGIDevice1, reinterpret_cast<void**>(&dxgiDevice));
    UINT initial = 0;
    if (FAILED(hr) || !dxgiDevice)
        notAvailable(name, "QueryInterface(IID_IDXGIDevice1) of the lent device gives " + hresultText(hr));
    else if ((hr = dxgiDevice->GetMaximumFrameLatency(&initial)) == E_NOTIMPL)
        notAvailable(name, "IDXGIDevice1::GetMaximumFrameLatency gives E_NOTIMPL");
    else if (FAILED(hr))
        check(false, name + ": GetMaximumFrameLatency of a new device", hresultText(hr));
    if (dxgiDevice && SUCCEEDED(hr)) {
        check(initial == 3, name + ": a new device's is Windows' default, 3",
              "GetMaximumFrameLatency gives " + numberText(initial));
        // 0 last: the default again, as the wrapper's reset leaves it.
        const UINT values[] = {1, 16, 0};
        for (UINT value : values) {
            currentStep = name + ": " + numberText(value);
            bool lacked = false;
            std::string step;
            std::string wrong = latencyMismatch(dxgiDevice, value, value ? value : 3, &lacked, &step);
            if (lacked) {
                notAvailable(name, step);
                break;
            }
            for (int frame = 0; frame < 2 && wrong.empty(); ++frame)
                presentsPattern(window, context, &wrong);
            check(wrong.empty(),
                  name + ": SetMaximumFrameLatency(" + numberText(value) + ") on the lent device, then " +
                      "GetMaximumFrameLatency gives " + numberText(value ? value : 3) +
                      (value ? "" : " (the default)") + ", and frames presented after it show",
                  wrong);
        }
    }
    release(dxgiDevice);
    currentStep = name + ": nDestroy";
    checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
}

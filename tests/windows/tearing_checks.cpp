#include "sections.h"

#include <dxgi1_6.h>

#include <mutex>
#include <string>
#include <vector>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "vtable_slots.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

using CheckFeatureSupportMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory5*, DXGI_FEATURE, void*, UINT);
using PresentMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT);
using CreateSwapChainMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory*, IUnknown*, DXGI_SWAP_CHAIN_DESC*,
                                                           IDXGISwapChain**);
using ResizeBuffersMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT, UINT, DXGI_FORMAT, UINT);
using QueryInterfaceMethod = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, REFIID, void**);

CheckFeatureSupportMethod platformCheckFeatureSupport = nullptr;
PresentMethod platformPresent = nullptr;
CreateSwapChainMethod platformCreateSwapChain = nullptr;
ResizeBuffersMethod platformResizeBuffers = nullptr;
QueryInterfaceMethod platformFactoryQueryInterface = nullptr;

// Systems simulated in this process, over whatever the stand-ins put in
// place. Every one but the platform itself refuses every tearing present.
enum class System {
    Platform,
    // A display path or a driver without tearing, or a remote session:
    // Windows there accepts a swap chain made with the tearing flag and
    // reports no support.
    NoTearing,
    // CheckFeatureSupport fails, and leaves TRUE where its answer goes.
    FailingCheck,
    // A DXGI older than 1.5: the factory has no IDXGIFactory5 (nor 6 or 7).
    NoFactory5,
    // CheckFeatureSupport says yes, and CreateSwapChain still refuses a swap
    // chain with the tearing flag.
    FlagRefused,
};
System simulated = System::Platform;

const HRESULT kFlagRefusal = DXGI_ERROR_INVALID_CALL;

struct SwapChainRequest {
    DXGI_SWAP_CHAIN_DESC desc;
    HRESULT result;
};

std::mutex countLock;
int tearingQueries = 0;
int presentsAtZero = 0;
int tearingPresents = 0;
std::vector<SwapChainRequest> requests;
std::vector<UINT> resizeFlags;

HRESULT STDMETHODCALLTYPE checkFeatureSupportSimulated(IDXGIFactory5* self, DXGI_FEATURE feature, void* data,
                                                       UINT size)
{
    const bool tearingAsked = feature == DXGI_FEATURE_PRESENT_ALLOW_TEARING;
    if (tearingAsked) {
        std::lock_guard<std::mutex> guard(countLock);
        ++tearingQueries;
    }
    const bool answered = tearingAsked && data && size == sizeof(BOOL);
    if (answered && simulated == System::NoTearing) {
        *static_cast<BOOL*>(data) = FALSE;
        return S_OK;
    }
    if (answered && simulated == System::FailingCheck) {
        *static_cast<BOOL*>(data) = TRUE;
        return E_FAIL;
    }
    if (answered && simulated == System::FlagRefused) {
        *static_cast<BOOL*>(data) = TRUE;
        return S_OK;
    }
    return platformCheckFeatureSupport(self, feature, data, size);
}

HRESULT STDMETHODCALLTYPE presentSimulated(IDXGISwapChain* self, UINT syncInterval, UINT flags)
{
    const bool tearing = (flags & DXGI_PRESENT_ALLOW_TEARING) != 0;
    {
        std::lock_guard<std::mutex> guard(countLock);
        presentsAtZero += syncInterval == 0 ? 1 : 0;
        tearingPresents += tearing ? 1 : 0;
    }
    if (simulated != System::Platform && tearing)
        return DXGI_ERROR_INVALID_CALL;
    return platformPresent(self, syncInterval, flags);
}

HRESULT STDMETHODCALLTYPE createSwapChainSimulated(IDXGIFactory* self, IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                                   IDXGISwapChain** swapChain)
{
    HRESULT hr = kFlagRefusal;
    if (simulated == System::FlagRefused && desc && (desc->Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING)) {
        if (swapChain)
            *swapChain = nullptr;
    } else {
        hr = platformCreateSwapChain(self, device, desc, swapChain);
    }
    if (desc) {
        std::lock_guard<std::mutex> guard(countLock);
        requests.push_back(SwapChainRequest{*desc, hr});
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE resizeBuffersRecorded(IDXGISwapChain* self, UINT bufferCount, UINT width, UINT height,
                                                DXGI_FORMAT format, UINT flags)
{
    {
        std::lock_guard<std::mutex> guard(countLock);
        resizeFlags.push_back(flags);
    }
    return platformResizeBuffers(self, bufferCount, width, height, format, flags);
}

HRESULT STDMETHODCALLTYPE factoryQueryInterfaceSimulated(IUnknown* self, REFIID riid, void** object)
{
    if (simulated == System::NoFactory5 &&
        (riid == IID_IDXGIFactory5 || riid == IID_IDXGIFactory6 || riid == IID_IDXGIFactory7)) {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    return platformFactoryQueryInterface(self, riid, object);
}

void resetCounts()
{
    std::lock_guard<std::mutex> guard(countLock);
    tearingQueries = presentsAtZero = tearingPresents = 0;
    requests.clear();
    resizeFlags.clear();
}

template <typename Method>
bool replace(void* object, size_t slot, void* replacement, Method* original, std::string* whyNot)
{
    *original = reinterpret_cast<Method>(wine_stand_ins::replaceMethod(object, slot, replacement, whyNot));
    return *original != nullptr;
}

// Over whatever the stand-ins and the watch put in place.
bool simulateTearingSystems(const HostWindow& probeWindow, std::string* whyNot)
{
    IDXGIFactory* factory = wine_stand_ins::factoryOf(ownDevice, whyNot);
    if (!factory)
        return false;
    IDXGIFactory5* factory5 = nullptr;
    const HRESULT hr = factory->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5));
    if (FAILED(hr) || !factory5) {
        release(factory);
        *whyNot = "this DXGI has no IDXGIFactory5: " + hresultText(hr);
        return false;
    }
    const bool factoryReplaced =
        replace(factory5, kCheckFeatureSupportSlot, reinterpret_cast<void*>(&checkFeatureSupportSimulated),
                &platformCheckFeatureSupport, whyNot) &&
        replace(factory, kCreateSwapChainSlot, reinterpret_cast<void*>(&createSwapChainSimulated),
                &platformCreateSwapChain, whyNot) &&
        replace(factory, kQueryInterfaceSlot, reinterpret_cast<void*>(&factoryQueryInterfaceSimulated),
                &platformFactoryQueryInterface, whyNot);
    release(factory5);
    release(factory);
    if (!factoryReplaced)
        return false;
    IDXGISwapChain* swapChain = wine_stand_ins::createFlipSwapChain(ownDevice, probeWindow.hwnd(),
                                                                    DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    const bool chainReplaced =
        replace(swapChain, kPresentSlot, reinterpret_cast<void*>(&presentSimulated), &platformPresent, whyNot) &&
        replace(swapChain, kResizeBuffersSlot, reinterpret_cast<void*>(&resizeBuffersRecorded),
                &platformResizeBuffers, whyNot);
    wine_stand_ins::letGoOfSwapChain(ownDevice, &swapChain);
    return chainReplaced;
}

bool platformSupportsTearing(std::string* answer)
{
    IDXGIFactory* factory = wine_stand_ins::factoryOf(ownDevice, answer);
    IDXGIFactory5* factory5 = nullptr;
    if (factory)
        factory->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5));
    release(factory);
    BOOL supported = FALSE;
    const HRESULT hr = factory5 ? factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &supported,
                                                                sizeof supported)
                                : E_NOINTERFACE;
    release(factory5);
    *answer = "CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING) gives " + hresultText(hr) + ", " +
              (supported ? "TRUE" : "FALSE");
    return SUCCEEDED(hr) && supported;
}

std::string flagsText(UINT flags)
{
    return (flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) ? "with the tearing flag" : "without the tearing flag";
}

std::string requestText(const SwapChainRequest& request)
{
    return "CreateSwapChain " + flagsText(request.desc.Flags) + " gave " + hresultText(request.result);
}

// The retry changes the flag and nothing else.
bool sameButTearing(const DXGI_SWAP_CHAIN_DESC& a, const DXGI_SWAP_CHAIN_DESC& b)
{
    const UINT others = ~UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
    return a.BufferDesc.Width == b.BufferDesc.Width && a.BufferDesc.Height == b.BufferDesc.Height &&
           a.BufferDesc.Format == b.BufferDesc.Format && a.SampleDesc.Count == b.SampleDesc.Count &&
           a.BufferUsage == b.BufferUsage && a.BufferCount == b.BufferCount && a.OutputWindow == b.OutputWindow &&
           a.Windowed == b.Windowed && a.SwapEffect == b.SwapEffect && (a.Flags & others) == (b.Flags & others);
}

// What nCreate asked CreateSwapChain for: one swap chain with the flag where
// the system tears; one without it where the system says no, cannot say, or
// has no IDXGIFactory5; and where the flag itself is refused, one with it
// and once more without it.
std::string requestsMismatch(const std::vector<SwapChainRequest>& made, bool tearing)
{
    std::string seen;
    for (const SwapChainRequest& request : made)
        seen += (seen.empty() ? "" : ", then ") + requestText(request);
    if (simulated == System::FlagRefused) {
        if (made.size() != 2 || !(made[0].desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) ||
            made[0].result != kFlagRefusal || (made[1].desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) ||
            FAILED(made[1].result))
            return seen.empty() ? "no CreateSwapChain" : seen;
        if (!sameButTearing(made[0].desc, made[1].desc))
            return "the second CreateSwapChain differs from the first in more than the tearing flag";
        return std::string();
    }
    const bool flagged = made.size() == 1 && (made[0].desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0;
    if (made.size() != 1 || FAILED(made[0].result) || flagged != tearing)
        return seen.empty() ? "no CreateSwapChain" : seen;
    return std::string();
}

const char* requestsExpected()
{
    switch (simulated) {
    case System::Platform:
        return "nCreate makes its swap chain with the tearing flag, at once";
    case System::FlagRefused:
        return "nCreate's CreateSwapChain with the tearing flag is refused, and its one retry, without the flag and "
               "otherwise the same, makes the swap chain";
    default:
        break;
    }
    return "nCreate makes its swap chain without the tearing flag, at once";
}

// Interval-0 frames of a context that asked for tearing, before and after a
// resize: each shows, and carries the tearing flag exactly when `tearing`,
// as ResizeBuffers carries the swap chain's.
void checkTearingFrames(const std::string& name, bool tearing)
{
    currentStep = name;
    TestWindow window(L"ferrowin tearing", kMainSpot, 320, 240);
    resetCounts();
    library_watch::Opened opened;
    const jlong context = createOrFail(name, window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, true, &opened);
    if (!context)
        return;
    int queries = 0;
    std::vector<SwapChainRequest> made;
    {
        std::lock_guard<std::mutex> guard(countLock);
        queries = tearingQueries;
        made = requests;
    }
    // Without IDXGIFactory5 there is nothing to ask.
    if (simulated != System::NoFactory5)
        check(queries > 0, name + ": nCreate asks CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING)",
              "it was not asked");
    check(requestsMismatch(made, tearing).empty(), name + ": " + requestsExpected(), requestsMismatch(made, tearing));
    if (simulated == System::FlagRefused && opened.swapChains.size() == 1) {
        DXGI_SWAP_CHAIN_DESC desc = {};
        const HRESULT hr = opened.swapChains[0]->GetDesc(&desc);
        check(SUCCEEDED(hr) && !(desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING),
              name + ": the swap chain's own description has no tearing flag",
              SUCCEEDED(hr) ? "its Flags are " + std::to_string(desc.Flags) : "GetDesc: " + hresultText(hr));
    }
    ferrowin.setSwapInterval(context, 0);
    const char* const stages[2] = {"", " after nResize(200 x 150)"};
    for (const char* stage : stages) {
        std::string wrong;
        resetCounts();
        if (*stage && !ferrowin.resize(context, 200, 150)) {
            wrong = "nResize returned false";
        } else {
            {
                std::lock_guard<std::mutex> guard(countLock);
                for (UINT flags : resizeFlags) {
                    if (wrong.empty() && ((flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0) != tearing)
                        wrong = "ResizeBuffers was given flags " + std::to_string(flags) + " where the swap chain " +
                                (tearing ? "tears" : "must not tear");
                }
                if (wrong.empty() && *stage && resizeFlags.size() != 1)
                    wrong = std::to_string(resizeFlags.size()) + " ResizeBuffers calls, expected 1";
            }
            if (wrong.empty())
                resetCounts();
            for (int frame = 0; frame < 2 && wrong.empty(); ++frame)
                presentsPattern(window, context, &wrong);
            std::lock_guard<std::mutex> guard(countLock);
            if (wrong.empty() && presentsAtZero != 2)
                wrong = std::to_string(presentsAtZero) + " of 2 presents were at interval 0";
            else if (wrong.empty() && tearingPresents != (tearing ? 2 : 0))
                wrong = std::to_string(tearingPresents) + " of 2 presents carried DXGI_PRESENT_ALLOW_TEARING";
        }
        check(wrong.empty(),
              name + stage + ": interval-0 frames show, " +
                  (tearing ? "each presented with DXGI_PRESENT_ALLOW_TEARING" : "none presented with tearing") +
                  (*stage ? std::string(", and ResizeBuffers got the swap chain's own tearing flag") : std::string()),
              wrong);
    }
    checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
}

struct SimulatedSystem {
    System system;
    const char* name;
    const char* simulation;
};

const SimulatedSystem kSimulatedSystems[] = {
    {System::NoTearing, "tearing asked on a system without it",
     "CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING) answers FALSE"},
    {System::FailingCheck, "tearing asked where CheckFeatureSupport fails",
     "CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING) fails with E_FAIL, leaving TRUE in its answer"},
    {System::NoFactory5, "tearing asked of a DXGI without IDXGIFactory5",
     "the factory's QueryInterface answers E_NOINTERFACE for IDXGIFactory5, 6 and 7"},
    {System::FlagRefused, "tearing asked where CreateSwapChain refuses the tearing flag",
     "CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING) answers TRUE, and CreateSwapChain refuses a swap "
     "chain with DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING with DXGI_ERROR_INVALID_CALL"},
};

} // namespace

// Whether tearing works is what CheckFeatureSupport says, not whether a swap
// chain with the flag can be made: on a system that reports no support,
// cannot report it, or has no IDXGIFactory5, a host that asked for tearing
// gets a swap chain without it and still gets its frames; where the flag is
// refused all the same, one retry without it must be taken, and the context
// must then never pass the flag on; where tearing is supported, interval-0
// frames tear.
void checkTearingSupport(const HostWindow& probeWindow)
{
    currentStep = "tearing support";
    std::string why;
    std::string answer;
    const bool supported = platformSupportsTearing(&answer);
    note("the platform's %s", answer.c_str());
    if (!simulateTearingSystems(probeWindow, &why)) {
        check(false, "the program can simulate systems with and without tearing", why);
        return;
    }
    if (supported)
        checkTearingFrames("tearing asked where the system supports it", true);
    else
        skipCheck("tearing asked where the system supports it", "the platform itself reports no tearing support");
    for (const SimulatedSystem& system : kSimulatedSystems) {
        simulated = system.system;
        note("simulated: %s, and every DXGI_PRESENT_ALLOW_TEARING present is refused with DXGI_ERROR_INVALID_CALL",
             system.simulation);
        checkTearingFrames(system.name, false);
    }
    simulated = System::Platform;
}

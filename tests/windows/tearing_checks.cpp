#include "sections.h"

#include <dxgi1_5.h>

#include <mutex>
#include <string>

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

CheckFeatureSupportMethod platformCheckFeatureSupport = nullptr;
PresentMethod platformPresent = nullptr;

// A system without tearing, simulated in this process: a display path or a
// driver without it, or a remote session. Windows there accepts a swap chain
// made with the tearing flag, reports no support, and refuses every tearing
// present.
bool tearingUnsupported = false;

std::mutex countLock;
int tearingQueries = 0;
int presentsAtZero = 0;
int tearingPresents = 0;

HRESULT STDMETHODCALLTYPE checkFeatureSupportSimulated(IDXGIFactory5* self, DXGI_FEATURE feature, void* data,
                                                       UINT size)
{
    if (feature == DXGI_FEATURE_PRESENT_ALLOW_TEARING) {
        std::lock_guard<std::mutex> guard(countLock);
        ++tearingQueries;
    }
    if (tearingUnsupported && feature == DXGI_FEATURE_PRESENT_ALLOW_TEARING && data && size == sizeof(BOOL)) {
        *static_cast<BOOL*>(data) = FALSE;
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
    if (tearingUnsupported && tearing)
        return DXGI_ERROR_INVALID_CALL;
    return platformPresent(self, syncInterval, flags);
}

void resetCounts()
{
    std::lock_guard<std::mutex> guard(countLock);
    tearingQueries = presentsAtZero = tearingPresents = 0;
}

// Over whatever the stand-ins put in place.
bool simulateTearingSystems(const HostWindow& probeWindow, std::string* whyNot)
{
    IDXGIFactory* factory = wine_stand_ins::factoryOf(ownDevice, whyNot);
    if (!factory)
        return false;
    IDXGIFactory5* factory5 = nullptr;
    const HRESULT hr = factory->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5));
    release(factory);
    if (FAILED(hr) || !factory5) {
        *whyNot = "this DXGI has no IDXGIFactory5: " + hresultText(hr);
        return false;
    }
    platformCheckFeatureSupport = reinterpret_cast<CheckFeatureSupportMethod>(wine_stand_ins::replaceMethod(
        factory5, kCheckFeatureSupportSlot, reinterpret_cast<void*>(&checkFeatureSupportSimulated), whyNot));
    release(factory5);
    if (!platformCheckFeatureSupport)
        return false;
    IDXGISwapChain* swapChain = wine_stand_ins::createFlipSwapChain(ownDevice, probeWindow.hwnd(),
                                                                    DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    platformPresent = reinterpret_cast<PresentMethod>(
        wine_stand_ins::replaceMethod(swapChain, kPresentSlot, reinterpret_cast<void*>(&presentSimulated), whyNot));
    wine_stand_ins::letGoOfSwapChain(ownDevice, &swapChain);
    return platformPresent != nullptr;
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

// Interval-0 frames of a context that asked for tearing, before and after a
// resize: each shows, and carries the tearing flag exactly when `tearing`.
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
    {
        std::lock_guard<std::mutex> guard(countLock);
        queries = tearingQueries;
    }
    check(queries > 0, name + ": nCreate asks CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING)",
          "it was not asked");
    ferrowin.setSwapInterval(context, 0);
    const char* const stages[2] = {"", " after nResize(200 x 150)"};
    for (const char* stage : stages) {
        std::string wrong;
        if (*stage && !ferrowin.resize(context, 200, 150)) {
            wrong = "nResize returned false";
        } else {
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
                  (tearing ? "each presented with DXGI_PRESENT_ALLOW_TEARING" : "none presented with tearing"),
              wrong);
    }
    checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
}

} // namespace

// Whether tearing works is what CheckFeatureSupport says, not whether a swap
// chain with the flag can be made: on a system that reports no support and
// refuses tearing presents, a host that asked for tearing still gets its
// frames; where tearing is supported, interval-0 frames tear.
void checkTearingSupport(const HostWindow& probeWindow)
{
    currentStep = "tearing support";
    std::string why;
    std::string answer;
    const bool supported = platformSupportsTearing(&answer);
    note("the platform's %s", answer.c_str());
    if (!simulateTearingSystems(probeWindow, &why)) {
        check(false, "the program can simulate a system without tearing", why);
        return;
    }
    if (supported)
        checkTearingFrames("tearing asked where the system supports it", true);
    else
        skipCheck("tearing asked where the system supports it", "the platform itself reports no tearing support");
    tearingUnsupported = true;
    note("simulated: CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING) answers FALSE and every "
         "DXGI_PRESENT_ALLOW_TEARING present is refused with DXGI_ERROR_INVALID_CALL");
    checkTearingFrames("tearing asked on a system without it", false);
    tearingUnsupported = false;
}

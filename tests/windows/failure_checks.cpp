#include "sections.h"

#include <limits.h>

#include <regex>

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "program.h"
#include "report.h"

// Without a legacy shared handle creation must fail at the interop surface,
// report the raised size and leave nothing behind.
void checkCreationWithoutSharedHandles(const HostWindow& window)
{
    struct Case {
        int width, height;
        const char* message;
    };
    const Case cases[] = {
        {200, 150, "createInteropSurface(w=200,h=150) failed"},
        {0, -5, "createInteropSurface(w=1,h=1) failed"},
    };
    for (const Case& c : cases) {
        currentStep = "nCreate without shared handles, " + sizeText(c.width, c.height);
        const jlong context = ferrowin.create(window.hwnd(), c.width, c.height, DXGI_FORMAT_B8G8R8A8_UNORM, false);
        const std::string text = lastErrorText();
        const std::string leftovers = leftBehind(library_watch::takeOpened());
        std::string wrong;
        if (context) {
            wrong = "nCreate returned a context";
            ferrowin.destroy(context);
        } else if (text != c.message) {
            wrong = "last error " + quoted(text);
        } else {
            wrong = leftovers;
        }
        check(wrong.empty(), "without shared handles nCreate(" + sizeText(c.width, c.height) + ") fails with " +
                                 quoted(c.message) + " and leaves nothing behind",
              wrong);
    }
}

void checkFailures()
{
    currentStep = "failures: a live context";
    TestWindow window(L"ferrowin failures", kMainSpot, 320, 240);
    const jlong live = ferrowin.create(window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    library_watch::Opened liveDevices = library_watch::takeOpened();

    const std::regex swapChainMessage("CreateSwapChain failed: HRESULT 0x[0-9A-F]{8}");
    std::string message;
    for (int tearing = 0; tearing < 2; ++tearing) {
        currentStep = "failures: null window";
        const jlong context = ferrowin.create(nullptr, 64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, tearing != 0);
        message = lastErrorText();
        const std::string leftovers = leftBehind(library_watch::takeOpened());
        std::string wrong;
        if (context) {
            wrong = "nCreate returned a context";
            ferrowin.destroy(context);
        } else if (!std::regex_match(message, swapChainMessage)) {
            wrong = "last error " + quoted(message);
        } else {
            wrong = leftovers;
        }
        check(wrong.empty(),
              std::string("a null window") + (tearing ? ", tearing asked," : "") +
                  " fails with \"CreateSwapChain failed: HRESULT 0x\" and 8 upper-case hex digits, leaving nothing",
              wrong.empty() ? "" : wrong);
        if (wrong.empty())
            note("the null window's message: %s", message.c_str());
    }
    if (!live) {
        check(false, "failures: the live context", quoted(message));
        leftBehind(liveDevices);
        return;
    }

    struct Step {
        const char* name;
        void (*run)(jlong);
    };
    const Step steps[] = {
        {"nPresent", [](jlong c) { ferrowin.present(c); }},
        {"nSetSwapInterval", [](jlong c) { ferrowin.setSwapInterval(c, 0); }},
        {"a successful nResize", [](jlong c) { ferrowin.resize(c, 200, 150); }},
        {"a failing nResize", [](jlong c) { ferrowin.resize(c, INT_MAX, INT_MAX); }},
        {"the getters", [](jlong c) {
             ferrowin.device(c);
             ferrowin.interopTexture(c);
             ferrowin.sharedHandle(c);
         }},
        {"nDestroy", [](jlong c) { ferrowin.destroy(c); }},
    };
    for (const Step& step : steps) {
        currentStep = std::string("failures: ") + step.name;
        step.run(live);
        const LastErrorReading first = ferrowin.lastError();
        const LastErrorReading second = ferrowin.lastError();
        check(first.text == message && second.text == message && first.madeByEnv && second.madeByEnv,
              std::string("the last error survives ") + step.name + " and reads the same twice",
              quoted(first.text) + " then " + quoted(second.text));
    }
    const std::string leftovers = leftBehind(liveDevices);
    check(leftovers.empty(), "failures: the live context's nDestroy released everything", leftovers);

    currentStep = "failures: success after failure";
    const jlong again = ferrowin.create(window.hwnd(), 32, 32, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    const std::string afterSuccess = lastErrorText();
    ferrowin.destroy(again);
    const std::string againLeftovers = leftBehind(library_watch::takeOpened());
    check(again && afterSuccess.empty() && againLeftovers.empty(),
          "a successful nCreate after a failed one empties the last error", quoted(afterSuccess) + againLeftovers);
}

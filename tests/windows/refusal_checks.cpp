#include "sections.h"

#include <limits.h>

#include <string>
#include <vector>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"

namespace {

// What Windows' CreateSwapChain gives for each input: a format the flip
// model does not present or an output window that is not a window
// (DXGI_ERROR_INVALID_CALL), a window another flip-model swap chain owns
// (E_ACCESSDENIED), a buffer side past Direct3D 11's largest texture
// (E_INVALIDARG).
const char kInvalidCall[] = "CreateSwapChain failed: HRESULT 0x887A0001";
const char kAccessDenied[] = "CreateSwapChain failed: HRESULT 0x80070005";
const char kInvalidArg[] = "CreateSwapChain failed: HRESULT 0x80070057";

// The inputs that went wrong, the first few of them spelt out.
class Offenders {
public:
    void add(const std::string& what)
    {
        if (++count_ <= 8)
            text_ += (text_.empty() ? "" : "; ") + what;
    }
    bool none() const { return count_ == 0; }
    std::string text() const
    {
        return count_ <= 8 ? text_ : text_ + "; and " + std::to_string(count_ - 8) + " more";
    }

private:
    int count_ = 0;
    std::string text_;
};

bool flipModelFormat(int format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R10G10B10A2_UNORM ||
           format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

// A refused nCreate gives 0 and `message`, and leaves nothing of what it
// opened; empty when so. A context it gave anyway is destroyed.
std::string refusalMismatch(jlong context, const std::string& message)
{
    const std::string text = lastErrorText();
    std::string wrong;
    if (context) {
        wrong = "nCreate gave a context";
        ferrowin.destroy(context);
    } else if (text != message) {
        wrong = "last error " + quoted(text);
    }
    const std::string leftovers = leftBehind(library_watch::takeOpened());
    return wrong.empty() ? leftovers : wrong;
}

HWND destroyedWindow()
{
    HWND window = createBareWindow(64, 48);
    DestroyWindow(window);
    pumpMessages();
    return window;
}

DWORD WINAPI makeWindowAndEnd(void* made)
{
    *static_cast<HWND*>(made) = createBareWindow(64, 48);
    return 0;
}

// A thread's windows end with it.
HWND windowOfEndedThread()
{
    HWND window = nullptr;
    HANDLE thread = CreateThread(nullptr, 0, makeWindowAndEnd, &window, 0, nullptr);
    if (!thread)
        return nullptr;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    pumpMessages();
    return window;
}

HWND madeUpHandle()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678));
}

} // namespace

// Every value a host may pass as the format: the four the flip model
// presents create, every other is refused before the platform sees it (one
// implementation ends the process in Present on some of them).
void checkFormatSweep()
{
    std::vector<int> formats;
    for (int format = 0; format <= 191; ++format)
        formats.push_back(format);
    const int nonValues[] = {-1, INT_MIN, 192, 255, 1 << 16, INT_MAX};
    formats.insert(formats.end(), nonValues, nonValues + sizeof nonValues / sizeof nonValues[0]);

    TestWindow window(L"ferrowin format sweep", kMainSpot, 320, 240);
    Offenders notCreated, notRefused, platformAsked, leftovers;
    for (int format : formats) {
        const std::string name = "format " + std::to_string(format);
        currentStep = "nCreate in " + name;
        const jlong context = ferrowin.create(window.hwnd(), 64, 64, format, false);
        const std::string text = lastErrorText();
        library_watch::Opened opened = library_watch::takeOpened();
        const bool asked = !opened.devices.empty() || !opened.swapChains.empty();
        if (context)
            ferrowin.destroy(context);
        const std::string left = leftBehind(opened);
        if (!left.empty())
            leftovers.add(name + ": " + left);
        if (flipModelFormat(format)) {
            if (!context)
                notCreated.add(name + ": " + quoted(text));
        } else {
            if (context)
                notRefused.add(name + ": a context");
            else if (text != kInvalidCall)
                notRefused.add(name + ": " + quoted(text));
            if (asked)
                platformAsked.add(name);
        }
    }
    check(notCreated.none(), "formats 10, 24, 28 and 87 each give a context", notCreated.text());
    check(notRefused.none(),
          std::string("every other format 0..191 and -1, INT_MIN, 192, 255, 65536, INT_MAX: nCreate gives 0 and ") +
              quoted(kInvalidCall),
          notRefused.text());
    check(platformAsked.none(), "those formats are refused before a device or swap chain is made",
          platformAsked.none() ? "" : "the platform was asked for " + platformAsked.text());
    check(leftovers.none(), "no nCreate of the format sweep leaves anything behind", leftovers.text());
}

// Windows refuses an output window that is not a window; a window that goes
// away while a context presents to it must still be survived.
void checkNotWindows()
{
    struct Case {
        const char* what;
        HWND (*make)();
    };
    const Case cases[] = {
        {"the made-up handle 0x12345678", madeUpHandle},
        {"a destroyed window", destroyedWindow},
        {"a window whose thread has ended", windowOfEndedThread},
    };
    for (const Case& c : cases) {
        currentStep = std::string("nCreate on ") + c.what;
        HWND handle = c.make();
        if (IsWindow(handle)) {
            skipCheck(std::string("nCreate on ") + c.what, "IsWindow says it is a window here");
            continue;
        }
        const jlong context = ferrowin.create(handle, 64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, false);
        const std::string wrong = refusalMismatch(context, kInvalidCall);
        check(wrong.empty(),
              std::string("nCreate on ") + c.what + " gives 0 and " + quoted(kInvalidCall) +
                  ", leaving nothing behind",
              wrong);
    }

    currentStep = "a window destroyed under its context";
    HWND window = createBareWindow(160, 120);
    library_watch::Opened opened;
    const jlong context = createOrFail("a window destroyed under its context", window, 160, 120,
                                       DXGI_FORMAT_B8G8R8A8_UNORM, false, &opened);
    if (!context) {
        DestroyWindow(window);
        return;
    }
    Frame frame;
    std::string why;
    uploadPattern(context, &frame, &why);
    ferrowin.present(context);
    DestroyWindow(window);
    pumpMessages();
    currentStep = "a window destroyed under its context: nPresent and nResize";
    ferrowin.present(context);
    ferrowin.resize(context, 96, 64);
    ferrowin.present(context);
    currentStep = "a window destroyed under its context: nDestroy";
    checkDestroyLeavesNothing(context, opened,
                              "a window destroyed under its context: nPresent, nResize and nDestroy survive it, "
                              "and nothing is left");
}

// One flip-model swap chain per window: a second context on a window is
// refused, and the first one goes on; once it is gone the window takes a new
// one.
void checkSecondContextOnWindow()
{
    const std::string name = "a second nCreate on a window with a context";
    currentStep = name + ": the first";
    TestWindow window(L"ferrowin one context a window", kMainSpot, 320, 240);
    library_watch::Opened opened;
    const jlong first = createOrFail(name + ", the first", window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM,
                                     false, &opened);
    if (!first)
        return;
    currentStep = name;
    const jlong second = ferrowin.create(window.hwnd(), 64, 64, DXGI_FORMAT_R16G16B16A16_FLOAT, false);
    const std::string refused = refusalMismatch(second, kAccessDenied);
    check(refused.empty(), name + " gives 0 and " + quoted(kAccessDenied) + ", leaving nothing behind", refused);
    std::string wrong;
    // One implementation ends the process in the first context's Present once
    // a second swap chain on its window is gone.
    if (second)
        wrong = "not tried: a second context was made";
    else
        presentsPattern(window, first, &wrong);
    check(wrong.empty(), name + ": the first context still shows its frames", wrong);
    checkDestroyLeavesNothing(first, opened, name + ": nDestroy of the first releases everything");

    currentStep = name + ": once the first is gone";
    const jlong again =
        createOrFail(name + ", once the first is gone", window.hwnd(), 160, 120, DXGI_FORMAT_R16G16B16A16_FLOAT,
                     false, &opened);
    if (!again)
        return;
    presentsPattern(window, again, &wrong);
    check(wrong.empty(), name + ": once the first is destroyed, nCreate on the window works and its frame shows",
          wrong);
    checkDestroyLeavesNothing(again, opened, name + ": nDestroy of the new context releases everything");
}

// The swap chain takes the window's client size, and a texture side stops at
// 16384: nCreate keeps the rule nResize keeps.
void checkOversizedWindows()
{
    struct Case {
        int width, height;
        bool creates;
    };
    const Case cases[] = {{16384, 100, true}, {16385, 100, false}, {100, 16385, false}};
    for (const Case& c : cases) {
        const std::string name = "nCreate on a window with a " + sizeText(c.width, c.height) + " client area";
        currentStep = name;
        HWND window = createBareWindow(c.width, c.height);
        RECT client = {};
        GetClientRect(window, &client);
        if (!window || client.right != c.width || client.bottom != c.height) {
            skipCheck(name, window ? "the window system made its client area " +
                                         sizeText(client.right, client.bottom)
                                   : "no such window can be made here");
            if (window)
                DestroyWindow(window);
            continue;
        }
        const jlong context = ferrowin.create(window, 64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, false);
        std::string wrong;
        if (c.creates) {
            const std::string text = lastErrorText();
            if (!context)
                wrong = "nCreate failed: " + quoted(text);
            ferrowin.destroy(context);
            const std::string leftovers = leftBehind(library_watch::takeOpened());
            if (wrong.empty())
                wrong = leftovers;
        } else {
            wrong = refusalMismatch(context, kInvalidArg);
        }
        DestroyWindow(window);
        pumpMessages();
        check(wrong.empty(),
              name + (c.creates ? " gives a context, and nDestroy leaves nothing"
                                : " gives 0 and " + quoted(kInvalidArg) + ", leaving nothing behind"),
              wrong);
    }
}

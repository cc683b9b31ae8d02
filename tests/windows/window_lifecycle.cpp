#include "sections.h"

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

void checkCreateAgain()
{
    TestWindow window(L"ferrowin again", kMainSpot, 320, 240);
    for (int round = 1; round <= 2; ++round) {
        currentStep = "create again, round " + std::to_string(round);
        const jlong context = ferrowin.create(window.hwnd(), 128, 128, DXGI_FORMAT_R8G8B8A8_UNORM, false);
        library_watch::Opened opened = library_watch::takeOpened();
        std::string wrong;
        if (context)
            presentLostFrame(context, LostFrame::NewSwapChain);
        if (!context)
            wrong = "nCreate failed: " + quoted(lastErrorText());
        else if (!presentsPattern(window, context, &wrong))
            wrong = wrong.empty() ? "no frame" : wrong;
        ferrowin.destroy(context);
        const std::string leftovers = leftBehind(opened);
        if (wrong.empty())
            wrong = leftovers;
        check(wrong.empty(),
              round == 1 ? "one window: create, present and destroy"
                         : "the same window again: create, present and destroy",
              wrong);
    }
}

// A host switching between SDR and HDR closes its context and opens one on
// the same window, while its OpenGL interop still holds the first device:
// only one flip-model swap chain may own a window, and the first one lasts
// until nothing of it is bound and the immediate context has flushed.
void checkRecreateWhileDeviceHeld()
{
    const std::string name = "re-creating on the same window while the host holds the first device";
    currentStep = name + ": the first context";
    TestWindow window(L"ferrowin re-create", kMainSpot, 320, 240);
    library_watch::Opened firstOpened;
    const jlong first = createOrFail(name + ", first context", window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM,
                                     false, &firstOpened);
    if (!first)
        return;
    std::string wrong;
    presentsPattern(window, first, &wrong);
    check(wrong.empty(), name + ": the first context shows its frame", wrong);
    // A last frame that was refused leaves the view of buffer 0 bound, which
    // keeps the swap chain from being destroyed until the pipeline is cleared.
    ferrowin.setSwapInterval(first, 5);
    const bool refused = !ferrowin.present(first);
    check(refused && !boundRenderTarget(first).empty(),
          name + ": the last frame, at interval 5, is refused and leaves the view of buffer 0 bound",
          refused ? "no render target view is bound" : "nPresent at interval 5 returned true");
    ID3D11Device* held = ferrowin.device(first);
    held->AddRef();
    ferrowin.destroy(first);

    const std::string firstChain = swapChainsLeftBehind(&firstOpened.swapChains);
    check(firstChain.empty(),
          name + ": nDestroy lets go of the first swap chain and flushes it away though the device lives on",
          firstChain);

    currentStep = name + ": the second context";
    const jlong second = ferrowin.create(window.hwnd(), 160, 120, DXGI_FORMAT_R16G16B16A16_FLOAT, false);
    library_watch::Opened secondOpened = library_watch::takeOpened();
    wrong.clear();
    if (!second) {
        wrong = "nCreate failed: " + quoted(lastErrorText());
    } else {
        presentLostFrame(second, LostFrame::NewSwapChain);
        presentsPattern(window, second, &wrong);
    }
    check(wrong.empty(), name + ": nCreate in format 10 succeeds and its frame shows", wrong);
    ferrowin.destroy(second);
    std::string leftovers = leftBehind(secondOpened);

    const ULONG heldRemaining = held->Release();
    const std::string firstLeftovers = leftBehind(firstOpened);
    if (leftovers.empty())
        leftovers = firstLeftovers;
    check(leftovers.empty() && heldRemaining != 0,
          name + ": once the host lets go of the first device, nothing of either context is left", leftovers);
}

namespace {

// What DXGI sees of Alt+Enter: the key messages, with the Alt bit (29) set.
void pressAltEnter(HWND window)
{
    const LPARAM alt = static_cast<LPARAM>(1) << 29;
    const LPARAM released = (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    PostMessageW(window, WM_SYSKEYDOWN, VK_RETURN, alt | 1);
    PostMessageW(window, WM_SYSKEYUP, VK_RETURN, alt | released | 1);
    for (int round = 0; round < 10; ++round) {
        pumpMessages();
        Sleep(20);
    }
}

bool fullScreen(IDXGISwapChain* swapChain)
{
    BOOL state = FALSE;
    return SUCCEEDED(swapChain->GetFullscreenState(&state, nullptr)) && state;
}

// On a swap chain of the program's own, whose factory was told nothing:
// whether Alt+Enter switches this implementation to full screen at all.
bool altEnterSwitches(std::string* whyNot)
{
    TestWindow window(L"ferrowin Alt+Enter probe", kMainSpot, 320, 240);
    IDXGISwapChain* swapChain =
        wine_stand_ins::createFlipSwapChain(ownDevice, window.hwnd(), DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    pressAltEnter(window.hwnd());
    const bool switched = fullScreen(swapChain);
    if (switched) {
        swapChain->SetFullscreenState(FALSE, nullptr);
        pumpMessages();
    }
    wine_stand_ins::letGoOfSwapChain(ownDevice, &swapChain);
    return switched;
}

} // namespace

// DXGI answers Alt+Enter in a window it presents to by going to exclusive
// full screen, where tearing presents fail and releasing the swap chain may
// end the process, unless the factory was told to leave the window alone.
void checkAltEnter()
{
    const std::string name = "Alt+Enter in the library's window";
    currentStep = name + ": probe";
    std::string why;
    const bool switches = altEnterSwitches(&why);
    if (!why.empty())
        check(false, "the program's own swap chain for the Alt+Enter probe", why);
    else if (switches)
        note("Alt+Enter switches a swap chain of the program's own, made without MakeWindowAssociation, to full "
             "screen here");
    else
        lacking("Alt+Enter handling", "a swap chain of the program's own, made without MakeWindowAssociation, stays "
                                      "windowed after Alt+Enter");

    currentStep = name;
    TestWindow window(L"ferrowin Alt+Enter", kMainSpot, 320, 240);
    const jlong context = ferrowin.create(window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, true);
    library_watch::Opened opened = library_watch::takeOpened();
    if (!context || opened.swapChains.size() != 1) {
        check(false, name + ": nCreate makes one swap chain", quoted(lastErrorText()));
        ferrowin.destroy(context);
        leftBehind(opened);
        return;
    }
    IDXGISwapChain* swapChain = opened.swapChains[0];
    presentLostFrame(context, LostFrame::NewSwapChain);
    pressAltEnter(window.hwnd());
    const bool switched = fullScreen(swapChain);
    if (switched) {
        // Left in full screen, nDestroy would release it there.
        swapChain->SetFullscreenState(FALSE, nullptr);
        pumpMessages();
    }
    check(!switched, name + ": the swap chain stays windowed", "GetFullscreenState gives TRUE");

    ferrowin.setSwapInterval(context, 0);
    std::string wrong;
    for (int frame = 0; frame < 2 && wrong.empty(); ++frame)
        presentsPattern(window, context, &wrong);
    check(wrong.empty(), name + ": tearing frames at interval 0 still show", wrong);
    currentStep = name + ": nDestroy";
    checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases everything");
}

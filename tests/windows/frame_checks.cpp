#include "sections.h"

#include <limits.h>

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"

void checkTwoContexts()
{
    currentStep = "two contexts";
    TestWindow first(L"ferrowin first", kMainSpot, 320, 240);
    TestWindow second(L"ferrowin second", kBesideSpot, 256, 192);
    const jlong a = ferrowin.create(first.hwnd(), 320, 240, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    const jlong b = ferrowin.create(second.hwnd(), 64, 48, DXGI_FORMAT_R16G16B16A16_FLOAT, true);
    library_watch::Opened opened = library_watch::takeOpened();
    if (!a || !b) {
        check(false, "two contexts on two windows are created", quoted(lastErrorText()));
        ferrowin.destroy(a);
        ferrowin.destroy(b);
        leftBehind(opened);
        return;
    }
    check(ferrowin.device(a) != ferrowin.device(b), "two contexts have a device each");
    presentLostFrame(a, LostFrame::NewSwapChain);
    presentLostFrame(b, LostFrame::NewSwapChain);
    std::string why;
    check(presentsPattern(first, a, &why), "two contexts: the first window shows its own frame", why);
    Frame stillShown;
    check(presentsPattern(second, b, &why, &stillShown), "two contexts: the second window shows its own frame", why);
    // The second window's frame must survive the first context's next frame.
    if (presentsPattern(first, a, &why))
        why = windowMismatch(second, ferrowin.device(b), stillShown);
    check(why.empty(), "two contexts: a frame of the first leaves the second window's picture alone", why);
    ferrowin.destroy(a);
    checkDestroyLeavesNothing(b, opened, "two contexts: nDestroy of both releases everything");
}

// Windows refuses a sync interval above 4; every value below 0 must reach
// Present as 0, tearing where the swap chain does. A refused present leaves
// the library's view of buffer 0 bound, the one case where nResize has to
// unbind it before ResizeBuffers.
void checkIntervals()
{
    currentStep = "intervals: nCreate";
    TestWindow window(L"ferrowin intervals", kMainSpot, 320, 240);
    library_watch::Opened opened;
    const jlong context = createOrFail("intervals", window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, true, &opened);
    if (!context)
        return;
    struct Case {
        int interval;
        bool presents;
    };
    const Case cases[] = {{INT_MIN, true}, {-1, true}, {0, true}, {4, true}, {5, false}, {INT_MAX, false}};
    for (const Case& c : cases) {
        const std::string name = "nPresent at interval " + std::to_string(c.interval);
        currentStep = name;
        ferrowin.setSwapInterval(context, c.interval);
        library_watch::takePresentCalls();
        std::string wrong;
        std::string called;
        if (c.presents) {
            presentsPattern(window, context, &wrong);
            called = presentCallsMismatch(c.interval);
        } else if (ferrowin.present(context)) {
            wrong = "nPresent returned true";
            called = presentCallsMismatch(c.interval);
        } else {
            called = presentCallsMismatch(c.interval);
            const bool viewLeftBound = !boundRenderTarget(context).empty();
            ferrowin.setSwapInterval(context, 1);
            if (!viewLeftBound)
                wrong = "the refused present left no render target view bound";
            else if (!ferrowin.resize(context, 160, 120))
                wrong = "nResize after the refused present returned false";
            else if (!presentsPattern(window, context, &wrong))
                wrong = "the next present at interval 1: " + wrong;
        }
        check(wrong.empty(),
              name + (c.presents ? " shows the frame"
                                 : " returns false with the view still bound; nResize then succeeds and the next "
                                   "frame at 1 shows"),
              wrong);
        check(called.empty(),
              name + " reaches IDXGISwapChain::Present with SyncInterval " +
                  std::to_string(c.interval < 0 ? 0u : static_cast<unsigned>(c.interval)) +
                  (c.interval <= 0 ? ", with DXGI_PRESENT_ALLOW_TEARING exactly where the swap chain tears"
                                   : " and no flags"),
              called);
    }
    checkDestroyLeavesNothing(context, opened, "intervals: nDestroy releases every object");
}

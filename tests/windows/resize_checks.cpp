#include "sections.h"

#include <limits.h>

#include <string>
#include <vector>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"

void checkResizeRounds()
{
    currentStep = "resize rounds: nCreate";
    TestWindow window(L"ferrowin resize", kMainSpot, 320, 240);
    library_watch::Opened opened;
    const jlong context =
        createOrFail("resize rounds", window.hwnd(), 320, 240, DXGI_FORMAT_B8G8R8A8_UNORM, true, &opened);
    if (!context)
        return;
    std::string why;
    check(presentsPattern(window, context, &why), "resize rounds: the first frame shows", why);

    // Window size 0 keeps the window as it is: the buffers then differ from
    // the client area and DXGI stretches them over it.
    struct Round {
        int width, height, windowWidth, windowHeight;
    };
    const Round rounds[] = {
        {320, 240, 0, 0},     {200, 300, 200, 300}, {640, 360, 640, 360}, {131, 61, 131, 61},
        {0, -5, 0, 0},        {INT_MIN, INT_MIN, 0, 0}, {1, 1, 120, 90},  {256, 200, 256, 200},
    };
    HANDLE previousHandle = ferrowin.sharedHandle(context);
    std::vector<library_watch::ColorSpaceQuery> queries;
    std::vector<library_watch::ColorSpaceChange> changes;
    for (const Round& round : rounds) {
        const std::string name = "nResize(" + sizeText(round.width, round.height) + ")";
        currentStep = name;
        if (round.windowWidth)
            window.resizeClient(round.windowWidth, round.windowHeight);
        if (!ferrowin.resize(context, round.width, round.height)) {
            check(false, name + " succeeds", "nResize returned false");
            continue;
        }
        library_watch::takeColorSpaceCalls(&queries, &changes);
        const int width = atLeastOne(round.width);
        const int height = atLeastOne(round.height);
        std::string wrong = textureMismatch(ferrowin.interopTexture(context), width, height,
                                            DXGI_FORMAT_B8G8R8A8_UNORM);
        if (wrong.empty())
            wrong = sharedHandleMismatch(context, previousHandle);
        if (wrong.empty())
            wrong = colorSpaceMismatch(queries, changes, DXGI_FORMAT_B8G8R8A8_UNORM);
        if (round.windowWidth)
            presentLostFrame(context, LostFrame::WindowResized);
        if (wrong.empty() && !presentsPattern(window, context, &why))
            wrong = why;
        previousHandle = ferrowin.sharedHandle(context);
        check(wrong.empty(),
              name + " gives a new " + sizeText(width, height) +
                  " texture and handle, asks for the colour space again, and its frame shows",
              wrong);
    }
    currentStep = "resize rounds: nDestroy";
    checkDestroyLeavesNothing(context, opened, "resize rounds: nDestroy releases every object of the context");
}

void checkResizeSizes()
{
    currentStep = "nResize sizes: nCreate";
    TestWindow window(L"ferrowin resize sizes", kMainSpot, 320, 240);
    library_watch::Opened opened;
    const jlong context =
        createOrFail("nResize sizes", window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, false, &opened);
    if (!context)
        return;
    // Past 16384, the largest texture Direct3D 11 allows, the library refuses
    // before ResizeBuffers: DXVK ends the process inside it on such a size.
    struct Case {
        int width, height;
        bool works;
    };
    const Case cases[] = {
        {0, 120, true},        {-1, 120, true},       {INT_MIN, 120, true},   {16384, 120, true},
        {16385, 120, false},   {INT_MAX, 120, false}, {1 << 16, 120, false},  {120, INT_MAX, false},
        {120, 1 << 16, false}, {120, 16385, false},
    };
    for (const Case& c : cases) {
        const std::string name = "nResize(" + sizeText(c.width, c.height) + ")";
        currentStep = name;
        const int width = atLeastOne(c.width);
        const int height = atLeastOne(c.height);
        std::string wrong;
        std::string outcome;
        const bool resized = ferrowin.resize(context, c.width, c.height);
        outcome = c.works ? "a working " + sizeText(width, height) + " surface"
                          : "false, an empty surface and no frame until a resize succeeds";
        if (resized != c.works) {
            wrong = resized ? "nResize returned true" : "nResize returned false";
            ferrowin.resize(context, 160, 120);
        } else if (resized) {
            wrong = textureMismatch(ferrowin.interopTexture(context), width, height, DXGI_FORMAT_B8G8R8A8_UNORM);
            if (wrong.empty())
                wrong = colorSpaceCallsMismatch(DXGI_FORMAT_B8G8R8A8_UNORM);
            if (wrong.empty())
                presentsPattern(window, context, &wrong);
        } else {
            if (ferrowin.interopTexture(context) || ferrowin.sharedHandle(context))
                wrong = "nGetInteropTexture or nGetSharedTextureHandle is not 0 after the failed resize";
            else if (!ferrowin.device(context))
                wrong = "nGetDevice returned 0 after the failed resize";
            else if (ferrowin.present(context))
                wrong = "nPresent returned true after the failed resize";
            else if (!lastErrorText().empty())
                wrong = "the failed resize wrote " + quoted(lastErrorText());
            else if (!ferrowin.resize(context, 160, 120))
                wrong = "the following nResize(160 x 120) failed";
            else if (!(wrong = colorSpaceCallsMismatch(DXGI_FORMAT_B8G8R8A8_UNORM)).empty())
                wrong = "the following nResize(160 x 120): " + wrong;
            else
                presentsPattern(window, context, &wrong);
        }
        check(wrong.empty(), name + " gives " + outcome, wrong);
        library_watch::forgetColorSpaceCalls();
    }
    currentStep = "nResize sizes: nDestroy";
    checkDestroyLeavesNothing(context, opened,
                              "nResize sizes: nDestroy releases every object, a failed surface included");
}

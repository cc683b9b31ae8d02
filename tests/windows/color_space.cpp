#include "sections.h"

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

// For every format: the colour space the library asks for is the format's,
// it is set exactly when the implementation says it can present in it, at
// creation and after every resize, and the swap chain the library queried
// IDXGISwapChain3 on is gone with nDestroy.
void checkColorSpaces()
{
    bool answered = false;
    HRESULT refusal = S_OK;
    int set = 0;
    for (const FormatCase& format : kFormats) {
        const std::string name = std::string("colour space, format ") + format.name;
        currentStep = name + ": nCreate";
        TestWindow window(L"ferrowin colour space", kMainSpot, 320, 240);
        library_watch::Opened opened;
        const jlong context = createOrFail(name, window.hwnd(), 160, 120, format.format, false, &opened);
        if (!context)
            continue;
        if (!opened.queries.empty()) {
            const library_watch::ColorSpaceQuery& query = opened.queries[0];
            note("%s: CheckColorSpaceSupport(%d) gives %s, support 0x%X", name.c_str(), query.colorSpace,
                 hresultText(query.result).c_str(), query.support);
            if (SUCCEEDED(query.result))
                answered = true;
            else
                refusal = query.result;
        }
        for (const library_watch::ColorSpaceChange& change : opened.changes)
            set += SUCCEEDED(change.result) ? 1 : 0;
        const std::string created = colorSpaceMismatch(opened.queries, opened.changes, format.format);
        check(created.empty(),
              name + ": nCreate asks for colour space " + std::to_string(format.colorSpace) +
                  " and sets it exactly when the PRESENT bit comes back",
              created);

        struct Size {
            int width, height;
        };
        const Size sizes[] = {{200, 150}, {96, 64}};
        for (const Size& size : sizes) {
            const std::string step = name + ": nResize(" + sizeText(size.width, size.height) + ")";
            currentStep = step;
            std::vector<library_watch::ColorSpaceQuery> queries;
            std::vector<library_watch::ColorSpaceChange> changes;
            std::string wrong;
            if (!ferrowin.resize(context, size.width, size.height)) {
                wrong = "nResize returned false";
            } else {
                library_watch::takeColorSpaceCalls(&queries, &changes);
                for (const library_watch::ColorSpaceChange& change : changes)
                    set += SUCCEEDED(change.result) ? 1 : 0;
                wrong = colorSpaceMismatch(queries, changes, format.format);
                if (wrong.empty())
                    presentsPattern(window, context, &wrong);
            }
            check(wrong.empty(), step + " asks for the same colour space again, follows the answer, and shows",
                  wrong);
        }
        currentStep = name + ": nDestroy";
        checkDestroyLeavesNothing(context, opened,
                                  name + ": after nDestroy no reference is left on the swap chain (the "
                                         "IDXGISwapChain3 the library obtained included) or the device");
    }
    if (!answered)
        lacking("colour-space queries", "CheckColorSpaceSupport returns " + hresultText(refusal) +
                                            " for every format, so SetColorSpace1 is never called here");
    if (answered)
        note("SetColorSpace1 ran for real and succeeded %d time(s), at creations and resizes", set);
}

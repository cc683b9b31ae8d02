#include "sections.h"

#include <math.h>

#include <string>

#include "expectations.h"
#include "implementation.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "texels.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

// A compositor with colour management (mutter's wp_color_manager_v1) takes
// sRGB, linear scRGB and HDR10 surfaces alike, and DXVK offers all three on
// it: there the library's colour space must come back presentable for every
// format. On a screen it is whatever the implementation answers.
std::string notOffered(const std::vector<library_watch::ColorSpaceQuery>& queries)
{
    std::string evidence;
    if (loadedDisplayPath(&evidence) != DisplayPath::Compositor || queries.size() != 1)
        return std::string();
    const library_watch::ColorSpaceQuery& query = queries[0];
    if (SUCCEEDED(query.result) && (query.support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT))
        return std::string();
    return "the compositor's display path offers colour space " + std::to_string(query.colorSpace) +
           ", yet CheckColorSpaceSupport gave " + hresultText(query.result) + ", support " +
           std::to_string(query.support);
}

std::string joined(const std::string& first, const std::string& second)
{
    return first.empty() ? second : second.empty() ? first : first + "; " + second;
}

// The private data under which the library records on its interop texture
// the colour space it left the swap chain in: a 32-bit
// DXGI_COLOR_SPACE_TYPE, as the host guide gives it.
const GUID kPresentedColorSpace = {0x11cf90aa, 0xd7e2, 0x4a06, {0x9f, 0x6b, 0xec, 0xb7, 0x6a, 0x09, 0xda, 0xc4}};

const char* colorSpaceName(int colorSpace)
{
    switch (colorSpace) {
    case DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709:
        return "sRGB gamma, RGB_FULL_G22_NONE_P709";
    case DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709:
        return "linear scRGB, RGB_FULL_G10_NONE_P709";
    case DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020:
        return "HDR10, RGB_FULL_G2084_NONE_P2020";
    default:
        return "not one the library sets";
    }
}

struct Recorded {
    bool found = false;
    DXGI_COLOR_SPACE_TYPE colorSpace = DXGI_COLOR_SPACE_CUSTOM;
    std::string failure; // a call that failed other than for data not found, or data of another size

    std::string text() const
    {
        return !failure.empty() ? failure
               : found          ? std::to_string(colorSpace) + " (" + colorSpaceName(colorSpace) + ")"
                                : std::string("none");
    }
};

// ID3D11DeviceChild::GetPrivateData on the texture the library lends, as a
// host reads it.
Recorded recordedColorSpace(jlong context)
{
    Recorded recorded;
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    if (!texture) {
        recorded.failure = "the context lends no texture";
        return recorded;
    }
    UINT32 value = 0;
    UINT size = sizeof value;
    const HRESULT hr = texture->GetPrivateData(kPresentedColorSpace, &size, &value);
    if (hr == DXGI_ERROR_NOT_FOUND)
        return recorded;
    if (FAILED(hr))
        recorded.failure = "GetPrivateData gave " + hresultText(hr);
    else if (size != sizeof value)
        recorded.failure = "GetPrivateData gave " + std::to_string(size) + " bytes";
    else {
        recorded.found = true;
        recorded.colorSpace = static_cast<DXGI_COLOR_SPACE_TYPE>(value);
    }
    return recorded;
}

// The texture records the colour space of the last SetColorSpace1 the
// library made that succeeded; where none of this step did, the one the
// swap chain was in before (its format's default until one succeeds).
std::string recordMismatch(jlong context, const std::vector<library_watch::ColorSpaceQuery>& queries,
                           const std::vector<library_watch::ColorSpaceChange>& changes)
{
    const library_watch::ColorSpaceChange* last = nullptr;
    for (const library_watch::ColorSpaceChange& change : changes) {
        if (SUCCEEDED(change.result))
            last = &change;
    }
    if (!last && queries.empty() && changes.empty())
        return std::string(); // no swap chain to tell, which the call checks report
    IUnknown* swapChain = !changes.empty() ? changes[0].swapChain : queries[0].swapChain;
    const DXGI_COLOR_SPACE_TYPE expected = last ? last->colorSpace : library_watch::colorSpaceInEffect(swapChain);
    const Recorded recorded = recordedColorSpace(context);
    if (!recorded.failure.empty())
        return "the recorded colour space cannot be read: " + recorded.failure;
    if (!recorded.found || recorded.colorSpace != expected)
        return "the texture records colour space " + recorded.text() + ", expected " + std::to_string(expected) +
               (last ? ", the last SetColorSpace1 that succeeded" : ", as no SetColorSpace1 succeeded");
    return std::string();
}

// SMPTE ST 2084: the code of an absolute luminance, as HDR10 carries it.
float pqCode(float nits)
{
    const float m1 = 2610.0f / 16384.0f, m2 = 2523.0f / 4096.0f * 128.0f;
    const float c1 = 3424.0f / 4096.0f, c2 = 2413.0f / 4096.0f * 32.0f, c3 = 2392.0f / 4096.0f * 32.0f;
    const float y = powf(nits / 10000.0f, m1);
    return powf((c1 + c2 * y) / (1.0f + c3 * y), m2);
}

struct HdrCase {
    DXGI_FORMAT format;
    const char* what;
    LinearColor colors[4]; // one per column band, as the host writes them
};

// Values only an HDR swap chain carries: PQ codes of luminances above SDR
// white and of BT.2020's green, which BT.709 cannot show; scRGB far above
// 1.0 and below 0 (colours outside BT.709).
HdrCase hdrCase(DXGI_FORMAT format)
{
    if (format == DXGI_FORMAT_R10G10B10A2_UNORM) {
        const float sdrWhite = pqCode(100.0f), bright = pqCode(1000.0f), green = pqCode(500.0f);
        return HdrCase{format,
                       "PQ codes of 100 and 1000 nits grey, 500 nits BT.2020 green and 10000 nits red",
                       {{sdrWhite, sdrWhite, sdrWhite, 1.0f},
                        {bright, bright, bright, 1.0f},
                        {0.0f, green, 0.0f, 1.0f},
                        {pqCode(10000.0f), 0.0f, 0.0f, 1.0f}}};
    }
    return HdrCase{format,
                   "scRGB 1.0, 12.5 (1000 nits), 125.0 (10000 nits) and (-0.25, 1.5, -0.125), outside BT.709",
                   {{1.0f, 1.0f, 1.0f, 1.0f},
                    {12.5f, 12.5f, 12.5f, 1.0f},
                    {125.0f, 125.0f, 125.0f, 1.0f},
                    {-0.25f, 1.5f, -0.125f, 1.0f}}};
}

bool uploadColumns(jlong context, const HdrCase& hdr, int width, int height, std::string* whyNot)
{
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    ID3D11Device* device = ferrowin.device(context);
    if (!texture || !device) {
        *whyNot = "the context lends no texture or no device";
        return false;
    }
    TexelRows rows(hdr.format, width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            rows.set(column, row, hdr.colors[bandOf(column, width)]);
    }
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    immediate->UpdateSubresource(texture, 0, nullptr, rows.bytes.data(), static_cast<UINT>(rows.rowPitch), 0);
    release(immediate);
    return true;
}

// The library blits the host's texels unchanged into a swap chain in the
// host's format, set to the format's colour space: an HDR frame reaches the
// compositor with its values intact, which only buffer 0 can show, as no
// screen of 8 bits holds them.
std::string hdrFrameMismatch(const HdrCase& hdr, jlong context, HWND window)
{
    const int width = 128, height = 64;
    std::string wrong;
    if (!uploadColumns(context, hdr, width, height, &wrong))
        return wrong;
    if (!ferrowin.present(context))
        return "nPresent returned false";
    library_watch::PresentedBuffer buffer;
    if (!library_watch::lastPresented(window, &buffer))
        return "the library presented nothing to the window";
    if (!buffer.failure.empty())
        return "buffer 0 could not be read at the Present: " + buffer.failure;
    if (buffer.format != hdr.format || buffer.width != width || buffer.height != height)
        return "buffer 0 is " + sizeText(buffer.width, buffer.height) + " in format " + std::to_string(buffer.format);
    for (int band = 0; band < 4; ++band) {
        const int x = (2 * band + 1) * width / 8;
        wrong = texelMismatch(hdr.format, buffer.texel(x, height / 2), hdr.colors[band]);
        if (!wrong.empty())
            return "column band " + std::to_string(band) + " " + wrong;
    }
    return std::string();
}

// On Windows what the system answered, beside what decides it: for format
// 10 either answer is right; for format 24 the display's state.
void noteWindowsAnswer(const FormatCase& format, const library_watch::ColorSpaceQuery& query)
{
    if (implementation != Implementation::Windows)
        return;
    const bool presentable =
        SUCCEEDED(query.result) && (query.support & DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT);
    if (format.format == DXGI_FORMAT_R16G16B16A16_FLOAT)
        note("format 10 on this system: linear scRGB %s; either answer is accepted, as a half-float swap chain's "
             "values are linear scRGB with or without SetColorSpace1",
             presentable ? "is reported presentable, so SetColorSpace1 sets it"
                         : "is not reported presentable, so the swap chain keeps the colour space it was made in");
    if (format.format == DXGI_FORMAT_R10G10B10A2_UNORM)
        note("format 24 on this system: HDR10 %s, with the window's display (%s, IDXGIOutput6::GetDesc1) in "
             "colour space %d (%s), %u bits per colour, up to %.0f nits; a format-24 swap chain of the program's "
             "own was answered %s",
             presentable ? "is reported presentable" : "is not reported presentable",
             display.known ? display.name.c_str() : "unknown", static_cast<int>(display.colorSpace),
             display.hdr() ? "HDR" : "SDR", display.bitsPerColor, static_cast<double>(display.maxLuminance),
             display.hdr10Presentable ? "presentable" : "not presentable");
}

// Support for a colour space on overlays alone (OVERLAY_PRESENT without
// PRESENT) does not let the swap chain present in it. Answered so in this
// process, at creation and at a resize, no SetColorSpace1 may follow;
// answered both, it must.
std::string overlayAnswerMismatch(const std::vector<library_watch::ColorSpaceQuery>& queries,
                                  const std::vector<library_watch::ColorSpaceChange>& changes,
                                  const FormatCase& format, bool sets)
{
    if (queries.size() != 1 || queries[0].colorSpace != format.colorSpace)
        return std::to_string(queries.size()) + " CheckColorSpaceSupport call(s), expected 1 of colour space " +
               std::to_string(format.colorSpace);
    const DXGI_COLOR_SPACE_TYPE initial = defaultColorSpace(format.format);
    if (changes.empty() || changes[0].colorSpace != initial || changes[0].order > queries[0].order)
        return "no SetColorSpace1(" + std::to_string(initial) + ") of the format's default before the check";
    if (!sets)
        return changes.size() == 1 ? std::string()
                                   : "SetColorSpace1(" + std::to_string(changes[1].colorSpace) +
                                         ") was called though only OVERLAY_PRESENT came back";
    if (changes.size() != 2 || changes[1].colorSpace != format.colorSpace ||
        changes[1].swapChain != queries[0].swapChain)
        return std::to_string(changes.size() - 1) +
               " SetColorSpace1 call(s) after PRESENT, expected 1 of colour space " +
               std::to_string(format.colorSpace) + " on the swap chain asked";
    return std::string();
}

using Queries = std::vector<library_watch::ColorSpaceQuery>;
using Changes = std::vector<library_watch::ColorSpaceChange>;

// The colour-space calls of nCreate, then of an nResize(200 x 150), each
// held to `mismatch`.
template <typename Mismatch>
std::string createAndResizeMismatch(jlong context, const library_watch::Opened& opened, Mismatch mismatch)
{
    std::string wrong = mismatch(opened.queries, opened.changes);
    if (!wrong.empty())
        return "at nCreate: " + wrong;
    if (!ferrowin.resize(context, 200, 150))
        return "nResize returned false";
    Queries queries;
    Changes changes;
    library_watch::takeColorSpaceCalls(&queries, &changes);
    wrong = mismatch(queries, changes);
    return wrong.empty() ? wrong : "at nResize: " + wrong;
}

void checkOverlayOnlyAnswers()
{
    struct Answer {
        UINT support;
        bool sets;
        const char* what;
    };
    const Answer answers[] = {
        {DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_OVERLAY_PRESENT, false, "OVERLAY_PRESENT alone"},
        {DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT | DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_OVERLAY_PRESENT,
         true, "PRESENT and OVERLAY_PRESENT"},
    };
    note("simulated: CheckColorSpaceSupport of the library's swap chains answers S_OK with the support flags "
         "named below, in place of the platform");
    for (const Answer& answer : answers) {
        for (const FormatCase& format : kFormats) {
            // Setting a colour space for real is shown on the default one alone.
            if (answer.sets && format.format != DXGI_FORMAT_B8G8R8A8_UNORM)
                continue;
            const std::string name =
                std::string("colour space answered ") + answer.what + ", format " + format.name;
            currentStep = name;
            TestWindow window(L"ferrowin colour space", kMainSpot, 320, 240);
            library_watch::answerColorSpaceSupport(true, answer.support);
            library_watch::Opened opened;
            const jlong context = createOrFail(name, window.hwnd(), 160, 120, format.format, false, &opened);
            if (!context) {
                library_watch::answerColorSpaceSupport(false, 0);
                continue;
            }
            const std::string wrong =
                createAndResizeMismatch(context, opened, [&](const Queries& queries, const Changes& changes) {
                    return overlayAnswerMismatch(queries, changes, format, answer.sets);
                });
            library_watch::answerColorSpaceSupport(false, 0);
            check(wrong.empty(),
                  name + ": nCreate and nResize " +
                      (answer.sets ? "set colour space " + std::to_string(format.colorSpace)
                                   : std::string("never call SetColorSpace1")),
                  wrong);
            checkDestroyLeavesNothing(context, opened, name + ": after nDestroy nothing is left");
        }
    }
}

// The display may leave HDR between CheckColorSpaceSupport and
// SetColorSpace1, and then the set fails: the swap chain stays in its
// format's default, and so must the record a host reads.
void checkRefusedColorSpace()
{
    const FormatCase& format = formatCase(DXGI_FORMAT_R10G10B10A2_UNORM);
    const std::string name = std::string("colour space answered PRESENT, then SetColorSpace1 of it refused, format ") +
                             format.name;
    note("simulated: CheckColorSpaceSupport of the library's swap chains answers PRESENT, and their "
         "SetColorSpace1(%d) fails with E_INVALIDARG, in place of the platform",
         static_cast<int>(format.colorSpace));
    currentStep = name;
    TestWindow window(L"ferrowin colour space", kMainSpot, 320, 240);
    library_watch::answerColorSpaceSupport(true, DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT);
    library_watch::refuseColorSpace(true, format.colorSpace);
    library_watch::Opened opened;
    const jlong context = createOrFail(name, window.hwnd(), 160, 120, format.format, false, &opened);
    auto refusedThenRecorded = [&](const Queries& queries, const Changes& changes) {
        if (changes.size() != 2 || changes[1].colorSpace != format.colorSpace || SUCCEEDED(changes[1].result))
            return std::to_string(changes.size()) + " SetColorSpace1 call(s), expected the default's and a refused " +
                   std::to_string(format.colorSpace);
        return recordMismatch(context, queries, changes);
    };
    const std::string wrong = context ? createAndResizeMismatch(context, opened, refusedThenRecorded) : std::string();
    library_watch::refuseColorSpace(false, format.colorSpace);
    library_watch::answerColorSpaceSupport(false, 0);
    if (!context)
        return;
    check(wrong.empty(),
          name + ": nCreate and nResize leave the texture recording the format's default, the colour space in effect",
          wrong);
    checkDestroyLeavesNothing(context, opened, name + ": after nDestroy nothing is left");
}

// The colour space the display allows a swap chain of `format`.
DXGI_COLOR_SPACE_TYPE allowedColorSpace(DXGI_FORMAT format, bool hdr)
{
    if (format == DXGI_FORMAT_R16G16B16A16_FLOAT)
        return DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709;
    return format == DXGI_FORMAT_R10G10B10A2_UNORM && hdr ? DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020
                                                          : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

// One step of the display's sequence: the calls of one creation or resize,
// the swap chain then in the colour space the display allows, and the
// texture recording the last SetColorSpace1 the library made.
std::string displayStepMismatch(jlong context, const FormatCase& format, bool hdr,
                                const std::vector<library_watch::ColorSpaceQuery>& queries,
                                const std::vector<library_watch::ColorSpaceChange>& changes, int* stoodIn)
{
    std::string wrong = colorSpaceMismatch(queries, changes, format.format);
    if (!wrong.empty())
        return wrong;
    for (const library_watch::ColorSpaceChange& change : changes)
        *stoodIn += change.stoodIn ? 1 : 0;
    const DXGI_COLOR_SPACE_TYPE inEffect = library_watch::colorSpaceInEffect(queries[0].swapChain);
    const DXGI_COLOR_SPACE_TYPE allowed = allowedColorSpace(format.format, hdr);
    if (inEffect != allowed)
        return "the swap chain is in colour space " + std::to_string(inEffect) + " (" + colorSpaceName(inEffect) +
               "), the display allows " + std::to_string(allowed) + " (" + colorSpaceName(allowed) + ")";
    return recordMismatch(context, queries, changes);
}

// CheckColorSpaceSupport answers for the colour space in effect, whatever
// the display does, so HDR10 once set is "supported" for good: the library
// must put the swap chain back in its default before it asks. Answered in
// this process as Windows answers for a display that goes HDR and back.
void checkColorSpaceFollowsTheDisplay()
{
    note("simulated: CheckColorSpaceSupport of the library's swap chains is answered in this process as Windows "
         "answers for a display that goes into HDR and back (the colour space in effect is supported, HDR10 "
         "otherwise only in HDR); a SetColorSpace1 the implementation refuses where Windows takes it is stood in "
         "for and counted");
    struct Step {
        bool hdr;
        const char* what;
        int width, height; // 0 for nCreate
    };
    const Step steps[] = {{true, "HDR on, nCreate", 0, 0},
                          {true, "HDR on, nResize", 200, 150},
                          {false, "HDR off, nResize", 96, 64},
                          {true, "HDR on again, nResize", 160, 120}};
    int stoodIn = 0;
    for (const FormatCase& format : kFormats) {
        const std::string name = std::string("colour space follows a display into HDR and back, format ") + format.name;
        currentStep = name;
        TestWindow window(L"ferrowin colour space", kMainSpot, 320, 240);
        library_watch::answerAsDisplay(true, true);
        library_watch::Opened opened;
        const jlong context = createOrFail(name, window.hwnd(), 160, 120, format.format, false, &opened);
        if (!context) {
            library_watch::answerAsDisplay(false, false);
            continue;
        }
        for (const Step& step : steps) {
            currentStep = name + ": " + step.what;
            library_watch::answerAsDisplay(true, step.hdr);
            std::vector<library_watch::ColorSpaceQuery> queries = opened.queries;
            std::vector<library_watch::ColorSpaceChange> changes = opened.changes;
            std::string wrong;
            if (step.width) {
                if (!ferrowin.resize(context, step.width, step.height))
                    wrong = "nResize returned false";
                library_watch::takeColorSpaceCalls(&queries, &changes);
            }
            if (wrong.empty())
                wrong = displayStepMismatch(context, format, step.hdr, queries, changes, &stoodIn);
            const DXGI_COLOR_SPACE_TYPE allowed = allowedColorSpace(format.format, step.hdr);
            check(wrong.empty(),
                  name + ": " + step.what + ": in colour space " + std::to_string(allowed) +
                      ", and the texture records it",
                  wrong);
        }
        library_watch::answerAsDisplay(false, false);
        checkDestroyLeavesNothing(context, opened, name + ": after nDestroy nothing is left");
    }
    if (stoodIn)
        note("stand-in: the implementation refused %d SetColorSpace1 call(s) of a colour space the format carries, "
             "which Windows takes; the program answered S_OK for them",
             stoodIn);
}

void checkHdrFrames()
{
    const DXGI_FORMAT formats[] = {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R16G16B16A16_FLOAT};
    for (DXGI_FORMAT format : formats) {
        const HdrCase hdr = hdrCase(format);
        const std::string name = std::string("HDR frames, format ") + formatCase(format).name;
        if (!picturesFromBackBuffers) {
            skipCheck(name, "the screen shows 8 bits a channel, clipped to SDR, and buffer 0 is read only where no "
                            "screen can be");
            continue;
        }
        currentStep = name;
        TestWindow window(L"ferrowin HDR frames", kMainSpot, 128, 64);
        library_watch::Opened opened;
        const jlong context = createOrFail(name, window.hwnd(), 128, 64, format, false, &opened);
        if (!context)
            continue;
        std::string wrong = colorSpaceMismatch(opened.queries, opened.changes, format);
        const bool set = opened.changes.size() == 2 && SUCCEEDED(opened.changes[1].result);
        if (wrong.empty() && !set)
            wrong = "the swap chain was not set to colour space " + std::to_string(formatCase(format).colorSpace);
        if (wrong.empty())
            wrong = hdrFrameMismatch(hdr, context, window.hwnd());
        check(wrong.empty(),
              name + ": set to colour space " + std::to_string(formatCase(format).colorSpace) +
                  ", buffer 0 carries the host's values unchanged: " + hdr.what,
              wrong);
        checkDestroyLeavesNothing(context, opened, name + ": after nDestroy nothing is left");
    }
}

} // namespace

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
            noteWindowsAnswer(format, query);
        }
        for (const library_watch::ColorSpaceChange& change : opened.changes)
            set += SUCCEEDED(change.result) ? 1 : 0;
        const std::string created =
            joined(joined(colorSpaceMismatch(opened.queries, opened.changes, format.format), notOffered(opened.queries)),
                   recordMismatch(context, opened.queries, opened.changes));
        if (implementation == Implementation::Windows)
            note("%s on this system: the library recorded colour space %s on its texture, with the window's display "
                 "(%s) in colour space %d (%s)",
                 name.c_str(), recordedColorSpace(context).text().c_str(),
                 display.known ? display.name.c_str() : "unknown", static_cast<int>(display.colorSpace),
                 display.hdr() ? "HDR" : "SDR");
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
                wrong = joined(joined(colorSpaceMismatch(queries, changes, format.format), notOffered(queries)),
                               recordMismatch(context, queries, changes));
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
                                            " for every format, so SetColorSpace1 sets nothing but the format's default here");
    if (answered)
        note("SetColorSpace1 ran for real and succeeded %d time(s), at creations and resizes", set);
    checkOverlayOnlyAnswers();
    checkRefusedColorSpace();
    checkColorSpaceFollowsTheDisplay();
    checkHdrFrames();
}

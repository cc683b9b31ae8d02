// ferrowin.dll end to end on a real Direct3D 11 implementation: loaded and
// called the way the JVM does, on real windows, with every frame read back
// from the screen. Prints one line per check and a closing tally; exit code
// 0 only when nothing failed, 77 when the platform offers no device or window.

#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <regex>
#include <string>
#include <vector>

#include "device_watch.h"
#include "ferrowin_module.h"
#include "host_window.h"
#include "texels.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

// Both counters are raised in check alone. Notes and skipped checks touch neither, so a run that
// skips a section can still end with exit code 0.
int passed = 0;
int failed = 0;
// Names the operation under way for reportCrash. Each section sets it before the library calls it
// makes, because after a crash this text is the one clue to where the process stood.
std::string currentStep = "start-up";

// A crash or ExitProcess may end the process without the C runtime's usual flush at exit, so the
// output helpers call this after each line rather than leaving text in a buffer.
void flushAll()
{
    fflush(stdout);
    fflush(stderr);
}

// The detail is printed on failure only, but callers have already built it, so an expression
// passed as detail must be valid when the check holds too.
void check(bool ok, const std::string& what, const std::string& detail = std::string())
{
    if (ok) {
        ++passed;
        printf("ok - %s\n", what.c_str());
    } else {
        ++failed;
        printf("FAILED - %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    flushAll();
}

// Takes a printf format, so a std::string has to be passed through c_str(). The "# " prefix keeps
// these lines apart from results in the output.
void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf("# ");
    vprintf(format, args);
    printf("\n");
    va_end(args);
    flushAll();
}

void skipCheck(const std::string& what, const std::string& reason)
{
    printf("skip - %s: %s\n", what.c_str(), reason.c_str());
    flushAll();
}

// Prints the tally and turns it into the process exit code, 0 or 1. The code 77 does not come from
// here but from skipAll.
int finish()
{
    printf("%d passed, %d failed\n", passed, failed);
    flushAll();
    return failed == 0 ? 0 : 1;
}

// Does not return, so the code after a call may rely on the condition that was tested, such as
// main using its device after the failure branch. ExitProcess also means that no destructor of a
// local object runs.
[[noreturn]] void skipAll(const std::string& reason)
{
    printf("SKIPPED: %s\n", reason.c_str());
    flushAll();
    ExitProcess(77);
}

// A crash inside the library must still name the step and leave a tally.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info)
{
    // The fixed text takes 37 characters and the code 8 hex digits, so with the terminator 46 of
    // the 64 bytes are used.
    char detail[64];
    snprintf(detail, sizeof detail, "the process crashed with exception 0x%08lX",
             static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    // Going through check makes the crash count as a failed check under the current step's name,
    // so the tally printed next cannot read as a success.
    check(false, currentStep, detail);
    finish();
    // Ending the process inside the filter means no later section runs on state the crash may have
    // damaged, and the exit code is the test's own 1 rather than the exception code.
    ExitProcess(1);
}

// The quotes make an empty message visible in a failure line, where it would otherwise look as if
// the detail were missing.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Takes the pointer by reference and clears it, so a second call on the same variable does nothing
// and a null pointer is accepted.
template <typename Interface>
void release(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Release returns the count left after it, which here equals the count before the AddRef. The
// object must not be null, and the number is used for comparing two moments, not as a meaningful
// total.
ULONG referenceCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// The loaded library, which each section calls through. main has to load it before any section
// runs.
FerrowinModule ferrowin;
// Borrowed from main without a reference of its own. It must be set before the first TestWindow is
// built and stay alive until the last one has been.
ID3D11Device* primingDevice = nullptr;
// Set by installStandIns and read by sharedHandleMismatch, which can trace a handle back to its
// texture only while this is true.
bool sharedHandleStandIn = false;

// Every window the library presents to, made ready for its first frame.
class TestWindow : public HostWindow {
public:
    // A failed priming is reported as a note and not as a failed check. The window stays usable,
    // and a first frame that gets lost would then show up in the section's own picture check.
    TestWindow(const wchar_t* title, int x, int y, int clientWidth, int clientHeight)
        : HostWindow(title, x, y, clientWidth, clientHeight)
    {
        std::string why;
        if (!closed() && !wine_stand_ins::primeWindow(primingDevice, hwnd(), &why))
            note("priming a window failed: %s", why.c_str());
    }
};

// --- The picture the host renders ------------------------------------------

// 4 x 4 bands of the texture, each its own colour: red tells the column band,
// green the row band, so a vertical flip or a horizontal mirror changes what a
// band shows. Blue changes with every upload, so a frame that was never
// presented cannot pass for the new one.
const float kLevels[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
// Counts pictures over the whole run, across contexts. The first picture is generation 1, and the
// value stays that of the latest upload until the next one, which checkTwoContexts relies on.
int uploads = 0;

// Maps an index from 0 to extent - 1 onto a band from 0 to 3; index 50 of 97 gives 200 / 97 = 2.
// The product is formed in 64 bits so a large index cannot overflow. With an extent below 4 some
// bands get no index at all.
int bandOf(int index, int extent)
{
    return static_cast<int>(static_cast<long long>(index) * 4 / extent);
}

// Blue repeats after four uploads, so generations 1 and 5 look alike, but two consecutive ones
// differ by at least a third of the range. That is enough to tell a new frame from the one before
// it.
LinearColor bandColor(int rowBand, int columnBand, int generation)
{
    return LinearColor{kLevels[columnBand], kLevels[rowBand], kLevels[generation % 4], 1.0f};
}

// Rounds to the nearest of 255 steps, so the levels 0, 1/3, 2/3 and 1 become 0, 85, 170 and 255.
// No gamma curve is applied: the expected screen value is the linear one scaled.
Rgb displayed(const LinearColor& color)
{
    auto level = [](float value) { return static_cast<int>(value * 255.0f + 0.5f); };
    return Rgb{level(color.r), level(color.g), level(color.b)};
}

// Holds what is needed to compute the expected colour of any texel again. The texels themselves
// are not kept, so windowMismatch can be given an Upload that was filled in by hand.
struct Upload {
    int width = 0;
    int height = 0;
    int generation = 0;
};

// Fills the context's current texture with the band pattern and describes it in upload. Size and
// format are read from the texture itself, so the pattern follows whatever the last create or
// resize produced. On false, whyNot holds the reason.
bool uploadPattern(jlong context, Upload* upload, std::string* whyNot)
{
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    ID3D11Device* device = ferrowin.device(context);
    if (!texture || !device) {
        *whyNot = "the context lends no texture or no device";
        return false;
    }
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    // A format without a texel size is turned away before TexelRows is built for it, and before
    // the upload counter moves.
    if (texelSize(desc.Format) == 0) {
        *whyNot = "no encoding for format " + std::to_string(desc.Format);
        return false;
    }
    upload->width = static_cast<int>(desc.Width);
    upload->height = static_cast<int>(desc.Height);
    upload->generation = ++uploads;
    TexelRows rows(desc.Format, upload->width, upload->height);
    for (int row = 0; row < upload->height; ++row) {
        for (int column = 0; column < upload->width; ++column)
            rows.set(column, row,
                     bandColor(bandOf(row, upload->height), bandOf(column, upload->width), upload->generation));
    }
    ID3D11DeviceContext* immediate = nullptr;
    // GetImmediateContext adds a reference. It is given back below, since one kept here could hold
    // the device alive and make leftBehind blame the library for it.
    device->GetImmediateContext(&immediate);
    // The null box means the whole subresource is written. Direct3D has taken the data by the time
    // the call returns, so rows may go out of scope right after it.
    immediate->UpdateSubresource(texture, 0, nullptr, rows.bytes.data(), static_cast<UINT>(rows.rowPitch), 0);
    release(immediate);
    return true;
}

// Neighbouring levels are 85 apart, so a tolerance of 12 per channel absorbs rounding on the way
// to the screen without letting one band or generation pass for another.
bool closeTo(const Rgb& seen, const Rgb& expected)
{
    const int tolerance = 12;
    return abs(seen.r - expected.r) <= tolerance && abs(seen.g - expected.g) <= tolerance &&
           abs(seen.b - expected.b) <= tolerance;
}

std::string colorText(const Rgb& color)
{
    // A '#', six hex digits and the terminator need 8 bytes, as long as each channel lies between
    // 0 and 255.
    char text[16];
    snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

// Texture row r is expected at the window rows whose centres, counted from
// the bottom, fall into r: row 0 at the bottom, column 0 at the left, the
// texture stretched over the whole client area.
std::string pictureMismatch(const WindowPicture& picture, const Upload& upload)
{
    // Pairs a pixel of the window with a texel whose band gives the colour expected there. The
    // texel need not be the exact one under the pixel, just one of the same band.
    struct Probe {
        int x, y, textureRow, textureColumn;
    };
    std::vector<Probe> probes;
    for (int rowBand = 0; rowBand < 4; ++rowBand) {
        // Dividing with rounding up gives the first row for which bandOf answers this band. With a
        // height of 61, band 1 starts at (61 + 3) / 4 = 16: bandOf(16, 61) is 64 / 61 = 1, while
        // row 15 still gives 0.
        const int firstRow = (rowBand * upload.height + 3) / 4;
        const int endRow = ((rowBand + 1) * upload.height + 3) / 4;
        // A texture with fewer than four rows has empty bands. At height 1, band 0 covers rows 0
        // to 1 and band 1 would start and end at 1, so there is nothing to probe for it.
        if (firstRow >= endRow)
            continue;
        for (int columnBand = 0; columnBand < 4; ++columnBand) {
            const int firstColumn = (columnBand * upload.width + 3) / 4;
            const int endColumn = ((columnBand + 1) * upload.width + 3) / 4;
            if (firstColumn >= endColumn)
                continue;
            // The probe sits in the middle of the band, away from its edges, where stretching may
            // blend two colours. v counts from the bottom and y from the top: in a 240-row texture
            // and window, band 0 has v = 30 / 240 = 0.125 and y = 210.
            const double v = (firstRow + endRow) / 2.0 / upload.height;
            const double u = (firstColumn + endColumn) / 2.0 / upload.width;
            const int y = static_cast<int>((1.0 - v) * picture.height);
            const int x = static_cast<int>(u * picture.width);
            probes.push_back(Probe{x < picture.width ? x : picture.width - 1, y < picture.height ? y : picture.height - 1,
                                   firstRow, firstColumn});
        }
    }
    const int right = picture.width - 1;
    const int bottom = picture.height - 1;
    // The four corner pixels are added because the band centres alone would not notice an
    // uncovered strip along an edge. Texture row 0 is paired with the bottom row of the window
    // here too.
    probes.push_back(Probe{0, bottom, 0, 0});
    probes.push_back(Probe{right, bottom, 0, upload.width - 1});
    probes.push_back(Probe{0, 0, upload.height - 1, 0});
    probes.push_back(Probe{right, 0, upload.height - 1, upload.width - 1});

    for (const Probe& probe : probes) {
        const Rgb expected = displayed(bandColor(bandOf(probe.textureRow, upload.height),
                                                 bandOf(probe.textureColumn, upload.width), upload.generation));
        // Probing stops at the first wrong pixel. The text names both the pixel and the texel, so
        // a flip, a mirror or a stale blue value can be recognised from one line.
        const Rgb seen = picture.at(probe.x, probe.y);
        if (!closeTo(seen, expected)) {
            return "window pixel (" + std::to_string(probe.x) + "," + std::to_string(probe.y) + ") of " +
                   std::to_string(picture.width) + "x" + std::to_string(picture.height) + " shows " + colorText(seen) +
                   ", texel (column " + std::to_string(probe.textureColumn) + ", row " +
                   std::to_string(probe.textureRow) + ") of " + std::to_string(upload.width) + "x" +
                   std::to_string(upload.height) + " is " + colorText(expected);
        }
    }
    return std::string();
}

// The highest number of attempts that a successful read-back has needed. main prints it at the
// end, which shows how near a run came to the limit in windowMismatch.
int mostReadBacks = 0;

// Wine hands the frame to X asynchronously, so the read-back is repeated a
// bounded number of times; a frame that never arrives still fails.
std::string windowMismatch(const HostWindow& window, ID3D11Device* device, const Upload& upload)
{
    finishGpuWork(device);
    std::string mismatch;
    // With 20 ms of sleep after each miss, 150 attempts wait for at least about three seconds
    // before giving up. The text returned then describes the last attempt, not the first.
    for (int attempt = 1; attempt <= 150; ++attempt) {
        pumpMessages();
        WindowPicture picture;
        if (!window.capture(&picture)) {
            mismatch = "the window's client area could not be read back";
        } else {
            mismatch = pictureMismatch(picture, upload);
            if (mismatch.empty()) {
                if (attempt > mostReadBacks)
                    mostReadBacks = attempt;
                return mismatch;
            }
        }
        Sleep(20);
    }
    return mismatch;
}

// Uploads a new picture, presents it and reads the window back.
bool presentsPattern(const HostWindow& window, jlong context, std::string* whyNot)
{
    Upload upload;
    if (!uploadPattern(context, &upload, whyNot))
        return false;
    // A refused present ends the attempt at once, without the long wait for a frame that was not
    // sent.
    if (!ferrowin.present(context)) {
        *whyNot = "nPresent returned false";
        return false;
    }
    *whyNot = windowMismatch(window, ferrowin.device(context), upload);
    // The result and the text agree: true comes with an empty text and false with a reason. Some
    // callers drop the result and test the text alone, and a reason left from an earlier call is
    // overwritten.
    return whyNot->empty();
}

// --- Descriptions and references -------------------------------------------

std::string textureMismatch(ID3D11Texture2D* texture, int width, int height, DXGI_FORMAT format)
{
    if (!texture)
        return "nGetInteropTexture returned 0";
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    // The values are widened to one unsigned type so that counts, enumerations and flags can share
    // a table and a loop.
    struct Field {
        const char* name;
        unsigned long seen, expected;
    };
    // The comparison is exact in each field, so an additional bind or misc flag fails just as a
    // missing one does. The caller must pass a width and height already raised to at least 1,
    // since that is the size the texture has.
    const Field fields[] = {
        {"Width", desc.Width, static_cast<unsigned long>(width)},
        {"Height", desc.Height, static_cast<unsigned long>(height)},
        {"MipLevels", desc.MipLevels, 1},
        {"ArraySize", desc.ArraySize, 1},
        {"Format", static_cast<unsigned long>(desc.Format), static_cast<unsigned long>(format)},
        {"SampleDesc.Count", desc.SampleDesc.Count, 1},
        {"SampleDesc.Quality", desc.SampleDesc.Quality, 0},
        {"Usage", static_cast<unsigned long>(desc.Usage), D3D11_USAGE_DEFAULT},
        {"BindFlags", desc.BindFlags, 0x28},
        {"CPUAccessFlags", desc.CPUAccessFlags, 0},
        {"MiscFlags", desc.MiscFlags, 0x2},
    };
    for (const Field& field : fields) {
        if (field.seen != field.expected)
            return std::string(field.name) + " is " + std::to_string(field.seen) + ", expected " +
                   std::to_string(field.expected);
    }
    return std::string();
}

// The handle the context lends must be the one handed out for its current
// texture, and a new one after every rebuild. Only the stand-in's handles can
// be traced; the platform's own may be reused once a texture is gone.
std::string sharedHandleMismatch(jlong context, HANDLE previous)
{
    const HANDLE handle = ferrowin.sharedHandle(context);
    if (!handle)
        return "nGetSharedTextureHandle returned 0";
    if (!sharedHandleStandIn)
        return std::string();
    if (handle == previous)
        return "the handle is the one of the texture before";
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    if (!texture)
        return "nGetInteropTexture returned 0";
    IDXGIResource* resource = nullptr;
    // QueryInterface adds a reference on success and leaves the pointer null on failure, which
    // then counts as a mismatch. The comparison is made before release, because release clears the
    // variable.
    texture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource));
    const bool matches = resource && wine_stand_ins::resourceOfHandle(handle) == resource;
    release(resource);
    return matches ? std::string() : "the handle was not handed out for the lent texture";
}

// Drops the test's own references to what the library opened; any count left
// means the library still holds, or leaked, something made on the device.
std::string leftBehind(std::vector<ID3D11Device*> devices)
{
    // Call this after the context is destroyed, because the library's own references would be
    // counted otherwise. Afterwards the pointers in the list must not be used: a remaining count
    // of 0 means the device is gone.
    std::string leftovers;
    for (ID3D11Device* device : devices) {
        const ULONG remaining = device_watch::dropWatch(device);
        if (remaining != 0)
            leftovers += (leftovers.empty() ? "" : "; ") + std::to_string(remaining) +
                         " reference(s) still keep a device alive";
    }
    return leftovers;
}

std::string lastErrorText()
{
    return ferrowin.lastError().text;
}

// Regular expressions for the texts nCreate may leave behind, with literal parentheses escaped.
// Sizes must start with a digit from 1 to 9, so a message quoting size 0 is not accepted. Compiler
// output may span lines, which '.' alone would not match.
const char* const kKnownMessages[] = {
    "calloc failed: out of memory",
    "D3D11CreateDevice failed: HRESULT 0x[0-9A-F]{8}",
    "ID3D11Device->QueryInterface\\(IID_IDXGIDevice\\) failed: HRESULT 0x[0-9A-F]{8}",
    "IDXGIDevice->GetAdapter failed: HRESULT 0x[0-9A-F]{8}",
    "IDXGIAdapter->GetParent\\(IDXGIFactory\\) failed: HRESULT 0x[0-9A-F]{8}",
    "CreateSwapChain failed: HRESULT 0x[0-9A-F]{8}",
    "(VS|PS) compile failed: (.|\\n)+",
    "Create(Vertex|Pixel)Shader failed: HRESULT 0x[0-9A-F]{8}",
    "createInteropSurface\\(w=[1-9][0-9]*,h=[1-9][0-9]*\\) failed",
};

bool isKnownMessage(const std::string& text)
{
    for (const char* pattern : kKnownMessages) {
        // regex_match requires the pattern to cover the whole text, so a known message with
        // something before or after it is rejected.
        if (std::regex_match(text, std::regex(pattern)))
            return true;
    }
    return false;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// States the size rule the library is held to: 0, -5 and INT_MIN all become 1, while any positive
// size stays as it is.
int atLeastOne(int size)
{
    return size < 1 ? 1 : size;
}

// --- Sections --------------------------------------------------------------

struct FormatCase {
    DXGI_FORMAT format;
    const char* name;
};

// The number at the start of each name is the DXGI_FORMAT value that nCreate receives, so a result
// line can be matched with the argument.
const FormatCase kFormats[] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, "87 B8G8R8A8_UNORM"},
    {DXGI_FORMAT_R8G8B8A8_UNORM, "28 R8G8B8A8_UNORM"},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, "10 R16G16B16A16_FLOAT"},
    {DXGI_FORMAT_R10G10B10A2_UNORM, "24 R10G10B10A2_UNORM"},
};

void checkZeroHandle()
{
    currentStep = "handle 0";
    // The error text is taken first because destroy and setSwapInterval return nothing. For those
    // two the check can tell only that they come back and leave this text as it was.
    const std::string before = lastErrorText();
    ferrowin.destroy(0);
    ferrowin.setSwapInterval(0, 3);
    std::string wrong;
    if (ferrowin.device(0) || ferrowin.interopTexture(0) || ferrowin.sharedHandle(0))
        wrong = "a getter returned non-zero";
    else if (ferrowin.present(0))
        wrong = "nPresent returned true";
    else if (ferrowin.resize(0, 64, 64))
        wrong = "nResize returned true";
    else if (lastErrorText() != before)
        wrong = "the last error changed";
    check(wrong.empty(), "handle 0: every method accepts it, does nothing and answers 0 or false", wrong);
}

// Without a legacy shared handle creation must fail at the interop surface,
// report the raised size and leave nothing behind.
void checkCreationWithoutSharedHandles(const HostWindow& window)
{
    struct Case {
        int width, height;
        const char* message;
    };
    // The second case shows that sizes are raised before the surface is created: 0 and -5 must
    // appear in the message as w=1 and h=1.
    const Case cases[] = {
        {200, 150, "createInteropSurface(w=200,h=150) failed"},
        {0, -5, "createInteropSurface(w=1,h=1) failed"},
    };
    for (const Case& c : cases) {
        currentStep = "nCreate without shared handles, " + sizeText(c.width, c.height);
        const jlong context = ferrowin.create(window.hwnd(), c.width, c.height, DXGI_FORMAT_B8G8R8A8_UNORM, false);
        const std::string text = lastErrorText();
        const std::string leftovers = leftBehind(device_watch::takeOpened());
        std::string wrong;
        // One cause is reported, in order of weight: a context that should not exist, then a wrong
        // message, then leftovers. The leftovers matter only when creation failed as expected.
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

// A back buffer view left bound by nPresent is what a resize has to clear
// first; without it bound the resize rule would prove nothing.
void checkViewStaysBound(jlong context)
{
    ID3D11Device* device = ferrowin.device(context);
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    ID3D11RenderTargetView* bound = nullptr;
    // OMGetRenderTargets adds a reference to the view it returns. That reference has to be
    // released before the section goes on to nDestroy, or the view would keep the device alive and
    // the leak check would fail.
    immediate->OMGetRenderTargets(1, &bound, nullptr);
    release(immediate);
    check(bound != nullptr, "after nPresent a render target view stays bound, so nResize has to unbind it",
          "no render target is bound");
    release(bound);
}

void checkFormats()
{
    struct Size {
        int width, height;
    };
    // Smaller than the window: stretched; larger: every band still shows.
    const Size textureSizes[2] = {{160, 96}, {480, 300}};
    int position = 0;
    for (const FormatCase& format : kFormats) {
        // The tearing flag also picks the texture size, so each format runs once with the small
        // texture and once with the large one, eight contexts in all.
        for (int tearing = 0; tearing < 2; ++tearing) {
            const Size size = textureSizes[tearing];
            const std::string name = std::string("format ") + format.name + (tearing ? ", tearing asked" : "");
            currentStep = name + ": nCreate";
            TestWindow window(L"ferrowin formats", 40 + 20 * position, 40 + 20 * position, 320, 240);
            ++position;
            const jlong context = ferrowin.create(window.hwnd(), size.width, size.height, format.format, tearing != 0);
            // The opened devices are collected right after nCreate so that they are credited to
            // this context and not to a later one.
            std::vector<ID3D11Device*> opened = device_watch::takeOpened();
            const LastErrorReading afterCreate = ferrowin.lastError();
            check(context != 0, name + ": nCreate(" + sizeText(size.width, size.height) + ") gives a context",
                  "last error " + quoted(afterCreate.text));
            // Even a failed creation may have opened a device on which the test holds a reference.
            // It is dropped here, before the loop moves on to the next case.
            if (!context) {
                leftBehind(opened);
                continue;
            }
            check(afterCreate.madeByEnv && afterCreate.text.empty(),
                  name + ": nGetLastError hands back NewStringUTF's string of the empty text",
                  afterCreate.madeByEnv ? quoted(afterCreate.text) : "not the string NewStringUTF made");

            ID3D11Device* device = ferrowin.device(context);
            // Two things are tested at once: nCreate opened exactly one device, and the pointer
            // lent is that same device.
            check(opened.size() == 1 && opened[0] == device, name + ": nGetDevice lends the one device nCreate opened",
                  std::to_string(opened.size()) + " device(s) opened");

            ID3D11Texture2D* texture = ferrowin.interopTexture(context);
            const std::string descMismatch = textureMismatch(texture, size.width, size.height, format.format);
            check(descMismatch.empty(), name + ": the interop texture's description reads back exactly",
                  descMismatch);

            if (device && texture) {
                // The counts are taken before and after three further calls of both getters. A
                // getter that added a reference for its caller would raise the count by 3 and be
                // caught.
                const ULONG deviceRefs = referenceCount(device);
                const ULONG textureRefs = referenceCount(texture);
                bool stable = true;
                for (int call = 0; call < 3; ++call)
                    stable = stable && ferrowin.device(context) == device && ferrowin.interopTexture(context) == texture;
                const bool unchanged = referenceCount(device) == deviceRefs && referenceCount(texture) == textureRefs;
                check(stable && unchanged, name + ": the device and texture lent are stable and carry no reference",
                      stable ? "a reference count changed" : "a later call lent another pointer");
            }

            // A new context has no earlier texture, so null is passed as the previous handle; any
            // non-zero handle differs from it.
            const std::string handleMismatch = sharedHandleMismatch(context, nullptr);
            check(handleMismatch.empty(), name + ": the shared handle is the lent texture's", handleMismatch);

            // Each interval gets a freshly uploaded picture with another blue level, so a present
            // that did nothing at one interval cannot profit from the frame of the one before.
            const int intervals[] = {1, 0, -1};
            for (int interval : intervals) {
                currentStep = name + ": interval " + std::to_string(interval);
                ferrowin.setSwapInterval(context, interval);
                std::string why;
                check(presentsPattern(window, context, &why),
                      name + ": at interval " + std::to_string(interval) +
                          " the window shows the texture upright, row 0 at the bottom, stretched over it all",
                      why);
            }
            // position has already been raised, so 1 means the first window. One look at the bound
            // view is enough, and it has to come after a present.
            if (position == 1)
                checkViewStaysBound(context);

            currentStep = name + ": nDestroy";
            // The context is destroyed while the window still exists, since the window goes away
            // only at the end of the loop body. Its device pointer must not be used from here on.
            ferrowin.destroy(context);
            const std::string leftovers = leftBehind(opened);
            check(leftovers.empty(), name + ": nDestroy releases every object of the context", leftovers);
        }
    }
}

void checkResizeRounds()
{
    currentStep = "resize rounds: nCreate";
    TestWindow window(L"ferrowin resize", 60, 60, 320, 240);
    const jlong context = ferrowin.create(window.hwnd(), 320, 240, DXGI_FORMAT_B8G8R8A8_UNORM, true);
    std::vector<ID3D11Device*> opened = device_watch::takeOpened();
    if (!context) {
        check(false, "resize rounds: nCreate", quoted(lastErrorText()));
        leftBehind(opened);
        return;
    }
    std::string why;
    check(presentsPattern(window, context, &why), "resize rounds: the first frame shows", why);

    // Window size 0 keeps the window as it is: the buffers then differ from
    // the client area and DXGI stretches them over it.
    struct Round {
        int width, height, windowWidth, windowHeight;
    };
    // The first round repeats the size used at creation, and even that must give a new texture and
    // handle. 97 x 61 divides into uneven bands, and 0 x -5 and INT_MIN x INT_MIN must both become
    // 1 x 1, where the whole window shows one colour.
    const Round rounds[] = {
        {320, 240, 0, 0},     {200, 300, 200, 300}, {640, 360, 640, 360}, {97, 61, 97, 61},
        {0, -5, 0, 0},        {INT_MIN, INT_MIN, 0, 0}, {1, 1, 120, 90},  {256, 200, 256, 200},
    };
    HANDLE previousHandle = ferrowin.sharedHandle(context);
    for (const Round& round : rounds) {
        const std::string name = "nResize(" + sizeText(round.width, round.height) + ")";
        currentStep = name;
        // The window changes size before the library is told, so the frame presented afterwards is
        // compared with the new client area.
        if (round.windowWidth)
            window.resizeClient(round.windowWidth, round.windowHeight);
        // After a failed round the previous handle is left as it was, so the next round is still
        // compared with the last one read.
        if (!ferrowin.resize(context, round.width, round.height)) {
            check(false, name + " succeeds", "nResize returned false");
            continue;
        }
        const int width = atLeastOne(round.width);
        const int height = atLeastOne(round.height);
        // The checks build on each other and stop at the first fault: description, then handle,
        // then the frame. A wrong texture is therefore not reported a second time as a wrong
        // picture.
        std::string wrong = textureMismatch(ferrowin.interopTexture(context), width, height,
                                            DXGI_FORMAT_B8G8R8A8_UNORM);
        if (wrong.empty())
            wrong = sharedHandleMismatch(context, previousHandle);
        if (wrong.empty() && !presentsPattern(window, context, &why))
            wrong = why;
        previousHandle = ferrowin.sharedHandle(context);
        check(wrong.empty(),
              name + " gives a new " + sizeText(width, height) + " texture and handle, and its frame shows", wrong);
    }
    currentStep = "resize rounds: nDestroy";
    ferrowin.destroy(context);
    const std::string leftovers = leftBehind(opened);
    check(leftovers.empty(), "resize rounds: nDestroy releases every object of the context", leftovers);
}

void checkTwoContexts()
{
    currentStep = "two contexts";
    TestWindow first(L"ferrowin first", 0, 0, 320, 240);
    TestWindow second(L"ferrowin second", 400, 0, 256, 192);
    // The contexts differ in size, format and tearing, so state shared between them by mistake is
    // likely to show in one of the pictures. The second one also stretches 64 x 48 over a window
    // of 256 x 192.
    const jlong a = ferrowin.create(first.hwnd(), 320, 240, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    const jlong b = ferrowin.create(second.hwnd(), 64, 48, DXGI_FORMAT_R16G16B16A16_FLOAT, true);
    std::vector<ID3D11Device*> opened = device_watch::takeOpened();
    // Either handle may be 0 here. Both are still passed to destroy, which has to accept 0, so the
    // context that was created does not stay behind.
    if (!a || !b) {
        check(false, "two contexts on two windows are created", quoted(lastErrorText()));
        ferrowin.destroy(a);
        ferrowin.destroy(b);
        leftBehind(opened);
        return;
    }
    check(ferrowin.device(a) != ferrowin.device(b), "two contexts have a device each");
    std::string why;
    check(presentsPattern(first, a, &why), "two contexts: the first window shows its own frame", why);
    check(presentsPattern(second, b, &why), "two contexts: the second window shows its own frame", why);
    Upload stillShown;
    // The second window's frame must survive the first context's next frame.
    stillShown.width = 64;
    stillShown.height = 48;
    // Must be read before the next present of the first context: at this point uploads is still
    // the generation of the second window's frame, and uploadPattern raises it.
    stillShown.generation = uploads;
    // On success why is empty and is then replaced by the result for the second window. On failure
    // it keeps the reason, so the check below fails in both cases with the right text.
    if (presentsPattern(first, a, &why))
        why = windowMismatch(second, ferrowin.device(b), stillShown);
    check(why.empty(), "two contexts: a frame of the first leaves the second window's picture alone", why);
    ferrowin.destroy(a);
    ferrowin.destroy(b);
    const std::string leftovers = leftBehind(opened);
    check(leftovers.empty(), "two contexts: nDestroy of both releases everything", leftovers);
}

void checkCreateAgain()
{
    // The window is built outside the loop, so both rounds use the same one. A context that left
    // its swap chain attached to the window could spoil the second round.
    TestWindow window(L"ferrowin again", 80, 80, 320, 240);
    for (int round = 1; round <= 2; ++round) {
        currentStep = "create again, round " + std::to_string(round);
        const jlong context = ferrowin.create(window.hwnd(), 128, 128, DXGI_FORMAT_R8G8B8A8_UNORM, false);
        std::vector<ID3D11Device*> opened = device_watch::takeOpened();
        std::string wrong;
        if (!context)
            wrong = "nCreate failed: " + quoted(lastErrorText());
        else if (!presentsPattern(window, context, &wrong))
            wrong = wrong.empty() ? "no frame" : wrong;
        // When creation failed the handle is 0, which destroy accepts, so success and failure
        // share this path.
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

void checkFailures()
{
    currentStep = "failures: a live context";
    TestWindow window(L"ferrowin failures", 100, 100, 320, 240);
    // Created before the failing calls on purpose: a successful nCreate empties the last error, so
    // creating it later would wipe out the text whose survival is tested below.
    const jlong live = ferrowin.create(window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    std::vector<ID3D11Device*> liveDevices = device_watch::takeOpened();

    const std::regex swapChainMessage("CreateSwapChain failed: HRESULT 0x[0-9A-F]{8}");
    std::string message;
    // Runs with and without tearing, as the two may take different paths to the swap chain. The
    // message of the second run is the one the steps below must find unchanged.
    for (int tearing = 0; tearing < 2; ++tearing) {
        currentStep = "failures: null window";
        const jlong context = ferrowin.create(nullptr, 64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, tearing != 0);
        message = lastErrorText();
        const std::string leftovers = leftBehind(device_watch::takeOpened());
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

    // The lambdas capture nothing, since ferrowin has namespace scope, and can therefore be stored
    // as plain function pointers.
    struct Step {
        const char* name;
        void (*run)(jlong);
    };
    // The order matters. The failing resize comes after the successful one, the getters then run
    // on a context whose last resize was asked for an impossible size, and nDestroy has to be last
    // because the handle is dead after it.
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
        // Read twice so that a getter which clears the text as it hands it out would fail on the
        // second reading.
        const LastErrorReading first = ferrowin.lastError();
        const LastErrorReading second = ferrowin.lastError();
        check(first.text == message && second.text == message && first.madeByEnv && second.madeByEnv,
              std::string("the last error survives ") + step.name + " and reads the same twice",
              quoted(first.text) + " then " + quoted(second.text));
    }
    // The context was destroyed by the last of the steps above, so what is counted here should be
    // nothing but leaks.
    const std::string leftovers = leftBehind(liveDevices);
    check(leftovers.empty(), "failures: the live context's nDestroy released everything", leftovers);

    currentStep = "failures: success after failure";
    // The window that served the live context is used again, now that the context is gone. The
    // text is read before destroy so that it reflects nCreate alone.
    const jlong again = ferrowin.create(window.hwnd(), 32, 32, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    const std::string afterSuccess = lastErrorText();
    ferrowin.destroy(again);
    const std::string againLeftovers = leftBehind(device_watch::takeOpened());
    check(again && afterSuccess.empty() && againLeftovers.empty(),
          "a successful nCreate after a failed one empties the last error", quoted(afterSuccess) + againLeftovers);
}

// Sizes out of range must give a context with the raised size or the library's
// own message, never a crash.
void checkCreationSizes()
{
    // mustWork marks sizes that are merely raised to 1. For the others both outcomes pass: a
    // working context of the full size, or the library's message for exactly that size.
    struct Case {
        int width, height;
        bool mustWork;
    };
    const Case cases[] = {
        {0, 100, true},       {-1, 100, true},      {INT_MIN, 100, true}, {100, 0, true},
        {100, -1, true},      {100, INT_MIN, true}, {INT_MAX, 100, false}, {1 << 16, 100, false},
        {100, INT_MAX, false}, {100, 1 << 16, false},
    };
    TestWindow window(L"ferrowin sizes", 120, 120, 320, 240);
    for (const Case& c : cases) {
        const std::string name = "nCreate(" + sizeText(c.width, c.height) + ")";
        currentStep = name;
        const int width = atLeastOne(c.width);
        const int height = atLeastOne(c.height);
        const jlong context = ferrowin.create(window.hwnd(), c.width, c.height, DXGI_FORMAT_B8G8R8A8_UNORM, false);
        const std::string text = lastErrorText();
        std::string wrong;
        std::string outcome;
        if (context) {
            outcome = "a working " + sizeText(width, height) + " context";
            // A context together with an error text counts as wrong too, since success is expected
            // to empty the last error.
            wrong = text.empty() ? textureMismatch(ferrowin.interopTexture(context), width, height,
                                                   DXGI_FORMAT_B8G8R8A8_UNORM)
                                 : "last error " + quoted(text);
            if (wrong.empty() && !presentsPattern(window, context, &wrong) && wrong.empty())
                wrong = "no frame";
            ferrowin.destroy(context);
        } else {
            // The message must quote the raised size, not the one passed in: INT_MAX and 100 give
            // w=2147483647 and h=100.
            const std::string expected =
                "createInteropSurface(w=" + std::to_string(width) + ",h=" + std::to_string(height) + ") failed";
            // The outcome becomes part of the check's name, so the output records which of the
            // permitted results the platform gave.
            outcome = quoted(text);
            if (c.mustWork)
                wrong = "nCreate failed: " + quoted(text);
            else if (text != expected)
                wrong = "last error " + quoted(text) + ", expected " + quoted(expected);
        }
        const std::string leftovers = leftBehind(device_watch::takeOpened());
        if (wrong.empty())
            wrong = leftovers;
        check(wrong.empty(), name + " gives " + outcome, wrong);
    }
}

void checkResizeSizes()
{
    currentStep = "nResize sizes: nCreate";
    TestWindow window(L"ferrowin resize sizes", 140, 140, 320, 240);
    const jlong context = ferrowin.create(window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, false);
    std::vector<ID3D11Device*> opened = device_watch::takeOpened();
    if (!context) {
        check(false, "nResize sizes: nCreate", quoted(lastErrorText()));
        leftBehind(opened);
        return;
    }
    struct Case {
        int width, height;
    };
    // The cases share one context, so each starts from the state the previous one left. A failed
    // resize must therefore be recovered from before the next case can mean anything.
    const Case cases[] = {
        {0, 120}, {-1, 120}, {INT_MIN, 120}, {INT_MAX, 120}, {1 << 16, 120}, {120, INT_MAX}, {120, 1 << 16},
    };
    for (const Case& c : cases) {
        const std::string name = "nResize(" + sizeText(c.width, c.height) + ")";
        currentStep = name;
        const int width = atLeastOne(c.width);
        const int height = atLeastOne(c.height);
        std::string wrong;
        std::string outcome;
        if (ferrowin.resize(context, c.width, c.height)) {
            outcome = "a working " + sizeText(width, height) + " surface";
            wrong = textureMismatch(ferrowin.interopTexture(context), width, height, DXGI_FORMAT_B8G8R8A8_UNORM);
            if (wrong.empty())
                presentsPattern(window, context, &wrong);
        } else {
            // A failed resize has to leave four things true, tested in this order: presenting
            // answers false, the last error is still empty, a resize to 160 x 120 works, and a new
            // frame then shows.
            outcome = "false; presenting declines until a resize succeeds";
            if (ferrowin.present(context))
                wrong = "nPresent returned true after the failed resize";
            else if (!lastErrorText().empty())
                wrong = "the failed resize wrote " + quoted(lastErrorText());
            else if (!ferrowin.resize(context, 160, 120))
                wrong = "the following nResize(160 x 120) failed";
            else
                presentsPattern(window, context, &wrong);
        }
        check(wrong.empty(), name + " gives " + outcome, wrong);
    }
    currentStep = "nResize sizes: nDestroy";
    ferrowin.destroy(context);
    const std::string leftovers = leftBehind(opened);
    check(leftovers.empty(), "nResize sizes: nDestroy releases every object, a failed surface included", leftovers);
}

void checkBogusFormats()
{
    // The test does not say which of these a platform accepts. Success must give a texture of
    // exactly the requested format, and failure must leave one of the known messages.
    const int formats[] = {0, 1, 29, 132, -1};
    TestWindow window(L"ferrowin bogus formats", 160, 160, 320, 240);
    for (int format : formats) {
        const std::string name = "nCreate with format " + std::to_string(format);
        currentStep = name;
        const jlong context = ferrowin.create(window.hwnd(), 64, 64, format, false);
        const std::string text = lastErrorText();
        std::string wrong;
        std::string outcome;
        if (context) {
            outcome = "a context";
            if (!text.empty())
                wrong = "last error " + quoted(text);
            else
                wrong = textureMismatch(ferrowin.interopTexture(context), 64, 64, static_cast<DXGI_FORMAT>(format));
            // The result is ignored and no picture is compared. The call only has to return, so
            // that a context with an unusual format is also exercised once before it is destroyed.
            ferrowin.present(context);
            ferrowin.destroy(context);
        } else {
            outcome = quoted(text);
            if (!isKnownMessage(text))
                wrong = "last error " + quoted(text) + " is none of the library's messages";
        }
        const std::string leftovers = leftBehind(device_watch::takeOpened());
        if (wrong.empty())
            wrong = leftovers;
        check(wrong.empty(), name + " gives " + outcome + " and leaves nothing behind", wrong);
    }
}

// Windows refuses a sync interval above 4; every value at or below 0 presents
// at once.
void checkIntervals()
{
    currentStep = "intervals: nCreate";
    TestWindow window(L"ferrowin intervals", 180, 180, 320, 240);
    const jlong context = ferrowin.create(window.hwnd(), 160, 120, DXGI_FORMAT_B8G8R8A8_UNORM, true);
    std::vector<ID3D11Device*> opened = device_watch::takeOpened();
    if (!context) {
        check(false, "intervals: nCreate", quoted(lastErrorText()));
        leftBehind(opened);
        return;
    }
    struct Case {
        int interval;
        bool presents;
    };
    // The values lie on both sides of the limits: 4 is the last interval that presents and 5 the
    // first that is refused, with the extremes of int at either end.
    const Case cases[] = {{INT_MIN, true}, {-1, true}, {0, true}, {4, true}, {5, false}, {INT_MAX, false}};
    for (const Case& c : cases) {
        const std::string name = "nPresent at interval " + std::to_string(c.interval);
        currentStep = name;
        ferrowin.setSwapInterval(context, c.interval);
        std::string wrong;
        if (c.presents) {
            presentsPattern(window, context, &wrong);
        } else if (ferrowin.present(context)) {
            wrong = "nPresent returned true";
        } else {
            // The interval stays with the context until it is set again. Going back to 1 and
            // showing a frame proves that a refused present does no lasting harm.
            ferrowin.setSwapInterval(context, 1);
            if (!presentsPattern(window, context, &wrong))
                wrong = "the next present at interval 1: " + wrong;
        }
        check(wrong.empty(),
              name + (c.presents ? " shows the frame" : " returns false and the next one at 1 shows again"), wrong);
    }
    ferrowin.destroy(context);
    const std::string leftovers = leftBehind(opened);
    check(leftovers.empty(), "intervals: nDestroy releases every object", leftovers);
}

// Whether wine still lacks what a stand-in supplies is looked at first: the
// program says what it replaces, and replaces nothing the platform has.
void installStandIns(ID3D11Device* ownDevice, const HostWindow& window, const HostWindow& probeWindow)
{
    std::string why;
    currentStep = "GetSharedHandle probe";
    // There are two separate answers: a text in why means that the probe itself could not be
    // carried out, while the HRESULT is what GetSharedHandle returned.
    const HRESULT sharedHandle = wine_stand_ins::probeSharedHandle(ownDevice, &why);
    if (!why.empty()) {
        check(false, "the platform makes a legacy shared texture", why);
    } else if (SUCCEEDED(sharedHandle)) {
        skipCheck("creation without shared handles", "the platform has them (GetSharedHandle returns " +
                                                        hresultText(sharedHandle) + ")");
    } else {
        note("the platform has no legacy shared handles: IDXGIResource::GetSharedHandle returns %s",
             hresultText(sharedHandle).c_str());
        checkCreationWithoutSharedHandles(window);
        sharedHandleStandIn = wine_stand_ins::installSharedHandleStandIn(ownDevice, &why);
        if (sharedHandleStandIn)
            note("stand-in: from here on this process replaces IDXGIResource::GetSharedHandle with one that hands "
                 "out a new non-zero handle per call");
        else
            check(false, "the GetSharedHandle stand-in is installed", why);
    }

    currentStep = "swap chain rules";
    // One swap chain call with its settings and the answer Windows gives. viewBound counts only
    // for ResizeBuffers and syncInterval only for Present; the other kind of row leaves them at
    // false or 0.
    struct RuleCase {
        const char* what;
        bool viewBound;
        UINT chainFlags;
        bool present; // else ResizeBuffers
        UINT syncInterval;
        UINT flags;
        HRESULT windows;
    };
    const UINT tearingChain = DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
    const RuleCase rules[] = {
        {"ResizeBuffers while a view of buffer 0 is bound", true, 0, false, 0, 0, DXGI_ERROR_INVALID_CALL},
        {"ResizeBuffers once it is unbound", false, 0, false, 0, 0, S_OK},
        {"ResizeBuffers keeping the tearing flag", false, tearingChain, false, 0, tearingChain, S_OK},
        {"ResizeBuffers dropping the tearing flag", false, tearingChain, false, 0, 0, DXGI_ERROR_INVALID_CALL},
        {"ResizeBuffers adding the tearing flag", false, 0, false, 0, tearingChain, DXGI_ERROR_INVALID_CALL},
        {"Present(0, ALLOW_TEARING) on a tearing swap chain", false, tearingChain, true, 0, DXGI_PRESENT_ALLOW_TEARING,
         S_OK},
        {"Present(1, ALLOW_TEARING)", false, tearingChain, true, 1, DXGI_PRESENT_ALLOW_TEARING,
         DXGI_ERROR_INVALID_CALL},
        {"Present(0, ALLOW_TEARING) without the tearing flag", false, 0, true, 0, DXGI_PRESENT_ALLOW_TEARING,
         DXGI_ERROR_INVALID_CALL},
    };
    // Runs a row on the probe window, so the swap chains tried here do not touch a window whose
    // picture is compared later. False means the trial could not be set up; a refusal by the
    // platform arrives in result instead.
    auto attempt = [&](const RuleCase& rule, HRESULT* result) {
        return rule.present ? wine_stand_ins::tryPresent(ownDevice, probeWindow.hwnd(), rule.chainFlags,
                                                         rule.syncInterval, rule.flags, result, &why)
                            : wine_stand_ins::tryResize(ownDevice, probeWindow.hwnd(), rule.viewBound,
                                                        rule.chainFlags, rule.flags, result, &why);
    };
    bool resizeLacking = false;
    bool presentLacking = false;
    for (const RuleCase& rule : rules) {
        // E_FAIL is not an expected answer in any row, so a result that was left unset cannot pass
        // for a match.
        HRESULT result = E_FAIL;
        if (!attempt(rule, &result)) {
            check(false, std::string("the platform can be tried: ") + rule.what, why);
            return;
        }
        if (result != rule.windows) {
            note("the platform answers %s with %s where Windows gives %s", rule.what, hresultText(result).c_str(),
                 hresultText(rule.windows).c_str());
            (rule.present ? presentLacking : resizeLacking) = true;
        }
    }
    // One deviating row is enough to install the rule for its whole method. Where no row deviates,
    // the platform's own method stays in place.
    if (resizeLacking) {
        if (wine_stand_ins::installResizeRule(ownDevice, probeWindow.hwnd(), &why))
            note("stand-in: from here on IDXGISwapChain::ResizeBuffers refuses while a view of a buffer is bound on "
                 "the immediate context or the tearing flag changes, and otherwise calls wine's own; "
                 "IDXGIFactory::CreateSwapChain notes each swap chain's tearing flag, which wine forgets");
        else
            check(false, "the ResizeBuffers stand-in is installed", why);
    }
    if (presentLacking) {
        if (wine_stand_ins::installPresentRule(ownDevice, probeWindow.hwnd(), &why))
            note("stand-in: from here on IDXGISwapChain::Present refuses DXGI_PRESENT_ALLOW_TEARING but at interval 0 "
                 "on a tearing swap chain, and otherwise calls wine's own");
        else
            check(false, "the Present stand-in is installed", why);
    }
    for (const RuleCase& rule : rules) {
        HRESULT result = E_FAIL;
        const bool tried = attempt(rule, &result);
        check(tried && result == rule.windows,
              std::string("as on Windows: ") + rule.what + " gives " + hresultText(rule.windows),
              tried ? hresultText(result) : why);
    }
}

// The leak checks rely on the platform keeping a device alive for as long as
// anything made on it lives.
void checkDeviceKeptAlive()
{
    currentStep = "device lifetime";
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* immediate = nullptr;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, &immediate);
    if (FAILED(hr)) {
        check(false, "a second device opens", hresultText(hr));
        return;
    }
    // The immediate context is given up first so that the counts below depend on the texture
    // alone.
    release(immediate);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 8;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&desc, nullptr, &texture);
    // This gives up the test's own reference. A count of at least 1 shows that the texture holds
    // the device; if the texture could not be made, the device is gone now and must not be
    // touched.
    const ULONG withTexture = device->Release();
    ULONG afterTexture = 0;
    if (texture) {
        // Allowed only because the texture still keeps the device alive. The new reference lets
        // the last Release report the count once the texture is gone; 0 means that nothing else
        // was holding it.
        device->AddRef();
        texture->Release();
        afterTexture = device->Release();
    }
    check(texture && withTexture >= 1 && afterTexture == 0,
          "the platform keeps a device alive while a texture made on it lives, and not after",
          std::to_string(withTexture) + " then " + std::to_string(afterTexture));
}

} // namespace

int main()
{
    // Installed before anything else so that a crash while the device, the windows or the library
    // are being set up is reported as well.
    SetUnhandledExceptionFilter(reportCrash);
    // The Microsoft C runtime treats line buffering like full buffering, so this does not make
    // flushAll unnecessary.
    setvbuf(stdout, nullptr, _IOLBF, 1 << 12);

    ID3D11Device* ownDevice = nullptr;
    ID3D11DeviceContext* ownImmediate = nullptr;
    const HRESULT deviceResult =
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                          D3D11_SDK_VERSION, &ownDevice, nullptr, &ownImmediate);
    if (FAILED(deviceResult))
        skipAll("no Direct3D 11 hardware device here (D3D11CreateDevice returned " + hresultText(deviceResult) + ")");
    // Has to be set before the first TestWindow, whose constructor passes it on.
    primingDevice = ownDevice;
    note("wine loses the first frame presented on a new window: each test window first shows one grey frame "
         "of a throwaway swap chain");
    // These two are plain HostWindow objects and are not primed, because no frame is ever read
    // back from them.
    HostWindow window(L"ferrowin end to end", 20, 20, 320, 240);
    HostWindow probeWindow(L"ferrowin probe", 900, 600, 64, 48);
    if (window.closed() || probeWindow.closed())
        skipAll("no window can be created here");

    std::string why;
    currentStep = "loading ferrowin.dll";
    const bool loaded = ferrowin.load(&why);
    check(loaded, "ferrowin.dll loads beside the program and its nine natives bind by their JNI names", why);
    if (!loaded)
        return finish();
    // Must come before the first nCreate. A device opened earlier would be missing from
    // takeOpened, and its leaks would go unseen.
    if (!device_watch::install(ferrowin.handle(), &why)) {
        check(false, "the test can stand between ferrowin.dll and D3D11CreateDevice", why);
        return finish();
    }
    note("every device ferrowin.dll opens also gets a reference of the test's own, through its import of "
         "D3D11CreateDevice");

    currentStep = "last error at load";
    // Needs to stay ahead of the sections that create contexts, as this is the one moment when no
    // nCreate has run yet.
    const LastErrorReading atLoad = ferrowin.lastError();
    check(atLoad.madeByEnv && atLoad.text.empty(), "before any nCreate nGetLastError is an empty string",
          atLoad.madeByEnv ? quoted(atLoad.text) : "not the string NewStringUTF made");

    checkZeroHandle();
    // Tests the assumption behind leftBehind before the sections that use it. If it fails here,
    // later results about leaks mean little.
    checkDeviceKeptAlive();
    // Has to come before the sections below: they need shared handles for nCreate to succeed and
    // the Windows swap chain rules for their resize and interval checks.
    installStandIns(ownDevice, window, probeWindow);

    checkFormats();
    checkResizeRounds();
    checkTwoContexts();
    checkCreateAgain();
    checkIntervals();
    checkCreationSizes();
    checkResizeSizes();
    checkBogusFormats();
    checkFailures();

    release(ownImmediate);
    // Released last because primingDevice points to the same device and the sections above build
    // their windows with it.
    release(ownDevice);
    note("read-backs needed at most %d attempt(s) before the frame showed", mostReadBacks);
    return finish();
}

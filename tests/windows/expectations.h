// What a context must show about itself: its texture, its shared handle, its
// colour space, its messages, and nothing left behind once it is gone.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_4.h>

#include <string>
#include <vector>

#include "ferrowin.h"
#include "host_window.h"
#include "library_watch.h"
#include "texels.h"

struct FormatCase {
    DXGI_FORMAT format;
    const char* name;
    // The colour space the library asks the swap chain for.
    DXGI_COLOR_SPACE_TYPE colorSpace;
};

extern const FormatCase kFormats[4];
const FormatCase& formatCase(DXGI_FORMAT format);

// The display the test windows lie on, as DXGI describes its output.
struct DisplayState {
    bool known = false;
    std::string name;
    DXGI_COLOR_SPACE_TYPE colorSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    unsigned bitsPerColor = 0;
    float maxLuminance = 0.0f;
    // What CheckColorSpaceSupport of HDR10 gave a format-24 swap chain of
    // the program's own.
    HRESULT hdr10Answer = E_FAIL;
    bool hdr10Presentable = false;
    // Windows' desktop is in HDR mode: its output composes in HDR10.
    bool hdr() const { return known && colorSpace == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020; }
};
extern DisplayState display;

// The adapter `device` runs on, with a reference; null with `result`.
IDXGIAdapter* adapterOf(ID3D11Device* device, HRESULT* result);

// Reads `display` from the output of `device`'s adapter that shows the screen
// point `at` (IDXGIOutput6::GetDesc1); says why where it cannot.
bool learnDisplay(ID3D11Device* device, POINT at, std::string* whyNot);

// Asks a format-24 swap chain of the program's own, on a window of its own,
// whether it presents HDR10, into `display`.
bool probeHdr10(ID3D11Device* device, std::string* whyNot);

// How the screen shows `written`, a value of a swap chain of `format`: on
// wine and DXVK every format's value x 255; on Windows the desktop
// compositor turns format 10's linear scRGB into the SDR display's sRGB
// encoding, and format 24 is shown as it is unless its swap chain is HDR10.
Rgb expectedOnScreen(const LinearColor& written, DXGI_FORMAT format);
// Whether `seen` is `expected` from expectedOnScreen. Where the compositor
// maps format 10 (on an HDR display) or HDR10 to the display's own levels,
// only black and lit are told apart (per channel for format 10, whose
// primaries are the screen's; the whole pixel for format 24's BT.2020).
bool shownAs(const Rgb& seen, const Rgb& expected, DXGI_FORMAT format);

// Empty when the texture is the interop texture of that size and format.
std::string textureMismatch(ID3D11Texture2D* texture, int width, int height, DXGI_FORMAT format);

// The handle the context lends must be the one handed out for its current
// texture, and a new one after every rebuild (not `previous`).
std::string sharedHandleMismatch(jlong context, HANDLE previous);

// The colour space a swap chain of `format` is in until SetColorSpace1:
// linear scRGB for half floats, sRGB gamma for every other format.
DXGI_COLOR_SPACE_TYPE defaultColorSpace(DXGI_FORMAT format);

// Empty when the colour-space calls are what one creation or one successful
// resize of a swap chain of `format` makes: SetColorSpace1 of the format's
// default, then one CheckColorSpaceSupport of the format's colour space, and
// SetColorSpace1 of it, succeeding, exactly when the PRESENT bit came back.
std::string colorSpaceMismatch(const std::vector<library_watch::ColorSpaceQuery>& queries,
                               const std::vector<library_watch::ColorSpaceChange>& changes, DXGI_FORMAT format);

// The colour-space calls made since the last look, against what one creation
// or one successful resize of a `format` context makes.
std::string colorSpaceCallsMismatch(DXGI_FORMAT format);

// Empty when every Present the library made since the last look had the
// sync interval nSetSwapInterval(`interval`) asks for (0 for any interval
// below 0) and DXGI_PRESENT_ALLOW_TEARING exactly at sync interval 0 on a
// swap chain made with the tearing flag; else the first that did not, or
// that none was made.
std::string presentCallsMismatch(int interval);

// Empty when no render target view is bound on the context's immediate
// context; else what is.
std::string boundRenderTarget(jlong context);

// Drops the test's own references to what the library opened, swap chains
// first, then the devices, the adapters and the factories; any count left
// (beyond what the platform itself keeps of an adapter or a factory) means
// the library still holds, or leaked, something.
std::string leftBehind(library_watch::Opened opened);
// The same for swap chains alone, which it empties; and each must have been
// flushed away once the library let go of it.
std::string swapChainsLeftBehind(std::vector<IDXGISwapChain*>* swapChains);

// nDestroy of `context`, then the check `what` that nothing it opened is left.
void checkDestroyLeavesNothing(jlong context, library_watch::Opened opened, const std::string& what);

// nCreate on `window`, with what it opened taken from the watch, and ready
// for frames to be read; a failure is the failed check `name` and leaves
// nothing open.
jlong createOrFail(const std::string& name, HWND window, int width, int height, DXGI_FORMAT format, bool tearing,
                   library_watch::Opened* opened);


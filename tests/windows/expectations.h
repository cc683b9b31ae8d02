// What a context must show about itself: its texture, its shared handle, its
// colour space, its messages, and nothing left behind once it is gone.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_4.h>

#include <string>
#include <vector>

#include "ferrowin.h"
#include "library_watch.h"

struct FormatCase {
    DXGI_FORMAT format;
    const char* name;
    // The colour space the library asks the swap chain for.
    DXGI_COLOR_SPACE_TYPE colorSpace;
};

extern const FormatCase kFormats[4];
const FormatCase& formatCase(DXGI_FORMAT format);

// Empty when the texture is the interop texture of that size and format.
std::string textureMismatch(ID3D11Texture2D* texture, int width, int height, DXGI_FORMAT format);

// The handle the context lends must be the one handed out for its current
// texture, and a new one after every rebuild (not `previous`).
std::string sharedHandleMismatch(jlong context, HANDLE previous);

// Empty when the colour-space calls are what one creation or one successful
// resize of a swap chain of `format` makes: one CheckColorSpaceSupport of the
// format's colour space, and SetColorSpace1 of it, succeeding, exactly when
// the PRESENT bit came back.
std::string colorSpaceMismatch(const std::vector<library_watch::ColorSpaceQuery>& queries,
                               const std::vector<library_watch::ColorSpaceChange>& changes, DXGI_FORMAT format);

// The colour-space calls made since the last look, against what one creation
// or one successful resize of a `format` context makes.
std::string colorSpaceCallsMismatch(DXGI_FORMAT format);

// Empty when no render target view is bound on the context's immediate
// context; else what is.
std::string boundRenderTarget(jlong context);

// Drops the test's own references to what the library opened, swap chains
// first; any count left means the library still holds, or leaked, something.
std::string leftBehind(library_watch::Opened opened);
// The same for swap chains alone, which it empties; and each must have been
// flushed away once the library let go of it.
std::string swapChainsLeftBehind(std::vector<IDXGISwapChain*>* swapChains);

// nDestroy of `context`, then the check `what` that nothing it opened is left.
void checkDestroyLeavesNothing(jlong context, library_watch::Opened opened, const std::string& what);

// nCreate on `window`, with what it opened taken from the watch; a failure
// is the failed check `name` and leaves nothing open.
jlong createOrFail(const std::string& name, HWND window, int width, int height, DXGI_FORMAT format, bool tearing,
                   library_watch::Opened* opened);

bool isKnownMessage(const std::string& text);

// What ferrowin.dll opens on the platform, watched from inside the process.
// A reference of the test's own is taken on every device the library opens,
// by standing between ferrowin.dll and its import of D3D11CreateDevice, and
// on every swap chain it creates on one, by standing in for
// IDXGIFactory::CreateSwapChain. Every object made on a device keeps the
// device alive, so once the library has let go of a context, dropping the
// test's references must destroy both: any other count means the library
// left something behind. The colour-space methods of those swap chains are
// watched too.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_4.h>

#include <string>
#include <vector>

#include "texels.h"

namespace library_watch {

bool installDeviceWatch(HMODULE library, std::string* whyNot);

// The adapter the library's own IDXGIDevice::GetAdapter gave it, and what its
// own IDXGIObject::GetParent on that adapter gave it (the factory), get a
// reference of the test's own, through the method tables every device and
// adapter of their classes share; calls are the library's when they return
// into `library`.
bool installAdapterWatch(HMODULE library, ID3D11Device* device, std::string* whyNot);

// The references an adapter and a factory reached from a device of the
// program's own, made as the library makes its own, kept beside the
// program's once the device was gone: what those the library got must keep.
struct Residue {
    ULONG adapter;
    ULONG factory;
};
Residue adapterResidue();

// Through a throwaway swap chain of `device` on `window`, and its immediate
// context for Flush. Installed after the stand-ins, it calls whatever method
// they put in place.
bool installSwapChainWatch(ID3D11Device* device, HWND window, std::string* whyNot);

struct ColorSpaceQuery {
    IUnknown* swapChain; // identity
    DXGI_COLOR_SPACE_TYPE colorSpace;
    HRESULT result;
    UINT support;
    unsigned long order = 0; // among all colour-space calls watched
};

struct ColorSpaceChange {
    IUnknown* swapChain; // identity
    DXGI_COLOR_SPACE_TYPE colorSpace;
    HRESULT result;
    unsigned long order = 0;
    // The implementation refused what Windows takes, and the watch stood in.
    bool stoodIn = false;
};

// What the library opened and asked since the last call, oldest first; the
// devices and swap chains each with the test's reference.
struct Opened {
    std::vector<ID3D11Device*> devices;
    std::vector<IDXGISwapChain*> swapChains;
    std::vector<ColorSpaceQuery> queries;
    std::vector<ColorSpaceChange> changes;
    // Each object once, with the test's reference (its IUnknown).
    std::vector<IUnknown*> adapters;
    std::vector<IUnknown*> factories;
};
Opened takeOpened();

// In place of the platform's answer, CheckColorSpaceSupport of the library's
// swap chains gives S_OK and `support` while `answering`.
void answerColorSpaceSupport(bool answering, UINT support);

// While `refusing`, SetColorSpace1 of `colorSpace` on the library's swap
// chains fails with E_INVALIDARG, as Windows' does once the display has left
// the mode that CheckColorSpaceSupport answered for; the platform is not
// asked, so the swap chain stays in the colour space it was in.
void refuseColorSpace(bool refusing, DXGI_COLOR_SPACE_TYPE colorSpace);

// While `answering`, CheckColorSpaceSupport of the library's swap chains is
// answered in this process as Windows answers it for a display whose HDR
// mode is `hdr`: the colour space in effect (the format's default until a
// SetColorSpace1 succeeds) is supported whatever the display does; of the
// others, sRGB gamma on the UNORM formats, linear scRGB on half floats, and
// HDR10 on the 10-bit format only while `hdr`. A SetColorSpace1 of a
// colour space the format carries, which Windows takes, is stood in for
// where the implementation refuses it.
void answerAsDisplay(bool answering, bool hdr);

// The colour space in effect on one of the library's swap chains, as the
// watch followed it from its creation.
DXGI_COLOR_SPACE_TYPE colorSpaceInEffect(IUnknown* swapChain);

// Every Present the library made to one of its swap chains since the last
// call, oldest first, wherever the Present watch is installed.
struct PresentCall {
    IUnknown* swapChain; // identity
    UINT syncInterval;
    UINT flags;
    HRESULT result;
    // Made with DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING, as CreateSwapChain was asked.
    bool tearingSwapChain;
};
std::vector<PresentCall> takePresentCalls();

// Every ResizeBuffers the library made to one of its swap chains since the
// last call, oldest first, wherever the Present watch is installed: some
// implementations' GetDesc1 does not follow its buffer count.
struct ResizeCall {
    IUnknown* swapChain; // identity
    UINT bufferCount;
    DXGI_FORMAT format;
    HRESULT result;
};
std::vector<ResizeCall> takeResizeCalls();

// The library's calls on a factory since the last call, oldest first: every
// CreateSwapChain for a device it opened, and every MakeWindowAssociation.
struct FactoryCall {
    enum class Kind { CreateSwapChain, MakeWindowAssociation } kind;
    IUnknown* factory;   // identity
    IUnknown* swapChain; // identity, of a CreateSwapChain that succeeded
    HWND window;
    UINT flags; // MakeWindowAssociation's
    HRESULT result;
};
std::vector<FactoryCall> takeFactoryCalls();

// The colour-space calls since the last call, on any watched swap chain.
void takeColorSpaceCalls(std::vector<ColorSpaceQuery>* queries, std::vector<ColorSpaceChange>* changes);

void forgetColorSpaceCalls();

// Only one flip-model swap chain may own a window, and Direct3D 11 destroys a
// released one at the next Flush of its immediate context that finds no view
// of its buffers bound: whether such a Flush came once the library had let go
// of `swapChain` (the test's reference aside).
bool freedByFlush(IDXGISwapChain* swapChain);

// Drops the test's reference on a swap chain the watch handed out; the count
// that remains.
ULONG dropSwapChain(IDXGISwapChain* swapChain);

// Where no screen can be read, what a window showed is what the library's
// swap chain held in buffer 0 when the library presented it: the watch
// copies it at every successful Present of a library swap chain, through a
// throwaway swap chain of `device` on `window`. Installed after the
// stand-ins, it calls whatever Present they put in place.
bool installPresentWatch(ID3D11Device* device, HWND window, std::string* whyNot);

// Buffer 0 as it was at the last successful Present to a window: its texels
// in the swap chain's format, top row first, untouched.
struct PresentedBuffer {
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    int width = 0;
    int height = 0;
    size_t rowPitch = 0;
    std::vector<uint8_t> texels;
    std::string failure; // why the last one could not be copied, if it could not

    const uint8_t* texel(int x, int y) const;
    // The texel's values: UNORM codes over their largest, half floats as
    // they are.
    LinearColor color(int x, int y) const;
};

// False when the library has presented nothing to `window`.
bool lastPresented(HWND window, PresentedBuffer* buffer);

// When the Present watch copies buffer 0. AtPresent maps the copy before
// Present returns, which waits for the library's draw: right for a picture
// check, but it would also order the library's read of the texture before
// whatever the host does next. Queued only records the copy on the
// immediate context and maps it when lastPresented asks, so that a host's
// own ordering is all there is; lastPresented must be asked before the
// context goes, or the copy holds its device.
enum class BufferCopies { None, AtPresent, Queued };
void setBufferZeroCopies(BufferCopies copies);
BufferCopies bufferZeroCopies();

} // namespace library_watch

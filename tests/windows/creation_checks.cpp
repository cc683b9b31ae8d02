#include "sections.h"

#include <limits.h>

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "share_picture.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

void checkZeroHandle()
{
    currentStep = "handle 0";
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

namespace {

// Of the device it lends, a host reads how it was made: BGRA support, which
// Direct2D on the lent device needs, and no other flag (a single-threaded
// device would break a host that renders on another thread than it presents
// from), at the feature level the runtime's default list gives a device of
// the host's own. An implementation that does not report the flags of a
// device of the program's own, made with BGRA support alone, cannot show
// the library's.
std::string creationMismatch(ID3D11Device* device, bool flagsReadable)
{
    if (!device)
        return "nGetDevice returned 0";
    const UINT flags = device->GetCreationFlags();
    if (flagsReadable && flags != D3D11_CREATE_DEVICE_BGRA_SUPPORT)
        return "GetCreationFlags gives 0x" + hexText(flags) + ", not D3D11_CREATE_DEVICE_BGRA_SUPPORT (0x20) alone";
    const D3D_FEATURE_LEVEL level = device->GetFeatureLevel();
    if (level != ownDevice->GetFeatureLevel())
        return "GetFeatureLevel gives 0x" + hexText(level) + ", a device made with the default list has 0x" +
               hexText(ownDevice->GetFeatureLevel());
    return std::string();
}

} // namespace

void checkFormats()
{
    const UINT ownFlags = ownDevice->GetCreationFlags();
    const bool flagsReadable = ownFlags == D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    if (!flagsReadable)
        notAvailable("the flags the lent device was made with",
                     "ID3D11Device::GetCreationFlags of a device made with D3D11_CREATE_DEVICE_BGRA_SUPPORT alone "
                     "gives 0x" + hexText(ownFlags));
    struct Size {
        int width, height;
    };
    // Smaller than the window: stretched; larger: every band still shows.
    const Size textureSizes[2] = {{160, 96}, {480, 300}};
    for (const FormatCase& format : kFormats) {
        for (int tearing = 0; tearing < 2; ++tearing) {
            const Size size = textureSizes[tearing];
            const std::string name = std::string("format ") + format.name + (tearing ? ", tearing asked" : "");
            currentStep = name + ": nCreate";
            TestWindow window(L"ferrowin formats", kMainSpot, 320, 240);
            const jlong context = ferrowin.create(window.hwnd(), size.width, size.height, format.format, tearing != 0);
            library_watch::Opened opened = library_watch::takeOpened();
            const LastErrorReading afterCreate = ferrowin.lastError();
            check(context != 0, name + ": nCreate(" + sizeText(size.width, size.height) + ") gives a context",
                  "last error " + quoted(afterCreate.text));
            if (!context) {
                leftBehind(opened);
                continue;
            }
            check(afterCreate.madeByEnv && afterCreate.text.empty(),
                  name + ": nGetLastError hands back NewStringUTF's string of the empty text",
                  afterCreate.madeByEnv ? quoted(afterCreate.text) : "not the string NewStringUTF made");

            ID3D11Device* device = ferrowin.device(context);
            check(opened.devices.size() == 1 && opened.devices[0] == device,
                  name + ": nGetDevice lends the one device nCreate opened",
                  std::to_string(opened.devices.size()) + " device(s) opened");
            const std::string creation = creationMismatch(device, flagsReadable);
            check(creation.empty(),
                  name + (flagsReadable ? ": the lent device was made with D3D11_CREATE_DEVICE_BGRA_SUPPORT and no "
                                          "other flag, at the default list's feature level"
                                        : ": the lent device has the default list's feature level"),
                  creation);
            check(opened.swapChains.size() == 1, name + ": nCreate made one swap chain",
                  std::to_string(opened.swapChains.size()) + " swap chain(s) made");
            const std::string colorSpace = colorSpaceMismatch(opened.queries, opened.changes, format.format);
            check(colorSpace.empty(),
                  name + ": nCreate asks for colour space " + std::to_string(format.colorSpace) +
                      " and sets it exactly when the PRESENT bit comes back",
                  colorSpace);

            ID3D11Texture2D* texture = ferrowin.interopTexture(context);
            const std::string descMismatch = textureMismatch(texture, size.width, size.height, format.format);
            check(descMismatch.empty(), name + ": the interop texture's description reads back exactly",
                  descMismatch);

            if (device && texture) {
                const ULONG deviceRefs = referenceCount(device);
                const ULONG textureRefs = referenceCount(texture);
                bool stable = true;
                for (int call = 0; call < 3; ++call)
                    stable = stable && ferrowin.device(context) == device && ferrowin.interopTexture(context) == texture;
                const bool unchanged = referenceCount(device) == deviceRefs && referenceCount(texture) == textureRefs;
                check(stable && unchanged, name + ": the device and texture lent are stable and carry no reference",
                      stable ? "a reference count changed" : "a later call lent another pointer");
            }

            const std::string handleMismatch = sharedHandleMismatch(context, nullptr);
            check(handleMismatch.empty(), name + ": the shared handle is the lent texture's", handleMismatch);

            presentLostFrame(context, LostFrame::NewSwapChain);
            library_watch::takePresentCalls();
            const int intervals[] = {1, 0, -1};
            std::string called;
            for (int interval : intervals) {
                currentStep = name + ": interval " + std::to_string(interval);
                ferrowin.setSwapInterval(context, interval);
                std::string why;
                check(presentsPattern(window, context, &why),
                      name + ": at interval " + std::to_string(interval) +
                          " the window shows the texture upright, row 0 at the bottom, stretched over it all",
                      why);
                const std::string wrong = presentCallsMismatch(interval);
                if (called.empty() && !wrong.empty())
                    called = "at interval " + std::to_string(interval) + ": " + wrong;
            }
            check(called.empty(),
                  name + ": intervals 1, 0 and -1 reach IDXGISwapChain::Present as SyncInterval 1, 0 and 0, "
                         "with DXGI_PRESENT_ALLOW_TEARING at 0 exactly where the swap chain was made with the "
                         "tearing flag",
                  called);
            const std::string stillBound = boundRenderTarget(context);
            check(stillBound.empty(),
                  name + ": after a successful nPresent no render target view is bound (a flip-model Present "
                         "unbinds buffer 0; where the implementation does not, this shows the program's Present "
                         "stand-in did, not the library)",
                  stillBound);

            currentStep = name + ": nDestroy";
            checkDestroyLeavesNothing(context, opened, name + ": nDestroy releases every object of the context");
        }
    }
}

// Sizes out of range must give a context with the raised size or the library's
// own message, never a crash.
void checkCreationSizes()
{
    struct Case {
        int width, height;
        bool mustWork;
    };
    const Case cases[] = {
        {0, 100, true},       {-1, 100, true},      {INT_MIN, 100, true}, {100, 0, true},
        {100, -1, true},      {100, INT_MIN, true}, {INT_MAX, 100, false}, {1 << 16, 100, false},
        {100, INT_MAX, false}, {100, 1 << 16, false},
    };
    for (const Case& c : cases) {
        const std::string name = "nCreate(" + sizeText(c.width, c.height) + ")";
        currentStep = name;
        TestWindow window(L"ferrowin sizes", kMainSpot, 320, 240);
        const int width = atLeastOne(c.width);
        const int height = atLeastOne(c.height);
        const jlong context = ferrowin.create(window.hwnd(), c.width, c.height, DXGI_FORMAT_B8G8R8A8_UNORM, false);
        const std::string text = lastErrorText();
        std::string wrong;
        std::string outcome;
        if (context) {
            outcome = "a working " + sizeText(width, height) + " context";
            presentLostFrame(context, LostFrame::NewSwapChain);
            wrong = text.empty() ? textureMismatch(ferrowin.interopTexture(context), width, height,
                                                   DXGI_FORMAT_B8G8R8A8_UNORM)
                                 : "last error " + quoted(text);
            if (wrong.empty() && !presentsPattern(window, context, &wrong) && wrong.empty())
                wrong = "no frame";
            ferrowin.destroy(context);
        } else {
            const std::string expected =
                "createInteropSurface(w=" + std::to_string(width) + ",h=" + std::to_string(height) + ") failed";
            outcome = quoted(text);
            if (c.mustWork)
                wrong = "nCreate failed: " + quoted(text);
            else if (text != expected)
                wrong = "last error " + quoted(text) + ", expected " + quoted(expected);
        }
        const std::string leftovers = leftBehind(library_watch::takeOpened());
        if (wrong.empty())
            wrong = leftovers;
        check(wrong.empty(), name + " gives " + outcome, wrong);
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
    release(immediate);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 8;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&desc, nullptr, &texture);
    const ULONG withTexture = device->Release();
    ULONG afterTexture = 0;
    if (texture) {
        device->AddRef();
        texture->Release();
        afterTexture = device->Release();
    }
    check(texture && withTexture >= 1 && afterTexture == 0,
          "the platform keeps a device alive while a texture made on it lives, and not after",
          std::to_string(withTexture) + " then " + std::to_string(afterTexture));
}

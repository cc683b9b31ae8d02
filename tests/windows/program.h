// What every part of the program shares: the library under test, the
// implementation it runs on, the stand-ins in force, and the test windows.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <string>

#include "ferrowin_module.h"
#include "host_window.h"
#include "implementation.h"

extern FerrowinModule ferrowin;
extern Implementation implementation;
// The program's own device, for priming windows and for probes.
extern ID3D11Device* ownDevice;
// GetSharedHandle is the program's own: its handles can be traced.
extern bool sharedHandleStandIn;

// Screen reading sees only what is on the screen, so every window lies
// wholly on the 1280 x 1024 screen, and two shown at once never overlap.
struct Spot {
    int x, y;
};
const Spot kMainSpot = {20, 20};     // one window at a time, client up to 640 x 360
const Spot kBesideSpot = {720, 20};  // a second window beside it, client up to 320 x 240
const Spot kIdleSpot = {720, 520};   // the windows that stay open for the whole run
const Spot kProbeSpot = {1100, 520}; // the stand-ins' throwaway swap chains

// Every window the library presents to, made ready for its first frame:
// wined3d never shows the first frame presented on a new window, so there a
// throwaway swap chain shows one grey frame first.
class TestWindow : public HostWindow {
public:
    TestWindow(const wchar_t* title, Spot spot, int clientWidth, int clientHeight);
};

// Frames DXVK presents but does not show: the first of a new swap chain (on
// a window that had one before never, elsewhere now and then: the window is
// on the screen, and stays as it was), and the first after the window grew,
// which covers only the old size. Where the implementation loses the frame
// after `situation`, the context presents one frame unread.
enum class LostFrame { NewSwapChain, WindowResized };
void presentLostFrame(jlong context, LostFrame situation);

template <typename Interface>
void release(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

ULONG referenceCount(IUnknown* object);

std::string lastErrorText();

int atLeastOne(int size);

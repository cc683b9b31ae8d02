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
// wholly within the work area of the primary screen, whatever its size, and
// two shown at once never overlap. The spots are fixed by layOutWindows(),
// before any window is made.
struct Spot {
    int x, y;
};
extern const Spot& kMainSpot;   // one window at a time, client up to 640 x 360
extern const Spot& kBesideSpot; // a second window beside it, client up to 320 x 240
extern const Spot& kIdleSpot;   // the windows that stay open for the whole run
extern const Spot& kProbeSpot;  // the stand-ins' throwaway swap chains

// Lays the spots out apart, in rows, within the work area of the primary
// screen; returns the work area and the spots, as a note says them.
std::string layOutWindows();
// Empty where the spot's largest window lies within the work area; else
// what it would need, with the sizes, for a check that is not available.
const std::string& spotShortfall(const Spot& spot);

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

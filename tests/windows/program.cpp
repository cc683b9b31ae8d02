#include "program.h"

#include "picture.h"
#include "report.h"
#include "wine_stand_ins.h"

FerrowinModule ferrowin;
Implementation implementation = Implementation::Unknown;
ID3D11Device* ownDevice = nullptr;
bool sharedHandleStandIn = false;

namespace {

struct Room {
    int clientWidth, clientHeight;
    const char* what;
};
// In the order they are laid out in: a screen too small for them all is
// short of the last, and the window that stays open is never read back.
const Room kRooms[] = {
    {640, 360, "the test window"},
    {64, 48, "the probes' window"},
    {320, 240, "a second test window beside the first"},
    {320, 240, "the window that stays open for the run"},
};
const int kSpots = sizeof kRooms / sizeof kRooms[0];
// Between the windows, and between them and the work area's edges.
const int kGap = 8;
Spot spots[kSpots];
std::string shortfalls[kSpots];

// A hosted runner's screen can be as small as 1024 x 768, less a taskbar.
RECT workArea()
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary && GetMonitorInfoW(primary, &info))
        return info.rcWork;
    RECT area = {};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return area;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::string areaText(const RECT& area)
{
    return sizeText(area.right - area.left, area.bottom - area.top) + " at (" + std::to_string(area.left) + ", " +
           std::to_string(area.top) + ")";
}

} // namespace

const Spot& kMainSpot = spots[0];
const Spot& kProbeSpot = spots[1];
const Spot& kBesideSpot = spots[2];
const Spot& kIdleSpot = spots[3];

std::string layOutWindows()
{
    const RECT area = workArea();
    std::string placed;
    int x = area.left + kGap;
    int y = area.top + kGap;
    int rowBottom = y;
    for (int index = 0; index < kSpots; ++index) {
        const Room& room = kRooms[index];
        const SIZE size = hostWindowSize(room.clientWidth, room.clientHeight);
        if (x > area.left + kGap && x + size.cx > area.right) {
            x = area.left + kGap;
            y = rowBottom + kGap;
        }
        spots[index] = Spot{x, y};
        placed += std::string(index ? ", " : "") + room.what + " at (" + std::to_string(x) + ", " +
                  std::to_string(y) + ")";
        shortfalls[index].clear();
        if (x + size.cx > area.right || y + size.cy > area.bottom)
            shortfalls[index] = std::string("room for ") + room.what + ": its " + sizeText(size.cx, size.cy) +
                                " pixels (" + sizeText(room.clientWidth, room.clientHeight) +
                                " inside its frame) at (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") end outside the primary screen's work area, " + areaText(area);
        x += size.cx + kGap;
        if (y + size.cy > rowBottom)
            rowBottom = y + size.cy;
    }
    return areaText(area) + ": " + placed;
}

const std::string& spotShortfall(const Spot& spot)
{
    return shortfalls[&spot - spots];
}

TestWindow::TestWindow(const wchar_t* title, Spot spot, int clientWidth, int clientHeight)
    : HostWindow(title, spot.x, spot.y, clientWidth, clientHeight)
{
    std::string why;
    if (!closed() && !onScreen() && !picturesFromBackBuffers)
        note("the screen did not come to show the window \"%ls\" within five seconds", title);
    if (implementation == Implementation::Wined3d && !closed() &&
        !wine_stand_ins::primeWindow(ownDevice, hwnd(), &why))
        note("priming a window failed: %s", why.c_str());
}

void presentLostFrame(jlong context, LostFrame situation)
{
    if (implementation != Implementation::Dxvk)
        return;
    static bool said[2] = {false, false};
    bool& saidThis = said[situation == LostFrame::NewSwapChain ? 0 : 1];
    if (!saidThis) {
        note(situation == LostFrame::NewSwapChain
                 ? "DXVK does not show the first frame of a swap chain on a window that had one before, and on a "
                   "new window now and then not either (the window stays as it was painted): every new context "
                   "first presents one frame unread"
                 : "on DXVK the first frame after the window grew covers only the window's old size: a context "
                   "presents one frame unread after each window resize");
        saidThis = true;
    }
    Frame frame;
    std::string why;
    if (!uploadPattern(context, &frame, &why) || !ferrowin.present(context))
        return;
    // What makes the window show the next frame arrives as messages.
    finishGpuWork(ferrowin.device(context));
    for (int round = 0; round < 3; ++round) {
        pumpMessages();
        Sleep(20);
    }
}

ULONG referenceCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

std::string lastErrorText()
{
    return ferrowin.lastError().text;
}

int atLeastOne(int size)
{
    return size < 1 ? 1 : size;
}

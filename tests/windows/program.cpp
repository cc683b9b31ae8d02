#include "program.h"

#include "picture.h"
#include "report.h"
#include "wine_stand_ins.h"

FerrowinModule ferrowin;
Implementation implementation = Implementation::Unknown;
ID3D11Device* ownDevice = nullptr;
bool sharedHandleStandIn = false;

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

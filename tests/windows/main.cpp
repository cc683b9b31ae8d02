// ferrowin.dll end to end on a real Direct3D 11 implementation: loaded and
// called the way the JVM does, on real windows, with every frame read back
// from the screen. Prints one line per check and a closing tally; exit code
// 0 only when nothing failed, 77 when the platform offers no device or window.

#include <windows.h>
#include <d3d11.h>

#include <signal.h>
#include <stdio.h>

#include <string>

#include "field_report.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "sections.h"
#include "wine_stand_ins.h"

namespace {

DWORD WINAPI releaseDeviceAndContext(void* immediate)
{
    release(*static_cast<ID3D11DeviceContext**>(immediate));
    release(ownDevice);
    return 0;
}

// DXVK 2.6 now and then deadlocks its queue thread in the final release of
// a device (seen, once in tens of runs, at the program's own after every
// check had run). The release runs on a thread of its own: one that does not
// return is said, and the process ends with its tally rather than hanging
// until the runner's time-out.
void releaseOwnDevice(ID3D11DeviceContext*& immediate)
{
    currentStep = "releasing the program's own device";
    HANDLE releasing = CreateThread(nullptr, 0, releaseDeviceAndContext, &immediate, 0, nullptr);
    if (!releasing) {
        releaseDeviceAndContext(&immediate);
        return;
    }
    const bool returned = WaitForSingleObject(releasing, 30000) == WAIT_OBJECT_0;
    CloseHandle(releasing);
    if (returned)
        return;
    lacking("a final Release of a device that always returns",
            "the release of the program's own device and immediate context did not return within 30 s");
    // DLL detach would wait on the same deadlock.
    const int code = finish();
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
}

} // namespace

int main()
{
    // Screen pixels, not the scaled ones Windows shows a program that says
    // nothing about DPI: windows and read-backs are laid out in pixels.
    SetProcessDPIAware();
    const std::string workArea = layOutWindows();
    if (isPlatformProbe())
        return probePlatform();
    SetUnhandledExceptionFilter(reportCrash);
    signal(SIGABRT, reportAbort);
    setvbuf(stdout, nullptr, _IOLBF, 1 << 12);
    std::string where;
    const bool reporting = openFieldReport(&where);

    ID3D11DeviceContext* ownImmediate = nullptr;
    const HRESULT deviceResult =
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                          D3D11_SDK_VERSION, &ownDevice, nullptr, &ownImmediate);
    if (FAILED(deviceResult))
        skipAll("no Direct3D 11 hardware device here (D3D11CreateDevice returned " +
                wine_stand_ins::hresultText(deviceResult) + ")");
    std::string why;
    implementation = loadedImplementation(&why);
    printLine(std::string("implementation: ") + implementationName(implementation));
    note("%s", why.c_str());
    check(implementation != Implementation::Unknown, "the Direct3D 11 in use is one this program knows", why);
    note("report: %s", reporting ? (where + "report.txt").c_str() : where.c_str());
    reportVersions(ownDevice);
    noteDisplay();

    if (implementation == Implementation::Wined3d)
        note("wined3d does not show the first frame presented on a new window: each test window first shows one "
             "grey frame of a throwaway swap chain");
    HostWindow window(L"ferrowin end to end", kIdleSpot.x, kIdleSpot.y, 320, 240);
    HostWindow probeWindow(L"ferrowin probe", kProbeSpot.x, kProbeSpot.y, 64, 48);
    if (window.closed() || probeWindow.closed())
        skipAll("no window can be created here");
    const DisplayPath displayPath = loadedDisplayPath(&why);
    note("display path: %s", why.c_str());
    picturesFromBackBuffers = displayPath == DisplayPath::Compositor;
    note("test windows laid out within the primary screen's work area, %s", workArea.c_str());
    for (const Spot* spot : {&kProbeSpot, &kIdleSpot}) {
        if (!spotShortfall(*spot).empty())
            note("the screen lacks %s; that window is never read back", spotShortfall(*spot).c_str());
    }
    // A window off the work area cannot be read back.
    if (!picturesFromBackBuffers && !spotShortfall(kMainSpot).empty()) {
        notAvailable("the checks, which read their windows from the screen", spotShortfall(kMainSpot));
        return finish();
    }

    currentStep = "loading ferrowin.dll";
    const bool loaded = ferrowin.load(&why);
    check(loaded, "ferrowin.dll loads beside the program and its nine natives bind by their JNI names", why);
    if (!loaded)
        return finish();
    if (!library_watch::installDeviceWatch(ferrowin.handle(), &why)) {
        check(false, "the test can stand between ferrowin.dll and D3D11CreateDevice", why);
        return finish();
    }
    note("every device ferrowin.dll opens also gets a reference of the test's own, through its import of "
         "D3D11CreateDevice");
    if (!library_watch::installAdapterWatch(ferrowin.handle(), ownDevice, &why)) {
        check(false, "the test can watch IDXGIDevice::GetAdapter and IDXGIAdapter::GetParent", why);
        return finish();
    }
    const library_watch::Residue residue = library_watch::adapterResidue();
    note("so does the adapter its IDXGIDevice::GetAdapter gives ferrowin.dll, and the factory its "
         "IDXGIAdapter::GetParent gives it; a device of the program's own, once gone, leaves %lu reference(s) "
         "on its adapter and %lu on its factory beside the program's, and those of the library must leave the same",
         static_cast<unsigned long>(residue.adapter), static_cast<unsigned long>(residue.factory));

    currentStep = "last error at load";
    const LastErrorReading atLoad = ferrowin.lastError();
    check(atLoad.madeByEnv && atLoad.text.empty(), "before any nCreate nGetLastError is an empty string",
          atLoad.madeByEnv ? quoted(atLoad.text) : "not the string NewStringUTF made");

    checkZeroHandle();
    checkDeviceKeptAlive();
    installStandIns(window, probeWindow);
    currentStep = "watching swap chains";
    if (!library_watch::installSwapChainWatch(ownDevice, probeWindow.hwnd(), &why)) {
        check(false, "the test can watch IDXGIFactory::CreateSwapChain and the colour-space methods", why);
        return finish();
    }
    note("every swap chain ferrowin.dll creates also gets a reference of the test's own, and its "
         "CheckColorSpaceSupport and SetColorSpace1 calls are recorded");
    // The sharing paths read buffer 0 on every system; the other checks only
    // where no screen can be read.
    if (!library_watch::installPresentWatch(ownDevice, probeWindow.hwnd(), &why)) {
        check(false, "the test can watch IDXGISwapChain::Present", why);
        return finish();
    }
    if (picturesFromBackBuffers) {
        library_watch::setBufferZeroCopies(library_watch::BufferCopies::AtPresent);
        note("no screen can be read here: every picture check reads buffer 0 of the library's swap chain as it "
             "was when the library presented it, and asks for the texels the host wrote, bit for bit");
    }

    checkFormats();
    checkColorSpaces();
    checkHostInfo();
    checkResizeRounds();
    if (picturesFromBackBuffers || spotShortfall(kBesideSpot).empty())
        checkTwoContexts();
    else
        notAvailable("two contexts", spotShortfall(kBesideSpot));
    checkCreateAgain();
    checkRecreateWhileDeviceHeld();
    checkAltEnter();
    checkSwapChainContract();
    checkFrameLatency();
    checkGpuHost();
    checkSharingSecondDevice();
    checkSharingVulkan();
    checkSharingOpenGl();
    checkIntervals();
    checkCreationSizes();
    checkResizeSizes();
    checkFormatSweep();
    checkNotWindows();
    checkSecondContextOnWindow();
    checkOversizedWindows();
    checkTearingSupport(probeWindow);
    checkHostilePipelineState();
    checkFailures();

    note("read-backs needed at most %d attempt(s) before the frame showed", mostReadBacks());
    releaseOwnDevice(ownImmediate);
    return finish();
}

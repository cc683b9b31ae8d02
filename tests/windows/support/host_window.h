// A real top-level window as a host would give the library, and a copy of
// what it shows, read back from the screen through GDI.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <stdint.h>

#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

// The client area's pixels, top row first.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bgra;

    Rgb at(int x, int y) const;
};

class HostWindow {
public:
    HostWindow(const wchar_t* title, int x, int y, int clientWidth, int clientHeight);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    bool closed() const { return hwnd_ == nullptr; }
    // Whether the screen came to show the window once it was made.
    bool onScreen() const { return onScreen_; }
    void resizeClient(int clientWidth, int clientHeight);
    void clientSize(int* width, int* height) const;
    // What the screen shows over the client area: only right while the
    // window lies wholly on the screen, unobscured.
    bool capture(WindowPicture* picture) const;

private:
    bool waitUntilOnScreen() const;

    HWND hwnd_ = nullptr;
    bool onScreen_ = false;
};

// The size of a host window with this client area, its frame included.
SIZE hostWindowSize(int clientWidth, int clientHeight);

// A window of the same class, never shown, with exactly this client size: a
// popup, which the window manager does not fit to the screen. The caller
// destroys it.
HWND createBareWindow(int clientWidth, int clientHeight);

// Handles every queued message of the thread, as a host's loop would between
// frames.
void pumpMessages();

// Waits until `device` has carried out everything queued so far, presents
// included: on wine a present only queues the work. An event query, ended
// and flushed, polled for up to 10 s: S_OK once it came back, S_FALSE when
// it did not in time, or the failure of CreateQuery or GetData.
HRESULT finishGpuWork(ID3D11Device* device);

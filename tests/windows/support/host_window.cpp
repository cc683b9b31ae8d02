#include "host_window.h"

namespace {

const wchar_t kClassName[] = L"FerrowinHostWindow";

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Left to DefWindowProc, an erase would paint GDI's background over the
    // presented frame between a present and the read-back.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerClassOnce()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    registered = RegisterClassExW(&windowClass) != 0;
}

const DWORD kStyle = WS_OVERLAPPEDWINDOW;

// A colour no frame of the programs uses.
const COLORREF kUnpainted = RGB(0xFF, 0x00, 0xFF);

bool showsOnly(const WindowPicture& picture, COLORREF color)
{
    const int xs[3] = {0, picture.width / 2, picture.width - 1};
    const int ys[3] = {0, picture.height / 2, picture.height - 1};
    for (int y : ys) {
        for (int x : xs) {
            const Rgb seen = picture.at(x, y);
            if (seen.r != GetRValue(color) || seen.g != GetGValue(color) || seen.b != GetBValue(color))
                return false;
        }
    }
    return true;
}

} // namespace

SIZE hostWindowSize(int clientWidth, int clientHeight)
{
    RECT rect = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, kStyle, FALSE, 0);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

Rgb WindowPicture::at(int x, int y) const
{
    const uint32_t pixel = bgra[static_cast<size_t>(y) * width + x];
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HRESULT finishGpuWork(ID3D11Device* device)
{
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    HRESULT hr = device->CreateQuery(&desc, &query);
    if (SUCCEEDED(hr)) {
        immediate->End(query);
        immediate->Flush();
        const ULONGLONG deadline = GetTickCount64() + 10000;
        BOOL done = FALSE;
        while ((hr = immediate->GetData(query, &done, sizeof done, 0)) == S_FALSE && GetTickCount64() < deadline)
            Sleep(1);
        query->Release();
    }
    immediate->Release();
    return hr;
}

HWND createBareWindow(int clientWidth, int clientHeight)
{
    registerClassOnce();
    return CreateWindowExW(0, kClassName, L"ferrowin bare window", WS_POPUP, 0, 0, clientWidth, clientHeight, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

HostWindow::HostWindow(const wchar_t* title, int x, int y, int clientWidth, int clientHeight)
{
    registerClassOnce();
    const SIZE size = hostWindowSize(clientWidth, clientHeight);
    hwnd_ = CreateWindowExW(0, kClassName, title, kStyle, x, y, size.cx, size.cy, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_)
        return;
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    pumpMessages();
    onScreen_ = waitUntilOnScreen();
}

// The X server maps a window some time after ShowWindow, and a frame
// presented before that is lost; the window is there once a colour painted
// into it shows on the screen. A screen that has never once been read (a
// Wayland compositor's cannot be) will not come to show it either: no long
// wait there, while a read that fails now and then on an X screen does not
// end the wait.
bool HostWindow::waitUntilOnScreen() const
{
    HDC dc = GetDC(hwnd_);
    if (!dc)
        return false;
    RECT client = {};
    GetClientRect(hwnd_, &client);
    HBRUSH brush = CreateSolidBrush(kUnpainted);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd_, dc);
    GdiFlush();
    const ULONGLONG deadline = GetTickCount64() + 5000;
    bool everRead = false;
    int failedReads = 0;
    do {
        pumpMessages();
        WindowPicture picture;
        if (capture(&picture)) {
            everRead = true;
            if (showsOnly(picture, kUnpainted))
                return true;
        } else if (!everRead && ++failedReads == 20) {
            return false;
        }
        Sleep(10);
    } while (GetTickCount64() < deadline);
    return false;
}

HostWindow::~HostWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
    pumpMessages();
}

void HostWindow::resizeClient(int clientWidth, int clientHeight)
{
    const SIZE size = hostWindowSize(clientWidth, clientHeight);
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
}

void HostWindow::clientSize(int* width, int* height) const
{
    RECT rect = {};
    GetClientRect(hwnd_, &rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

bool HostWindow::capture(WindowPicture* picture) const
{
    int width = 0, height = 0;
    clientSize(&width, &height);
    if (width <= 0 || height <= 0)
        return false;

    // DXVK presents through Vulkan, past GDI: the window's own DC reads
    // black there, while the screen shows the frame on every implementation.
    POINT origin = {0, 0};
    if (!ClientToScreen(hwnd_, &origin))
        return false;
    HDC screenDc = GetDC(nullptr);
    if (!screenDc)
        return false;
    HDC memoryDc = CreateCompatibleDC(screenDc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        copied = BitBlt(memoryDc, 0, 0, width, height, screenDc, origin.x, origin.y, SRCCOPY) != FALSE;
        GdiFlush();
        if (copied) {
            picture->width = width;
            picture->height = height;
            const uint32_t* pixels = static_cast<const uint32_t*>(bits);
            picture->bgra.assign(pixels, pixels + static_cast<size_t>(width) * height);
        }
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(nullptr, screenDc);
    return copied;
}

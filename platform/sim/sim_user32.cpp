// user32 as the library and its Java wrapper meet it: window handles, client
// areas, window properties and the monitor a window is on. Every handle but null is a window until a test destroys it, so
// that any handle a test makes up stands for a live window.
#include "sim_objects.h"

namespace sim {

namespace {

std::string windowText(HWND window)
{
    return window ? format("%p", static_cast<void*>(window)) : std::string("null");
}

// Property names are plain ASCII here; anything else is shown as '?'.
std::string nameText(LPCWSTR name)
{
    if (!name)
        return "null";
    std::string text = "\"";
    for (; *name; ++name)
        text += *name > 0 && *name < 0x80 ? static_cast<char>(*name) : '?';
    return text + "\"";
}

std::map<std::wstring, HANDLE>* propertiesOf(HWND window)
{
    if (!isLiveWindow(window))
        return nullptr;
    return &state().windowProperties[window];
}

// The property's data, null for none; taken off the window when `remove`.
HANDLE findProperty(HWND window, LPCWSTR name, bool remove)
{
    std::map<std::wstring, HANDLE>* properties = propertiesOf(window);
    if (!properties || !name)
        return nullptr;
    auto it = properties->find(name);
    if (it == properties->end())
        return nullptr;
    HANDLE data = it->second;
    if (remove)
        properties->erase(it);
    return data;
}

} // namespace

} // namespace sim

using namespace sim;

BOOL WINAPI IsWindow(HWND window)
{
    CallScope call("IsWindow", nullptr, [&] { return windowText(window); }, false);
    const BOOL live = isLiveWindow(window) ? TRUE : FALSE;
    call.done(live);
    return live;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect)
{
    CallScope call("GetClientRect", nullptr, [&] { return windowText(window) + (rect ? ", out" : ", null"); }, false);
    if (!rect || !isLiveWindow(window)) {
        call.done(FALSE);
        return FALSE;
    }
    const std::pair<UINT, UINT> client = windowClientSize(window);
    *rect = RECT{0, 0, static_cast<LONG>(client.first), static_cast<LONG>(client.second)};
    call.done(TRUE);
    return TRUE;
}

BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data)
{
    CallScope call("SetPropW", nullptr, [&] { return windowText(window) + ", " + nameText(name) + ", " + describe(data); }, false);
    std::map<std::wstring, HANDLE>* properties = propertiesOf(window);
    if (!properties || !name) {
        call.done(FALSE);
        return FALSE;
    }
    (*properties)[name] = data;
    call.done(TRUE);
    return TRUE;
}

HANDLE WINAPI GetPropW(HWND window, LPCWSTR name)
{
    CallScope call("GetPropW", nullptr, [&] { return windowText(window) + ", " + nameText(name); }, false);
    HANDLE data = findProperty(window, name, false);
    call.done(data != nullptr);
    return data;
}

HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name)
{
    CallScope call("RemovePropW", nullptr, [&] { return windowText(window) + ", " + nameText(name); }, false);
    HANDLE data = findProperty(window, name, true);
    call.done(data != nullptr);
    return data;
}

// A window that is gone has no monitor, whatever the flags ask for.
HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags)
{
    CallScope call("MonitorFromWindow", nullptr, [&] { return windowText(window) + format(", %u", flags); }, false);
    HMONITOR monitor = isLiveWindow(window) ? windowMonitor(window) : nullptr;
    call.done(monitor != nullptr);
    return monitor;
}

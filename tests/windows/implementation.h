// Which Direct3D 11 this process runs on, told by the d3d11.dll it loaded,
// and the versions of the modules a bug report needs.
#pragma once

#include <windows.h>

#include <string>

enum class Implementation { Unknown, Wined3d, Dxvk, Windows };

// From the ProductName of the loaded d3d11.dll's version resource: wine's
// own builds say "Wine", DXVK's say "DXVK", Microsoft's own "Microsoft®
// Windows® Operating System". `evidence` says what was read.
Implementation loadedImplementation(std::string* evidence);

const char* implementationName(Implementation implementation);

// How a window's frames reach the eye, told by the display driver wine has
// loaded once a window exists: through a screen the program can read back
// (Windows, wine's X11 driver), or through wine's Wayland driver, whose
// compositor composes out of the program's reach, so no screen DC shows it.
enum class DisplayPath { Screen, Compositor };
DisplayPath loadedDisplayPath(std::string* evidence);

// A version resource: its fixed numbers and the strings a bug report or
// Explorer shows.
struct VersionResource {
    bool found = false;
    unsigned fileVersion[4] = {0, 0, 0, 0};
    unsigned productVersion[4] = {0, 0, 0, 0};
    std::string fileVersionText, productVersionText, productName, fileDescription, legalCopyright;
};

// The one of a loaded module, read from its own resource section.
VersionResource loadedVersionResource(HMODULE module);
// The one of a file on disk, through GetFileVersionInfo.
VersionResource fileVersionResource(const wchar_t* path);

// "a.b.c.d (product P)", or "unknown" without a resource.
std::string versionText(const VersionResource& version);

// The path a module was loaded from, as ASCII with '?' for anything else.
std::string modulePath(HMODULE module);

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

// "a.b.c.d" from the fixed part of a loaded module's own version resource,
// then its ProductVersion string where it has one; "unknown" without one.
std::string moduleVersion(HMODULE module);

// The same from a file on disk, through GetFileVersionInfo.
std::string fileVersion(const wchar_t* path);

// The path a module was loaded from, as ASCII with '?' for anything else.
std::string modulePath(HMODULE module);

// Holds a reference of the test's own on every device the library opens, by
// standing between ferrowin.dll and its import of D3D11CreateDevice. Every
// object made on a device (swap chain, textures, views, shaders, the immediate
// context) keeps the device alive, so once the library has let go of a
// context, dropping the test's reference must destroy the device: any other
// count means the library left something behind.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <string>
#include <vector>

namespace device_watch {

bool install(HMODULE library, std::string* whyNot);

// The devices the library opened since the last call, oldest first, each
// with the test's reference.
std::vector<ID3D11Device*> takeOpened();

// Drops the test's reference; the count that remains on the device.
ULONG dropWatch(ID3D11Device* device);

} // namespace device_watch

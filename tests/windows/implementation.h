// Which Direct3D 11 this process runs on, told by the d3d11.dll it loaded.
#pragma once

#include <string>

enum class Implementation { Unknown, Wined3d, Dxvk };

// From the ProductName of the loaded d3d11.dll's version resource: wine's
// own builds say "Wine", DXVK's say "DXVK". `evidence` says what was read.
Implementation loadedImplementation(std::string* evidence);

const char* implementationName(Implementation implementation);

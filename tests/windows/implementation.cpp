#include "implementation.h"

#include <windows.h>

#include <vector>

namespace {

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// The module's own resource, not the file's: a DXVK d3d11.dll in a wine
// prefix is a link to a Unix library, which the version API cannot open.
bool productName(HMODULE module, std::string* name)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return false;
    // VerQueryValue may write into the block, which here is read-only.
    std::vector<char> block(bytes, bytes + SizeofResource(module, found));
    struct Translation {
        WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size))
        return false;
    for (UINT index = 0; index < size / sizeof(Translation); ++index) {
        wchar_t key[64];
        wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\ProductName", translations[index].language,
                  translations[index].codePage);
        wchar_t* value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&value), &length) && value) {
            *name = narrow(value);
            return true;
        }
    }
    return false;
}

} // namespace

Implementation loadedImplementation(std::string* evidence)
{
    HMODULE module = GetModuleHandleW(L"d3d11.dll");
    if (!module) {
        *evidence = "no d3d11.dll is loaded";
        return Implementation::Unknown;
    }
    std::string name;
    if (!productName(module, &name)) {
        *evidence = "the loaded d3d11.dll has no ProductName in its version resource";
        return Implementation::Unknown;
    }
    *evidence = "the loaded d3d11.dll's version resource names the product \"" + name + "\"";
    if (name == "Wine")
        return Implementation::Wined3d;
    if (name == "DXVK")
        return Implementation::Dxvk;
    return Implementation::Unknown;
}

const char* implementationName(Implementation implementation)
{
    switch (implementation) {
    case Implementation::Wined3d:
        return "wined3d";
    case Implementation::Dxvk:
        return "dxvk";
    case Implementation::Unknown:
        break;
    }
    return "unknown";
}

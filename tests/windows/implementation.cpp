#include "implementation.h"

#include <stdio.h>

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
// VerQueryValue may write into the block, so it is a copy.
bool ownVersionBlock(HMODULE module, std::vector<char>* block)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return false;
    block->assign(bytes, bytes + SizeofResource(module, found));
    return true;
}

bool fileVersionBlock(const wchar_t* path, std::vector<char>* block)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return false;
    block->assign(size, 0);
    return GetFileVersionInfoW(path, 0, size, block->data()) != 0;
}

bool versionString(std::vector<char>& block, const wchar_t* field, std::string* value)
{
    struct Translation {
        WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size))
        return false;
    for (UINT index = 0; index < size / sizeof(Translation); ++index) {
        wchar_t key[96];
        wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\%ls", translations[index].language, translations[index].codePage,
                  field);
        wchar_t* text = nullptr;
        UINT length = 0;
        if (VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&text), &length) && text) {
            *value = narrow(text);
            return true;
        }
    }
    return false;
}

VersionResource parsed(std::vector<char>& block)
{
    VersionResource version;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) && fixed &&
        size >= sizeof(VS_FIXEDFILEINFO)) {
        const DWORD parts[4] = {fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS,
                                fixed->dwProductVersionLS};
        for (int half = 0; half < 2; ++half) {
            version.fileVersion[half * 2] = HIWORD(parts[half]);
            version.fileVersion[half * 2 + 1] = LOWORD(parts[half]);
            version.productVersion[half * 2] = HIWORD(parts[2 + half]);
            version.productVersion[half * 2 + 1] = LOWORD(parts[2 + half]);
        }
        version.found = true;
    }
    versionString(block, L"FileVersion", &version.fileVersionText);
    versionString(block, L"ProductVersion", &version.productVersionText);
    versionString(block, L"ProductName", &version.productName);
    versionString(block, L"FileDescription", &version.fileDescription);
    versionString(block, L"LegalCopyright", &version.legalCopyright);
    version.found = version.found || !version.productName.empty();
    return version;
}

} // namespace

Implementation loadedImplementation(std::string* evidence)
{
    HMODULE module = GetModuleHandleW(L"d3d11.dll");
    if (!module) {
        *evidence = "no d3d11.dll is loaded";
        return Implementation::Unknown;
    }
    const std::string name = loadedVersionResource(module).productName;
    if (name.empty()) {
        *evidence = "the loaded d3d11.dll has no ProductName in its version resource";
        return Implementation::Unknown;
    }
    *evidence = "the loaded d3d11.dll's version resource names the product \"" + name + "\"";
    if (name == "Wine")
        return Implementation::Wined3d;
    if (name == "DXVK")
        return Implementation::Dxvk;
    if (name.rfind("Microsoft", 0) == 0)
        return Implementation::Windows;
    return Implementation::Unknown;
}

const char* implementationName(Implementation implementation)
{
    switch (implementation) {
    case Implementation::Wined3d:
        return "wined3d";
    case Implementation::Dxvk:
        return "dxvk";
    case Implementation::Windows:
        return "windows";
    case Implementation::Unknown:
        break;
    }
    return "unknown";
}

DisplayPath loadedDisplayPath(std::string* evidence)
{
    if (GetModuleHandleW(L"winewayland.drv")) {
        *evidence = "wine's Wayland driver (winewayland.drv) is loaded";
        return DisplayPath::Compositor;
    }
    *evidence = GetModuleHandleW(L"winex11.drv") ? "wine's X11 driver (winex11.drv) is loaded"
                                                 : "no display driver of wine's is loaded";
    return DisplayPath::Screen;
}

VersionResource loadedVersionResource(HMODULE module)
{
    std::vector<char> block;
    return module && ownVersionBlock(module, &block) ? parsed(block) : VersionResource();
}

VersionResource fileVersionResource(const wchar_t* path)
{
    std::vector<char> block;
    return fileVersionBlock(path, &block) ? parsed(block) : VersionResource();
}

std::string versionText(const VersionResource& version)
{
    if (!version.found)
        return "unknown";
    char numbers[64];
    snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", version.fileVersion[0], version.fileVersion[1],
             version.fileVersion[2], version.fileVersion[3]);
    return version.productVersionText.empty() ? std::string(numbers)
                                              : std::string(numbers) + " (product " + version.productVersionText + ")";
}

std::string modulePath(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = module ? GetModuleFileNameW(module, path, MAX_PATH) : 0;
    return length == 0 || length >= MAX_PATH ? std::string("unknown") : narrow(path);
}

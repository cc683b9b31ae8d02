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

std::string versionText(std::vector<char>& block)
{
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    std::string text;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) && fixed &&
        size >= sizeof(VS_FIXEDFILEINFO)) {
        char numbers[48];
        snprintf(numbers, sizeof numbers, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                 static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                 static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                 static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
        text = numbers;
    }
    std::string product;
    if (versionString(block, L"ProductVersion", &product) && !product.empty())
        text += (text.empty() ? "" : " (product ") + product + (text.empty() ? "" : ")");
    return text.empty() ? "unknown" : text;
}

} // namespace

Implementation loadedImplementation(std::string* evidence)
{
    HMODULE module = GetModuleHandleW(L"d3d11.dll");
    if (!module) {
        *evidence = "no d3d11.dll is loaded";
        return Implementation::Unknown;
    }
    std::vector<char> block;
    std::string name;
    if (!ownVersionBlock(module, &block) || !versionString(block, L"ProductName", &name)) {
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

std::string moduleVersion(HMODULE module)
{
    std::vector<char> block;
    return module && ownVersionBlock(module, &block) ? versionText(block) : "unknown";
}

std::string fileVersion(const wchar_t* path)
{
    std::vector<char> block;
    return fileVersionBlock(path, &block) ? versionText(block) : "unknown";
}

std::string modulePath(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = module ? GetModuleFileNameW(module, path, MAX_PATH) : 0;
    return length == 0 || length >= MAX_PATH ? std::string("unknown") : narrow(path);
}

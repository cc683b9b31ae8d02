#include "field_report.h"

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <vector>

#include "expectations.h"
#include "implementation.h"
#include "png_file.h"
#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

FILE* reportFile = nullptr;
std::wstring folder; // ends in a backslash
std::vector<std::string> lacked;
std::vector<std::string> screenshots;
bool formatShown[4] = {false, false, false, false};
int mismatchesKept = 0;
const int kMostMismatchesKept = 4;

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

std::wstring programPath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

std::wstring programFolder()
{
    const std::wstring path = programPath();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring currentFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring text(path, length);
    return text.back() == L'\\' ? text : text + L"\\";
}

// Under wine-run the runs on each implementation share one directory and
// may run at once, so each names its folder after the one it was given.
std::wstring folderName()
{
    std::wstring name = L"ferrowin-check-report";
    wchar_t given[32];
    const DWORD length = GetEnvironmentVariableW(L"FERROWIN_D3D", given, 32);
    if (length == 0 || length >= 32)
        return name;
    name += L"-";
    for (DWORD index = 0; index < length; ++index) {
        const wchar_t c = given[index];
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-';
        name += plain ? c : L'_';
    }
    return name;
}

bool startIn(const std::wstring& base)
{
    if (base.empty())
        return false;
    const std::wstring made = base + folderName();
    if (!CreateDirectoryW(made.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    reportFile = _wfopen((made + L"\\report.txt").c_str(), L"w");
    if (!reportFile)
        return false;
    folder = made + L"\\";
    return true;
}

// Only the names this program writes, so a folder of the user's survives.
void dropOldScreenshots()
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.png").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name.rfind(L"shown-", 0) == 0 || name.rfind(L"not-shown-", 0) == 0)
            DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

int formatSlot(DXGI_FORMAT format)
{
    for (int slot = 0; slot < 4; ++slot) {
        if (kFormats[slot].format == format)
            return slot;
    }
    return -1;
}

bool writeScreenshot(const WindowPicture& picture, const std::string& name)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb pixel = picture.at(x, y);
            uint8_t* out = &rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            out[0] = static_cast<uint8_t>(pixel.r);
            out[1] = static_cast<uint8_t>(pixel.g);
            out[2] = static_cast<uint8_t>(pixel.b);
        }
    }
    return writePng(utf8(folder + std::wstring(name.begin(), name.end())).c_str(), picture.width, picture.height,
                    rgb.data());
}

std::string windowsBuild()
{
    typedef LONG(WINAPI * GetVersion)(RTL_OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    GetVersion getVersion =
        ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
    RTL_OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!getVersion || getVersion(&info) != 0)
        return "unknown (RtlGetVersion failed)";
    std::string text = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + " build " +
                       std::to_string(info.dwBuildNumber);
    // The update revision and the release name are only in the registry.
    const wchar_t* const key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    DWORD revision = 0;
    DWORD size = sizeof revision;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"UBR", RRF_RT_REG_DWORD, nullptr, &revision, &size) == ERROR_SUCCESS)
        text += "." + std::to_string(revision);
    wchar_t release[64];
    size = sizeof release;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"DisplayVersion", RRF_RT_REG_SZ, nullptr, release, &size) ==
        ERROR_SUCCESS)
        text += " (" + utf8(release) + ")";
    if (info.szCSDVersion[0])
        text += " " + utf8(info.szCSDVersion);
    // Wine says which it is beside the version it reports for Windows.
    typedef const char*(CDECL * WineVersion)();
    WineVersion wineVersion =
        reinterpret_cast<WineVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wineVersion)
        text += std::string(", under wine ") + wineVersion();
    return text;
}

std::string versionOfParts(LARGE_INTEGER version)
{
    return std::to_string(HIWORD(version.HighPart)) + "." + std::to_string(LOWORD(version.HighPart)) + "." +
           std::to_string(HIWORD(version.LowPart)) + "." + std::to_string(LOWORD(version.LowPart));
}

void noteAdapter(ID3D11Device* device)
{
    HRESULT hr = S_OK;
    IDXGIAdapter* adapter = adapterOf(device, &hr);
    DXGI_ADAPTER_DESC desc = {};
    if (adapter)
        hr = adapter->GetDesc(&desc);
    if (FAILED(hr)) {
        note("adapter: unknown (%s)", hresultText(hr).c_str());
        release(adapter);
        return;
    }
    // A fixed array, which nothing promises to end inside.
    const size_t most = sizeof desc.Description / sizeof desc.Description[0];
    const std::wstring description(desc.Description, wcsnlen(desc.Description, most));
    note("adapter: %s (vendor 0x%04X, device 0x%04X, subsystem 0x%08X, revision %u, %llu MiB of its own)",
         utf8(description).c_str(), desc.VendorId, desc.DeviceId, desc.SubSysId, desc.Revision,
         static_cast<unsigned long long>(desc.DedicatedVideoMemory >> 20));
    // The user-mode driver's version, which DXGI gives for its own device interface.
    LARGE_INTEGER driver = {};
    hr = adapter->CheckInterfaceSupport(IID_IDXGIDevice, &driver);
    if (SUCCEEDED(hr))
        note("adapter driver: %s", versionOfParts(driver).c_str());
    else
        note("adapter driver: unknown (CheckInterfaceSupport gives %s)", hresultText(hr).c_str());
    release(adapter);
}

void noteModule(const wchar_t* name, const char* label)
{
    HMODULE module = GetModuleHandleW(name);
    if (!module)
        note("%s: not loaded", label);
    else
        note("%s: version %s, from %s", label, versionText(loadedVersionResource(module)).c_str(),
             modulePath(module).c_str());
}

// What Explorer and installers read, and what this program was built with.
void checkLibraryVersion(const VersionResource& library)
{
    const std::string expected = FERROWIN_EXPECTED_VERSION;
    unsigned parts[3] = {0, 0, 0};
    sscanf(expected.c_str(), "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
    std::string wrong;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok && wrong.empty())
            wrong = what;
    };
    expect(library.found, "ferrowin.dll has no version resource");
    for (int part = 0; part < 3; ++part) {
        expect(library.fileVersion[part] == parts[part] && library.productVersion[part] == parts[part],
               "its fixed file and product versions are " + versionText(library));
    }
    expect(library.fileVersionText == expected, "its FileVersion is \"" + library.fileVersionText + "\"");
    expect(library.productVersionText == expected, "its ProductVersion is \"" + library.productVersionText + "\"");
    expect(library.productName == "ferrowin", "its ProductName is \"" + library.productName + "\"");
    expect(!library.fileDescription.empty(), "it has no FileDescription");
    expect(!library.legalCopyright.empty(), "it has no LegalCopyright");
    check(wrong.empty(),
          "ferrowin.dll's version resource says version " + expected +
              " (fixed numbers, FileVersion, ProductVersion) and names the product, its description and copyright",
          wrong);
}

} // namespace

bool openFieldReport(std::string* where)
{
    if (!startIn(currentFolder()) && !startIn(programFolder())) {
        *where = "neither the current directory nor the program's own could take a folder " + utf8(folderName());
        return false;
    }
    dropOldScreenshots();
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    fprintf(reportFile, "ferrowin-check report: attach this folder to a bug report\n");
    fprintf(reportFile, "written %04u-%02u-%02u %02u:%02u by %s\n\n", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute, utf8(programPath()).c_str());
    fflush(reportFile);
    *where = utf8(folder);
    return true;
}

std::string fieldReportFile()
{
    return reportFile ? utf8(folder) + "report.txt" : std::string();
}

void fieldReportLine(const std::string& text)
{
    if (text.rfind("# lacking: ", 0) == 0 || text.rfind("# stand-in: ", 0) == 0)
        lacked.push_back(text.substr(2));
    else if (text.rfind("n/a - ", 0) == 0)
        lacked.push_back(text);
    if (!reportFile)
        return;
    fprintf(reportFile, "%s\n", text.c_str());
    fflush(reportFile);
}

void closeFieldReport(int passed, int failed)
{
    if (!reportFile)
        return;
    fprintf(reportFile, "\nwhat the platform lacked, and what the program supplied in its place:\n");
    if (lacked.empty())
        fprintf(reportFile, "  nothing\n");
    for (const std::string& line : lacked)
        fprintf(reportFile, "  %s\n", line.c_str());
    fprintf(reportFile, "\nscreenshots, as the screen showed the window's client area:\n");
    if (screenshots.empty())
        fprintf(reportFile, "  none\n");
    for (const std::string& line : screenshots)
        fprintf(reportFile, "  %s\n", line.c_str());
    fprintf(reportFile, "\n%d passed, %d failed, %d not available\n", passed, failed, notAvailableCount());
    fclose(reportFile);
    reportFile = nullptr;
}

void reportVersions(ID3D11Device* device)
{
    note("windows: %s", windowsBuild().c_str());
    noteAdapter(device);
    noteModule(L"d3d11.dll", "d3d11.dll");
    noteModule(L"dxgi.dll", "dxgi.dll");
    const std::wstring path = programFolder() + L"ferrowin.dll";
    const VersionResource library = fileVersionResource(path.c_str());
    note("ferrowin.dll: version %s, from %s", versionText(library).c_str(), utf8(path).c_str());
    note("library version: %s", library.productVersionText.empty() ? "unknown" : library.productVersionText.c_str());
    checkLibraryVersion(library);
}

void noteDisplay()
{
    std::string why;
    const bool known = learnDisplay(ownDevice, POINT{kMainSpot.x, kMainSpot.y}, &why);
    if (implementation == Implementation::Windows)
        check(known, "the display's colour space can be read (IDXGIOutput6::GetDesc1)", why);
    if (known)
        note("display: %s, %d x %d pixels, colour space %d (%s), %u bits per colour, up to %.0f nits",
             display.name.c_str(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
             static_cast<int>(display.colorSpace), display.hdr() ? "HDR" : "SDR", display.bitsPerColor,
             static_cast<double>(display.maxLuminance));
    else
        note("display: unknown (%s)", why.c_str());
    const bool probed = probeHdr10(ownDevice, &why);
    if (implementation == Implementation::Windows)
        check(probed, "a format-24 swap chain of the program's own can be asked about HDR10", why);
    if (probed)
        note("a format-24 swap chain of the program's own: CheckColorSpaceSupport(HDR10) gives %s, %s",
             hresultText(display.hdr10Answer).c_str(), display.hdr10Presentable ? "presentable" : "not presentable");
    if (implementation != Implementation::Windows)
        return;
    note("on Windows the desktop compositor shows format 10's linear values %s; format 24 %s",
         display.hdr() ? "tone-mapped to the HDR display, so its frames are read as black or lit only"
                       : "sRGB-encoded on this SDR display",
         display.hdr() || display.hdr10Presentable
             ? "is in HDR10, tone-mapped to the display, so its frames are read as black or lit only"
             : "keeps the sRGB colour space and shows as it is");
}

void keepScreenshot(const WindowPicture& picture, DXGI_FORMAT format, const std::string& mismatch)
{
    if (!reportFile || picture.width <= 0 || picture.height <= 0)
        return;
    std::string name;
    if (mismatch.empty()) {
        const int slot = formatSlot(format);
        if (slot < 0 || formatShown[slot])
            return;
        formatShown[slot] = true;
        name = "shown-format-" + std::to_string(static_cast<int>(format)) + ".png";
    } else {
        if (mismatchesKept == kMostMismatchesKept)
            return;
        name = "not-shown-" + std::to_string(++mismatchesKept) + ".png";
    }
    const std::string what = name + ": " + currentStep + (mismatch.empty() ? "" : " (" + mismatch + ")");
    screenshots.push_back(writeScreenshot(picture, name) ? what : what + ": could not be written");
}

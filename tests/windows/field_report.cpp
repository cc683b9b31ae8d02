#include "field_report.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <vector>

#include "expectations.h"
#include "implementation.h"
#include "png_file.h"
#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"
#include "zip_writer.h"

using wine_stand_ins::hresultText;

namespace {

FILE* reportFile = nullptr;
std::wstring folder; // ends in a backslash
std::wstring archive;
std::vector<std::string> lacked;
std::vector<std::string> screenshots;
std::vector<std::string> screenshotFiles;
std::vector<std::string> versionLines;
std::string windowsText = "unknown";
std::string adapterText = "unknown";
std::string driverText = "unknown";
const char* const kVersionsFile = "versions.txt";
// The order the summary names them in; a path no scenario recorded is "not run".
const char* const kSharingPaths[] = {"second Direct3D 11 device", "Vulkan", "OpenGL (WGL_NV_DX_interop2)"};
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

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A note that also goes into versions.txt.
void versionLine(const std::string& text)
{
    versionLines.push_back(text);
    note("%s", text.c_str());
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
    archive = made + L".zip";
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
    if (!writePng(utf8(folder + std::wstring(name.begin(), name.end())).c_str(), picture.width, picture.height,
                  rgb.data()))
        return false;
    screenshotFiles.push_back(name);
    return true;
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
        versionLine("adapter: unknown (" + hresultText(hr) + ")");
        release(adapter);
        return;
    }
    // A fixed array, which nothing promises to end inside.
    const size_t most = sizeof desc.Description / sizeof desc.Description[0];
    const std::wstring description(desc.Description, wcsnlen(desc.Description, most));
    versionLine(formatted("adapter: %s (vendor 0x%04X, device 0x%04X, subsystem 0x%08X, revision %u, %llu MiB of its own)",
                          utf8(description).c_str(), desc.VendorId, desc.DeviceId, desc.SubSysId, desc.Revision,
                          static_cast<unsigned long long>(desc.DedicatedVideoMemory >> 20)));
    adapterText = formatted("%s (0x%04X:0x%04X)", utf8(description).c_str(), desc.VendorId, desc.DeviceId);
    // The user-mode driver's version, which DXGI gives for its own device interface.
    LARGE_INTEGER driver = {};
    hr = adapter->CheckInterfaceSupport(IID_IDXGIDevice, &driver);
    if (SUCCEEDED(hr)) {
        driverText = versionOfParts(driver);
        versionLine("adapter driver: " + driverText);
    } else {
        versionLine("adapter driver: unknown (CheckInterfaceSupport gives " + hresultText(hr) + ")");
    }
    release(adapter);
}

void noteModule(const wchar_t* name, const char* label)
{
    HMODULE module = GetModuleHandleW(name);
    if (!module)
        versionLine(std::string(label) + ": not loaded");
    else
        versionLine(std::string(label) + ": version " + versionText(loadedVersionResource(module)) + ", from " +
                    modulePath(module));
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

bool readWhole(const std::wstring& path, std::vector<uint8_t>* data)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    uint8_t block[1 << 14];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        data->insert(data->end(), block, block + got);
    const bool whole = !ferror(file);
    fclose(file);
    return whole;
}

bool writeVersionsFile()
{
    FILE* file = _wfopen((folder + std::wstring(kVersionsFile, kVersionsFile + strlen(kVersionsFile))).c_str(), L"w");
    if (!file)
        return false;
    for (const std::string& line : versionLines)
        fprintf(file, "%s\n", line.c_str());
    return fclose(file) == 0;
}

// The files of this run, each under a folder named as the archive, so that
// unpacking it puts nothing loose beside it.
std::vector<std::string> archivedFiles()
{
    std::vector<std::string> files = {"report.txt", kVersionsFile};
    files.insert(files.end(), screenshotFiles.begin(), screenshotFiles.end());
    return files;
}

std::string entryName(const std::string& file)
{
    return utf8(folderName()) + "/" + file;
}

// Written beside the archive first, so that a run that fails halfway leaves
// an earlier archive whole.
bool writeArchive(std::string* why)
{
    std::vector<ZipEntry> entries;
    for (const std::string& file : archivedFiles()) {
        ZipEntry entry;
        entry.name = entryName(file);
        if (!readWhole(folder + std::wstring(file.begin(), file.end()), &entry.data)) {
            *why = "could not read " + utf8(folder) + file;
            return false;
        }
        entries.push_back(entry);
    }
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    ZipTime time;
    time.year = now.wYear;
    time.month = now.wMonth;
    time.day = now.wDay;
    time.hour = now.wHour;
    time.minute = now.wMinute;
    time.second = now.wSecond;
    const std::vector<uint8_t> bytes = zipArchive(entries, time, why);
    if (bytes.empty())
        return false;
    const std::wstring partial = archive + L".partial";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (!file) {
        *why = "could not create " + utf8(partial);
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (fclose(file) != 0 || !written) {
        DeleteFileW(partial.c_str());
        *why = "could not write " + utf8(partial);
        return false;
    }
    if (!MoveFileExW(partial.c_str(), archive.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *why = "could not replace " + utf8(archive) + " (error " + std::to_string(GetLastError()) + ")";
        DeleteFileW(partial.c_str());
        return false;
    }
    return true;
}

// The worst of what the path's scenario recorded: a failure after a pass
// must not read as a pass.
Verdict pathVerdict(const std::string& path, bool* recorded)
{
    bool passed = false;
    bool failed = false;
    *recorded = false;
    for (const PathVerdict& entry : pathVerdicts()) {
        if (entry.path != path)
            continue;
        *recorded = true;
        passed = passed || entry.verdict == Verdict::Passed;
        failed = failed || entry.verdict == Verdict::Failed;
    }
    return failed ? Verdict::Failed : passed ? Verdict::Passed : Verdict::NotAvailable;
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
    fprintf(reportFile, "ferrowin-check report: attach %s to a bug report, with its summary line\n",
            utf8(archive.substr(archive.find_last_of(L'\\') + 1)).c_str());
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

std::string fieldReportSummary()
{
    std::string paths;
    for (const char* path : kSharingPaths) {
        bool recorded = false;
        const Verdict verdict = pathVerdict(path, &recorded);
        paths += (paths.empty() ? "" : "; ") + std::string(path) + ": " + (recorded ? verdictName(verdict) : "not run");
    }
    // Then each recipe a path ran, under its own name, as it ran.
    for (const PathVerdict& entry : pathVerdicts()) {
        bool isPath = false;
        for (const char* path : kSharingPaths)
            isPath = isPath || entry.path == path;
        if (!isPath)
            paths += "; " + entry.path + ": " + verdictName(entry.verdict);
    }
    return std::string("ferrowin-check ") + FERROWIN_EXPECTED_VERSION + " | Windows " + windowsText + " | adapter " +
           adapterText + ", driver " + driverText + " | " + paths + " | " + std::to_string(passedCount()) +
           " passed, " + std::to_string(failedCount()) + " failed, " + std::to_string(notAvailableCount()) +
           " not available";
}

bool closeFieldReport(const std::string& summary, std::string* archiveOrWhy)
{
    if (!reportFile) {
        *archiveOrWhy = folder.empty() ? "there is no report folder" : "the report was closed before";
        return false;
    }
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
    fprintf(reportFile, "\nhow each way of sharing the texture ended:\n");
    if (pathVerdicts().empty())
        fprintf(reportFile, "  none recorded\n");
    for (const PathVerdict& entry : pathVerdicts())
        fprintf(reportFile, "  %s: %s%s%s\n", entry.path.c_str(), verdictName(entry.verdict),
                entry.detail.empty() ? "" : ": ", entry.detail.c_str());
    fprintf(reportFile, "\nthe archive %s holds:\n", utf8(archive).c_str());
    for (const std::string& file : archivedFiles())
        fprintf(reportFile, "  %s\n", entryName(file).c_str());
    fprintf(reportFile, "\nsummary: %s\n", summary.c_str());
    fprintf(reportFile, "\n%d passed, %d failed, %d not available\n", passedCount(), failedCount(),
            notAvailableCount());
    const bool closed = fclose(reportFile) == 0;
    reportFile = nullptr;
    if (!closed) {
        *archiveOrWhy = "report.txt could not be written to the end";
        return false;
    }
    if (!writeVersionsFile()) {
        *archiveOrWhy = "could not write " + utf8(folder) + kVersionsFile;
        return false;
    }
    if (!writeArchive(archiveOrWhy))
        return false;
    *archiveOrWhy = utf8(archive);
    return true;
}

void reportVersions(ID3D11Device* device)
{
    versionLines.push_back(std::string("ferrowin-check: built for ferrowin ") + FERROWIN_EXPECTED_VERSION);
    windowsText = windowsBuild();
    versionLine("windows: " + windowsText);
    noteAdapter(device);
    noteModule(L"d3d11.dll", "d3d11.dll");
    noteModule(L"dxgi.dll", "dxgi.dll");
    const std::wstring path = programFolder() + L"ferrowin.dll";
    const VersionResource library = fileVersionResource(path.c_str());
    versionLine("ferrowin.dll: version " + versionText(library) + ", from " + utf8(path));
    versionLine("library version: " +
                (library.productVersionText.empty() ? std::string("unknown") : library.productVersionText));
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
    // What the picture checks expect here, and why; the screen then shows
    // whether Windows agrees. Format 10 carries linear values (Microsoft's
    // "Converting data for the color space"), and an SDR display composes in
    // sRGB (the AdvancedColorKind reference).
    note("expected on this display: format 10's linear values %s; format 24's frames %s",
         display.hdr() ? "told apart as black or lit only, as nothing here predicts how they are mapped to an HDR "
                         "display"
                       : "sRGB-encoded, as an SDR display composes in sRGB",
         display.hdr() || display.hdr10Presentable
             ? "told apart as black or lit only, as HDR10 is presentable and nothing here predicts how it is mapped "
               "to the display"
             : "shown as written, in the sRGB colour space the swap chain keeps where HDR10 is not presentable");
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

// What the Java wrapper tells a host of its adapter, display and device
// (FerrowinSurface.adapterLuid(), display(), deviceRemovedReason()), read here
// as the wrapper reads it: on the library's device, through each object's
// method table at the slot the wrapper calls, where no Windows JVM runs.
#include "sections.h"

#include <stdio.h>

#include <stddef.h>

#include <string>
#include <vector>

#include <dxgi1_6.h>

#include "expectations.h"
#include "library_watch.h"
#include "program.h"
#include "report.h"
#include "vtable_slots.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

// The wrapper's slots (java/src-jdk22/.../*.java), each checked against the
// installed headers' layout below.
struct WrapperSlot {
    const char* method;
    size_t wrapper;
    size_t header;
};

const size_t kWrapperQueryInterface = 0;
const size_t kWrapperRelease = 2;
const size_t kWrapperGetParent = 6;
const size_t kWrapperEnumAdapters1 = 12;
const size_t kWrapperIsCurrent = 13;
const size_t kWrapperGetDeviceRemovedReason = 39;
const size_t kWrapperGetAdapter = 7;
const size_t kWrapperEnumOutputs = 7;
const size_t kWrapperAdapterGetDesc = 8;
const size_t kWrapperAdapterGetDesc1 = 10;
const size_t kWrapperOutputGetDesc = 7;
const size_t kWrapperOutputGetDesc1 = 27;
// The shared fences (Fences.java).
const size_t kWrapperGetImmediateContext = 40;
const size_t kWrapperCreateFence = 68;
const size_t kWrapperFlush = 111;
const size_t kWrapperSignal = 147;
const size_t kWrapperWait = 148;
const size_t kWrapperFenceCreateSharedHandle = 7;
// The colour space recorded on the texture (ColorState.java).
const size_t kWrapperGetPrivateData = 4;

// The display configuration as DisplayConfiguration.java reads it, by offset.
static_assert(sizeof(DISPLAYCONFIG_PATH_INFO) == 72 && sizeof(DISPLAYCONFIG_MODE_INFO) == 64, "");
static_assert(offsetof(DISPLAYCONFIG_PATH_INFO, sourceInfo.adapterId) == 0 &&
                  offsetof(DISPLAYCONFIG_PATH_INFO, sourceInfo.id) == 8 &&
                  offsetof(DISPLAYCONFIG_PATH_INFO, targetInfo.adapterId) == 20 &&
                  offsetof(DISPLAYCONFIG_PATH_INFO, targetInfo.id) == 28,
              "");
static_assert(sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER) == 20 &&
                  offsetof(DISPLAYCONFIG_SOURCE_DEVICE_NAME, viewGdiDeviceName) == 20 &&
                  sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME) == 84 &&
                  offsetof(DISPLAYCONFIG_SDR_WHITE_LEVEL, SDRWhiteLevel) == 20 &&
                  sizeof(DISPLAYCONFIG_SDR_WHITE_LEVEL) == 24,
              "");

template <typename Result, typename... Args>
Result callSlot(void* object, size_t slot, Args... args)
{
    typedef Result(STDMETHODCALLTYPE * Method)(void*, Args...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Method>(table[slot])(object, args...);
}

void* queryInterface(void* object, REFIID iid, HRESULT* result)
{
    void* found = nullptr;
    *result = callSlot<HRESULT>(object, kWrapperQueryInterface, &iid, &found);
    return SUCCEEDED(*result) ? found : nullptr;
}

void releaseSlot(void*& object)
{
    if (object)
        callSlot<ULONG>(object, kWrapperRelease);
    object = nullptr;
}

std::string utf8(const WCHAR* text, size_t capacity)
{
    std::string out;
    for (size_t i = 0; i < capacity && text[i]; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

std::string luidText(const LUID& luid)
{
    char text[64];
    snprintf(text, sizeof text, "0x%08lX:0x%08lX", static_cast<unsigned long>(luid.HighPart),
             static_cast<unsigned long>(luid.LowPart));
    return text;
}

bool slotsAreTheHeaders()
{
    const WrapperSlot slots[] = {
        {"IUnknown::QueryInterface", kWrapperQueryInterface, kQueryInterfaceSlot},
        {"IUnknown::Release", kWrapperRelease, kReleaseSlot},
        {"IDXGIObject::GetParent", kWrapperGetParent, kGetParentSlot},
        {"IDXGIFactory1::EnumAdapters1", kWrapperEnumAdapters1, kEnumAdapters1Slot},
        {"IDXGIFactory1::IsCurrent", kWrapperIsCurrent, kIsCurrentSlot},
        {"ID3D11Device::GetDeviceRemovedReason", kWrapperGetDeviceRemovedReason, kGetDeviceRemovedReasonSlot},
        {"IDXGIDevice::GetAdapter", kWrapperGetAdapter, kGetAdapterSlot},
        {"IDXGIAdapter::EnumOutputs", kWrapperEnumOutputs, kEnumOutputsSlot},
        {"IDXGIAdapter::GetDesc", kWrapperAdapterGetDesc, kAdapterGetDescSlot},
        {"IDXGIAdapter1::GetDesc1", kWrapperAdapterGetDesc1, kAdapterGetDesc1Slot},
        {"IDXGIOutput::GetDesc", kWrapperOutputGetDesc, kOutputGetDescSlot},
        {"IDXGIOutput6::GetDesc1", kWrapperOutputGetDesc1, kOutputGetDesc1Slot},
        {"ID3D11Device::GetImmediateContext", kWrapperGetImmediateContext, kGetImmediateContextSlot},
        {"ID3D11Device5::CreateFence", kWrapperCreateFence, kCreateFenceSlot},
        {"ID3D11DeviceContext::Flush", kWrapperFlush, kFlushSlot},
        {"ID3D11DeviceContext4::Signal", kWrapperSignal, kSignalSlot},
        {"ID3D11DeviceContext4::Wait", kWrapperWait, kWaitSlot},
        {"ID3D11Fence::CreateSharedHandle", kWrapperFenceCreateSharedHandle, kFenceCreateSharedHandleSlot},
        {"ID3D11DeviceChild::GetPrivateData", kWrapperGetPrivateData, kGetPrivateDataSlot},
    };
    std::string wrong;
    for (const WrapperSlot& slot : slots) {
        if (slot.wrapper != slot.header)
            wrong += std::string(wrong.empty() ? "" : "; ") + slot.method + " is slot " + std::to_string(slot.header) +
                     ", the wrapper calls " + std::to_string(slot.wrapper);
    }
    check(wrong.empty(), "host info: the wrapper's method-table slots are those of the installed headers", wrong);
    return wrong.empty();
}

// The adapter's description (GetDesc), then its flags (IDXGIAdapter1::GetDesc1).
void describeAdapter(void* adapter)
{
    DXGI_ADAPTER_DESC desc = {};
    const HRESULT described = callSlot<HRESULT>(adapter, kWrapperAdapterGetDesc, &desc);
    check(SUCCEEDED(described), "host info: IDXGIAdapter::GetDesc on the library's adapter",
          hresultText(described));
    if (SUCCEEDED(described))
        note("host info: adapter %s, LUID %s", quoted(utf8(desc.Description, 128)).c_str(),
             luidText(desc.AdapterLuid).c_str());

    HRESULT queried = S_OK;
    void* adapter1 = queryInterface(adapter, IID_IDXGIAdapter1, &queried);
    if (!adapter1) {
        lacking("IDXGIAdapter1 on the library's adapter: the software flag is unknown",
                "QueryInterface gave " + hresultText(queried));
        return;
    }
    DXGI_ADAPTER_DESC1 desc1 = {};
    const HRESULT described1 = callSlot<HRESULT>(adapter1, kWrapperAdapterGetDesc1, &desc1);
    check(SUCCEEDED(described1), "host info: IDXGIAdapter1::GetDesc1 on the library's adapter",
          hresultText(described1));
    if (SUCCEEDED(described1)) {
        check(desc1.AdapterLuid.LowPart == desc.AdapterLuid.LowPart &&
                  desc1.AdapterLuid.HighPart == desc.AdapterLuid.HighPart,
              "host info: GetDesc1 gives the LUID GetDesc gave", luidText(desc1.AdapterLuid));
        note("host info: adapter flags 0x%X (%s)", desc1.Flags,
             desc1.Flags & DXGI_ADAPTER_FLAG_SOFTWARE ? "a software adapter" : "not a software adapter");
    }
    releaseSlot(adapter1);
}

// The wrapper enumerates outputs through a new factory, found by the
// adapter's LUID, where the device's factory is no longer current (a display
// change since it was made). Both steps are taken here, the second whatever
// the first says, so that each call is shown to work.
void checkFactories(void* adapter)
{
    void* factory = nullptr;
    const HRESULT parent = callSlot<HRESULT>(adapter, kWrapperGetParent, &IID_IDXGIFactory1, &factory);
    check(SUCCEEDED(parent) && factory, "host info: IDXGIObject::GetParent gives the adapter's IDXGIFactory1",
          hresultText(parent));
    if (factory) {
        const BOOL current = callSlot<BOOL>(factory, kWrapperIsCurrent);
        note("host info: IDXGIFactory1::IsCurrent of the device's factory: %s", current ? "TRUE" : "FALSE");
        releaseSlot(factory);
    }
    DXGI_ADAPTER_DESC desc = {};
    if (FAILED(callSlot<HRESULT>(adapter, kWrapperAdapterGetDesc, &desc)))
        return;
    // By name from dxgi.dll, as the wrapper finds it; Direct3D 11 has it
    // loaded already, for the life of the process.
    typedef HRESULT(WINAPI * CreateFactory)(REFIID, void**);
    HMODULE dxgi = GetModuleHandleW(L"dxgi.dll");
    if (!dxgi)
        dxgi = LoadLibraryW(L"dxgi.dll");
    const CreateFactory createFactory =
        dxgi ? reinterpret_cast<CreateFactory>(reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")))
             : nullptr;
    check(createFactory != nullptr, "host info: dxgi.dll exports CreateDXGIFactory1");
    void* fresh = nullptr;
    const HRESULT created = createFactory ? createFactory(IID_IDXGIFactory1, &fresh) : E_FAIL;
    check(SUCCEEDED(created) && fresh, "host info: CreateDXGIFactory1", hresultText(created));
    if (!fresh)
        return;
    bool found = false;
    for (UINT index = 0; !found; ++index) {
        void* candidate = nullptr;
        const HRESULT enumerated = callSlot<HRESULT>(fresh, kWrapperEnumAdapters1, index, &candidate);
        if (enumerated == DXGI_ERROR_NOT_FOUND)
            break;
        check(SUCCEEDED(enumerated), "host info: IDXGIFactory1::EnumAdapters1(" + std::to_string(index) + ")",
              hresultText(enumerated));
        if (FAILED(enumerated))
            break;
        DXGI_ADAPTER_DESC candidateDesc = {};
        if (SUCCEEDED(callSlot<HRESULT>(candidate, kWrapperAdapterGetDesc, &candidateDesc)))
            found = candidateDesc.AdapterLuid.LowPart == desc.AdapterLuid.LowPart &&
                    candidateDesc.AdapterLuid.HighPart == desc.AdapterLuid.HighPart;
        releaseSlot(candidate);
    }
    check(found, "host info: a new factory enumerates the device's adapter by its LUID", luidText(desc.AdapterLuid));
    releaseSlot(fresh);
}

// Where Windows should answer, a refusal is a failure; elsewhere it is what
// the implementation lacks.
void displayConfigRefused(const std::string& call, LONG error)
{
    const std::string what = "host info: " + call + " for the SDR white level";
    if (implementation == Implementation::Windows)
        check(false, what, "error " + std::to_string(error));
    else
        lacking("the display configuration's SDR white level: display() says why in sdrWhiteLevelNote()",
                call + " gives error " + std::to_string(error));
}

// The SDR white level as display() reads it: the active paths, the one whose
// source is the output, its target's level.
void describeSdrWhiteLevel(const WCHAR* deviceName)
{
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;
    LONG result = ERROR_INSUFFICIENT_BUFFER;
    for (int tries = 0; tries < 8 && result == ERROR_INSUFFICIENT_BUFFER; ++tries) {
        UINT32 pathCount = 0, modeCount = 0;
        result = GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount);
        if (result != ERROR_SUCCESS)
            return displayConfigRefused("GetDisplayConfigBufferSizes", result);
        paths.resize(pathCount ? pathCount : 1);
        modes.resize(modeCount ? modeCount : 1);
        result = QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr);
        paths.resize(pathCount);
    }
    if (result != ERROR_SUCCESS)
        return displayConfigRefused("QueryDisplayConfig", result);
    for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source = {};
        source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
        source.header.size = sizeof source;
        source.header.adapterId = path.sourceInfo.adapterId;
        source.header.id = path.sourceInfo.id;
        result = DisplayConfigGetDeviceInfo(&source.header);
        if (result != ERROR_SUCCESS)
            return displayConfigRefused("DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME)", result);
        if (utf8(source.viewGdiDeviceName, 32) != utf8(deviceName, 32))
            continue;
        DISPLAYCONFIG_SDR_WHITE_LEVEL level = {};
        level.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL;
        level.header.size = sizeof level;
        level.header.adapterId = path.targetInfo.adapterId;
        level.header.id = path.targetInfo.id;
        result = DisplayConfigGetDeviceInfo(&level.header);
        if (result != ERROR_SUCCESS)
            return displayConfigRefused("DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL)",
                                        result);
        note("host info: SDR white level %.1f nits, from target %lu of the path from %s (%lu path(s) active)",
             static_cast<double>(level.SDRWhiteLevel) / 1000.0 * 80.0, static_cast<unsigned long>(path.targetInfo.id),
             utf8(deviceName, 32).c_str(), static_cast<unsigned long>(paths.size()));
        return;
    }
    lacking("a display path whose source is the window's output: display() has no SDR white level",
            "QueryDisplayConfig gave " + std::to_string(paths.size()) + " active path(s), none from " +
                utf8(deviceName, 32));
}

// The output whose monitor is the window's, then IDXGIOutput6::GetDesc1 of it.
void describeDisplay(void* adapter, HWND window)
{
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    check(monitor != nullptr, "host info: MonitorFromWindow gives the window's monitor");
    if (!monitor)
        return;
    void* output = nullptr;
    std::string names;
    for (UINT index = 0;; ++index) {
        void* candidate = nullptr;
        const HRESULT enumerated = callSlot<HRESULT>(adapter, kWrapperEnumOutputs, index, &candidate);
        if (enumerated == DXGI_ERROR_NOT_FOUND)
            break;
        check(SUCCEEDED(enumerated), "host info: IDXGIAdapter::EnumOutputs(" + std::to_string(index) + ")",
              hresultText(enumerated));
        if (FAILED(enumerated))
            break;
        DXGI_OUTPUT_DESC desc = {};
        const HRESULT described = callSlot<HRESULT>(candidate, kWrapperOutputGetDesc, &desc);
        check(SUCCEEDED(described), "host info: IDXGIOutput::GetDesc of output " + std::to_string(index),
              hresultText(described));
        names += (names.empty() ? "" : ", ") + utf8(desc.DeviceName, 32);
        if (SUCCEEDED(described) && desc.Monitor == monitor && !output) {
            output = candidate;
            note("host info: the window is on output %u, %s", index, quoted(utf8(desc.DeviceName, 32)).c_str());
            describeSdrWhiteLevel(desc.DeviceName);
        } else {
            releaseSlot(candidate);
        }
    }
    if (!output) {
        lacking("an output of the library's adapter with the window's monitor: display() says OTHER_ADAPTER",
                "EnumOutputs gave " + (names.empty() ? std::string("no output") : names));
        return;
    }
    HRESULT queried = S_OK;
    void* output6 = queryInterface(output, IID_IDXGIOutput6, &queried);
    if (!output6) {
        lacking("IDXGIOutput6 on the window's output: display() says NO_OUTPUT6",
                "QueryInterface gave " + hresultText(queried));
    } else {
        DXGI_OUTPUT_DESC1 desc1 = {};
        const HRESULT described = callSlot<HRESULT>(output6, kWrapperOutputGetDesc1, &desc1);
        check(SUCCEEDED(described), "host info: IDXGIOutput6::GetDesc1 of the window's output", hresultText(described));
        if (SUCCEEDED(described))
            note("host info: colour space %d (%s), %u bits per colour, red %.3f %.3f, green %.3f %.3f, blue %.3f "
                 "%.3f, white %.4f %.4f, luminance %.3f to %.1f nits, %.1f full frame",
                 static_cast<int>(desc1.ColorSpace),
                 desc1.ColorSpace == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 ? "HDR" : "SDR", desc1.BitsPerColor,
                 desc1.RedPrimary[0], desc1.RedPrimary[1], desc1.GreenPrimary[0], desc1.GreenPrimary[1],
                 desc1.BluePrimary[0], desc1.BluePrimary[1], desc1.WhitePoint[0], desc1.WhitePoint[1],
                 desc1.MinLuminance, desc1.MaxLuminance, desc1.MaxFullFrameLuminance);
        // The wrapper hands these on as they are; a host tone-maps to a
        // default of its own where there is none.
        if (SUCCEEDED(described) && desc1.MaxLuminance <= 0.0f)
            lacking("the display's luminance and primaries in IDXGIOutput6::GetDesc1",
                    "GetDesc1 gives a peak of 0 nits and " + std::to_string(desc1.BitsPerColor) + " bits per colour");
        releaseSlot(output6);
    }
    releaseSlot(output);
}

} // namespace

void checkHostInfo()
{
    currentStep = "host info";
    if (!slotsAreTheHeaders())
        return;
    TestWindow window(L"ferrowin host info", kMainSpot, 320, 240);
    library_watch::Opened opened;
    const jlong context = createOrFail("host info: a context to read from", window.hwnd(), 160, 120,
                                       DXGI_FORMAT_B8G8R8A8_UNORM, false, &opened);
    if (!context)
        return;
    void* device = ferrowin.device(context);
    const ULONG deviceReferences = referenceCount(static_cast<IUnknown*>(device));

    const HRESULT removed = callSlot<HRESULT>(device, kWrapperGetDeviceRemovedReason);
    check(removed == S_OK, "host info: ID3D11Device::GetDeviceRemovedReason says a live device is not removed",
          hresultText(removed));

    HRESULT queried = S_OK;
    void* dxgiDevice = queryInterface(device, IID_IDXGIDevice, &queried);
    check(dxgiDevice != nullptr, "host info: the library's device is an IDXGIDevice", hresultText(queried));
    void* adapter = nullptr;
    if (dxgiDevice) {
        const HRESULT got = callSlot<HRESULT>(dxgiDevice, kWrapperGetAdapter, &adapter);
        check(SUCCEEDED(got) && adapter, "host info: IDXGIDevice::GetAdapter", hresultText(got));
        releaseSlot(dxgiDevice);
    }
    if (adapter) {
        const ULONG adapterReferences = referenceCount(static_cast<IUnknown*>(adapter));
        describeAdapter(adapter);
        checkFactories(adapter);
        describeDisplay(adapter, window.hwnd());
        check(referenceCount(static_cast<IUnknown*>(adapter)) == adapterReferences,
              "host info: every interface obtained from the adapter is released");
        releaseSlot(adapter);
    }
    check(referenceCount(static_cast<IUnknown*>(device)) == deviceReferences,
          "host info: the device has the references it had before");
    checkDestroyLeavesNothing(context, opened, "host info: the context goes with nothing left behind");
}

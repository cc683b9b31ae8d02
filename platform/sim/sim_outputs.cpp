// The adapter's description and its display outputs, and the monitor each
// window is on: what a host learns of the display from the library's device.
#include "sim_objects.h"

#include <stddef.h>

namespace sim {

// The Windows x64 layout, which the Java wrapper reads by offset.
static_assert(offsetof(DXGI_ADAPTER_DESC, AdapterLuid) == 296 && sizeof(DXGI_ADAPTER_DESC) == 304, "");
static_assert(offsetof(DXGI_ADAPTER_DESC1, Flags) == 304 && sizeof(DXGI_ADAPTER_DESC1) == 312, "");
static_assert(offsetof(DXGI_OUTPUT_DESC, Monitor) == 88 && sizeof(DXGI_OUTPUT_DESC) == 96, "");
static_assert(offsetof(DXGI_OUTPUT_DESC1, BitsPerColor) == 96 && offsetof(DXGI_OUTPUT_DESC1, ColorSpace) == 100 &&
                  offsetof(DXGI_OUTPUT_DESC1, RedPrimary) == 104 && offsetof(DXGI_OUTPUT_DESC1, WhitePoint) == 128 &&
                  offsetof(DXGI_OUTPUT_DESC1, MinLuminance) == 136 &&
                  offsetof(DXGI_OUTPUT_DESC1, MaxFullFrameLuminance) == 144 && sizeof(DXGI_OUTPUT_DESC1) == 152,
              "");

namespace {

// A monitor of another adapter: where windows are while this one has no output.
const HMONITOR kMonitorOfNoOutput = reinterpret_cast<HMONITOR>(uintptr_t(0x7FFF0));

template <size_t N>
void copyText(DXGI_WCHAR (&to)[N], const std::u16string& from)
{
    size_t i = 0;
    for (; i + 1 < N && i < from.size(); ++i)
        to[i] = from[i];
    for (; i < N; ++i)
        to[i] = 0;
}

template <typename Desc>
void describeAdapter(const AdapterSettings& adapter, Desc* desc)
{
    *desc = Desc{};
    copyText(desc->Description, adapter.description);
    desc->VendorId = 0x1414;
    desc->DeviceId = 0x5157 + static_cast<UINT>(adapter.luid.LowPart & 0xF);
    desc->DedicatedVideoMemory = size_t(256) << 20;
    desc->SharedSystemMemory = size_t(1) << 30;
    desc->AdapterLuid = adapter.luid;
}

template <typename Desc>
void describeOutput(const OutputSettings& output, Desc* desc)
{
    copyText(desc->DeviceName, output.deviceName);
    desc->DesktopCoordinates = output.desktop;
    desc->AttachedToDesktop = TRUE;
    desc->Rotation = DXGI_MODE_ROTATION_IDENTITY;
    desc->Monitor = output.monitor;
}

} // namespace

HRESULT Adapter::EnumOutputs(UINT index, IDXGIOutput** output)
{
    CallScope call("IDXGIAdapter::EnumOutputs", this, [&] { return format("%u, %s", index, output ? "out" : "null"); });
    if (!output)
        return call.done(E_INVALIDARG);
    *output = nullptr;
    if (call.failed())
        return call.done(call.injected());
    if (index >= outputs().size())
        return call.done(DXGI_ERROR_NOT_FOUND);
    *output = new Output(this, outputs()[index]);
    return call.succeed();
}

HRESULT Adapter::GetDesc(DXGI_ADAPTER_DESC* desc)
{
    CallScope call("IDXGIAdapter::GetDesc", this, [&] { return std::string(desc ? "out" : "null"); });
    if (!desc)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    describeAdapter(settings(), desc);
    return call.succeed();
}

HRESULT Adapter::GetDesc1(DXGI_ADAPTER_DESC1* desc)
{
    CallScope call("IDXGIAdapter1::GetDesc1", this, [&] { return std::string(desc ? "out" : "null"); });
    if (!desc)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    describeAdapter(settings(), desc);
    desc->Flags = settings().flags;
    return call.succeed();
}

// The device's adapter is described as it is now; the others as the
// factory that enumerated them saw them.
const AdapterSettings& Adapter::settings() const
{
    return index == 0 ? state().adapter : factory->display.otherAdapters[index - 1].settings;
}

const std::vector<OutputSettings>& Adapter::outputs() const
{
    return index == 0 ? factory->display.outputs : factory->display.otherAdapters[index - 1].outputs;
}

Output::Output(Adapter* adapter, const OutputSettings& settings)
    : Object(Type::Output, "Output"), adapter(adapter), settings(settings)
{
    registerInterface(static_cast<IDXGIOutput6*>(this));
    adapter->hold();
}

void* Output::interfaceFor(REFIID iid)
{
    if (iid == IID_IDXGIOutput6)
        return settings.output6 ? static_cast<IDXGIOutput6*>(this) : nullptr;
    return iid == IID_IUnknown || iid == IID_IDXGIObject || iid == IID_IDXGIOutput || iid == IID_IDXGIOutput1 ||
                   iid == IID_IDXGIOutput2 || iid == IID_IDXGIOutput3 || iid == IID_IDXGIOutput4 ||
                   iid == IID_IDXGIOutput5
               ? static_cast<IDXGIOutput6*>(this)
               : nullptr;
}

void Output::detach()
{
    adapter->unhold();
}

HRESULT Output::GetParent(REFIID iid, void** parent)
{
    return adapter->QueryInterface(iid, parent);
}

HRESULT Output::GetDesc(DXGI_OUTPUT_DESC* desc)
{
    CallScope call("IDXGIOutput::GetDesc", this, [&] { return std::string(desc ? "out" : "null"); });
    if (!desc)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    *desc = DXGI_OUTPUT_DESC{};
    describeOutput(settings, desc);
    return call.succeed();
}

HRESULT Output::GetDesc1(DXGI_OUTPUT_DESC1* desc)
{
    CallScope call("IDXGIOutput6::GetDesc1", this, [&] { return std::string(desc ? "out" : "null"); });
    if (!desc)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    *desc = DXGI_OUTPUT_DESC1{};
    describeOutput(settings, desc);
    desc->BitsPerColor = settings.bitsPerColor;
    desc->ColorSpace = adapter->factory->display.hdrOn(settings.monitor) ? DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020
                                                                        : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    for (int i = 0; i < 2; ++i) {
        desc->RedPrimary[i] = settings.redPrimary[i];
        desc->GreenPrimary[i] = settings.greenPrimary[i];
        desc->BluePrimary[i] = settings.bluePrimary[i];
        desc->WhitePoint[i] = settings.whitePoint[i];
    }
    desc->MinLuminance = settings.minLuminance;
    desc->MaxLuminance = settings.maxLuminance;
    desc->MaxFullFrameLuminance = settings.maxFullFrameLuminance;
    return call.succeed();
}

// --- factories and the adapter they enumerate ----------------------------------

namespace {

// The device's adapter first, then the others.
template <typename Interface>
HRESULT enumAdapter(Factory* factory, const char* name, UINT index, Interface** adapter)
{
    CallScope call(name, factory, [&] { return format("%u, %s", index, adapter ? "out" : "null"); });
    if (!adapter)
        return call.done(E_INVALIDARG);
    *adapter = nullptr;
    if (call.failed())
        return call.done(call.injected());
    if (index > factory->display.otherAdapters.size())
        return call.done(DXGI_ERROR_NOT_FOUND);
    *adapter = new Adapter(factory, index);
    return call.succeed();
}

} // namespace

HRESULT Factory::EnumAdapters(UINT index, IDXGIAdapter** adapter)
{
    return enumAdapter(this, "IDXGIFactory::EnumAdapters", index, adapter);
}

HRESULT Factory::EnumAdapters1(UINT index, IDXGIAdapter1** adapter)
{
    return enumAdapter(this, "IDXGIFactory1::EnumAdapters1", index, adapter);
}

BOOL Factory::IsCurrent()
{
    CallScope call("IDXGIFactory1::IsCurrent", this, [] { return std::string(); }, false);
    const BOOL current = displayGeneration == state().displayGeneration ? TRUE : FALSE;
    call.done(current);
    return current;
}

HMONITOR windowMonitor(HWND window)
{
    auto set = state().windowMonitors.find(window);
    if (set != state().windowMonitors.end())
        return set->second;
    return state().outputs.empty() ? kMonitorOfNoOutput : state().outputs.front().monitor;
}

// --- the control API ---------------------------------------------------------

void setAdapter(const AdapterSettings& adapter)
{
    state().adapter = adapter;
}

void clearOutputs()
{
    state().outputs.clear();
    ++state().displayGeneration;
}

void addOutput(const OutputSettings& output)
{
    state().outputs.push_back(output);
    ++state().displayGeneration;
}

void setWindowMonitor(HWND window, HMONITOR monitor)
{
    state().windowMonitors[window] = monitor;
}

void addAdapter(const AdapterSettings& adapter, const std::vector<OutputSettings>& outputs)
{
    state().otherAdapters.push_back(OtherAdapter{adapter, outputs});
    ++state().displayGeneration;
}

void setDisplayTargets(HMONITOR monitor, const std::vector<DisplayTarget>& targets)
{
    state().displayTargets[monitor] = targets;
}

void setSdrWhiteLevelKnown(bool known)
{
    state().sdrWhiteLevelKnown = known;
}

} // namespace sim

using namespace sim;

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** factory)
{
    CallScope call("CreateDXGIFactory1", nullptr, [&] { return describe(riid) + (factory ? ", out" : ", null"); });
    if (!factory)
        return call.done(E_INVALIDARG);
    *factory = nullptr;
    if (call.failed())
        return call.done(call.injected());
    Factory* created = new Factory;
    void* iface = created->interfaceFor(riid);
    if (!iface) {
        created->refs = 0;
        created->freeIfUnused();
        return call.done(E_NOINTERFACE);
    }
    *factory = iface;
    return call.succeed();
}

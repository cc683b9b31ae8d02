// Test-facing controls of the simulated platform: the call log, the ledger of
// live objects and references, fault injection and platform settings.
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_6.h>

#define SIM_API __attribute__((visibility("default")))

namespace sim {

struct SIM_API Call {
    std::string name;   // "IDXGISwapChain::Present", "D3DCompile", "Release", ...
    std::string object; // label of the object called, "" for free functions
    std::string args;   // the arguments as text, pointers as object labels
    bool returnsHresult;
    HRESULT result;     // for AddRef and Release: the new reference count
    std::string text() const; // "name(args)"
};

// Clears the log, every pending fault and every setting. Object labels start
// again from 1 when no object is alive.
SIM_API void reset();

SIM_API const std::vector<Call>& calls();
SIM_API size_t callCount(const std::string& name);
// "name(args)" of every call from position `from` on, optionally only those
// whose name is in `names`.
SIM_API std::vector<std::string> callTexts(size_t from = 0, const std::vector<std::string>& names = {});
SIM_API std::string logText(size_t from = 0);

// Logging is on after reset(). Off, calls still count positions and faults
// still apply; benchmarks turn it off so the log neither grows nor costs.
SIM_API void setLogging(bool on);

// Faults. `nth` counts calls of that name from the moment the fault is set,
// starting at 1; `position` counts every call since reset() from 0, which is
// its index in the log while logging stays on. A negative HRESULT
// makes the call fail without effect and with empty outputs; a non-negative
// one lets it do its work and return that code.
SIM_API void injectResult(const std::string& name, int nth, HRESULT hr);
SIM_API void injectResultAt(size_t position, HRESULT hr);
// A QueryInterface succeeds with a null output.
SIM_API void injectNullOutput(const std::string& name, int nth);
SIM_API void injectNullOutputAt(size_t position);
// The nth D3DCompile from now returns a diagnostics blob holding `text`;
// it fails with `hr` when that is negative, else succeeds with warnings.
SIM_API void injectDiagnostics(int nth, const std::string& text, HRESULT hr);

// Settings.
// The three systems a host meets as to tearing: IDXGIFactory5 reports support
// and tearing presents work; IDXGIFactory5 reports none, the swap-chain flag is
// still taken but every present with DXGI_PRESENT_ALLOW_TEARING is refused (a
// display path or driver without it, a remote session); a DXGI older than
// IDXGIFactory5, which refuses the swap-chain flag itself.
enum class TearingSystem { Supported, Unreported, NoFactory5 };
SIM_API void setTearingSystem(TearingSystem system);
// Supported for true, Unreported for false.
SIM_API void setTearingSupported(bool supported);
SIM_API void setFeatureLevel(D3D_FEATURE_LEVEL level);
SIM_API void setWindowClientSize(HWND window, UINT width, UINT height);
// CheckColorSpaceSupport answers as DXGI does: the colour space in effect
// is supported whatever the display does; any other by the swap chain's
// format and the display its window is on now, HDR10 only in HDR. This
// overrides the whole answer for one colour space.
SIM_API void setColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colorSpace, UINT flags);
// Every display is an SDR one unless this turns on HDR on all of them.
SIM_API void setHdrDisplay(bool hdr);
// HDR on or off for the display of one monitor, whichever adapter has it.
SIM_API void setMonitorHdr(HMONITOR monitor, bool hdr);
// The adapter every device is made on, as IDXGIAdapter::GetDesc and
// IDXGIAdapter1::GetDesc1 describe it.
struct SIM_API AdapterSettings {
    LUID luid;
    std::u16string description;
    UINT flags; // DXGI_ADAPTER_FLAG_SOFTWARE for a software adapter
};
SIM_API void setAdapter(const AdapterSettings& adapter);
// A display output of that adapter, as IDXGIOutput::GetDesc and
// IDXGIOutput6::GetDesc1 describe it. Its colour space is HDR10
// (RGB_FULL_G2084_NONE_P2020) while its monitor's display is in HDR
// (setHdrDisplay, setMonitorHdr), sRGB (RGB_FULL_G22_NONE_P709) otherwise.
struct SIM_API OutputSettings {
    std::u16string deviceName;
    HMONITOR monitor;
    RECT desktop;
    bool output6; // whether it answers IDXGIOutput6, as outputs before DXGI 1.6 do not
    UINT bitsPerColor;
    FLOAT redPrimary[2];
    FLOAT greenPrimary[2];
    FLOAT bluePrimary[2];
    FLOAT whitePoint[2];
    FLOAT minLuminance;
    FLOAT maxLuminance;
    FLOAT maxFullFrameLuminance;
};
// The adapter has one output after reset(), which every window is on;
// EnumOutputs gives the outputs in the order they were added. As DXGI caches
// them, a factory keeps the outputs and the HDR state of the moment it was
// made: after clearOutputs, addOutput or setHdrDisplay, IsCurrent is FALSE
// for every factory made before, whose adapters' outputs still say what they
// did, and a new factory (CreateDXGIFactory1) sees the change.
SIM_API void clearOutputs();
SIM_API void addOutput(const OutputSettings& output);
// Another adapter, with its own outputs, after the device's own in
// EnumAdapters; devices are never made on it. A window may be on the monitor
// of one of its outputs (setWindowMonitor), as on a laptop whose panel is
// on the integrated GPU and the device on the discrete one.
SIM_API void addAdapter(const AdapterSettings& adapter, const std::vector<OutputSettings>& outputs);
// The display configuration (QueryDisplayConfig and
// DisplayConfigGetDeviceInfo): every output of every adapter is the source
// of an active path to each of its targets. An output has one target, its
// SDR white level 1000 (80 nits), until set otherwise; in clone mode a
// source has several.
struct SIM_API DisplayTarget {
    uint32_t id;
    ULONG sdrWhiteLevel; // DISPLAYCONFIG_SDR_WHITE_LEVEL::SDRWhiteLevel, nits / 80 * 1000
};
SIM_API void setDisplayTargets(HMONITOR monitor, const std::vector<DisplayTarget>& targets);
// DisplayConfigGetDeviceInfo knows DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL,
// as Windows 10 1709 and later do, unless this says otherwise.
SIM_API void setSdrWhiteLevelKnown(bool known);
// The monitor that MonitorFromWindow gives for a window: one of an output of
// the adapter, or one that none of them has, as a monitor on another
// adapter. Windows not set are on the first output's monitor.
SIM_API void setWindowMonitor(HWND window, HMONITOR monitor);
// Another party (a host's interop device, say) keeps one reference to every
// device created from now on, until releaseKeptDevices().
SIM_API void keepDevicesAlive(bool keep);
SIM_API void releaseKeptDevices();
// Removes a device for good, as a driver update or a GPU reset does: from now
// on GetDeviceRemovedReason gives `reason`, and Present, ResizeBuffers and every
// creation call on it fail. An injected DXGI_ERROR_DEVICE_REMOVED, _HUNG,
// _RESET or DXGI_ERROR_DRIVER_INTERNAL_ERROR on a call of a device (one of
// its own, or a swap chain's Present or ResizeBuffers, or CreateSwapChain
// with it) removes that device the same way.
SIM_API void removeDevice(const void* device, HRESULT reason);

// The window system. Alt+Enter pressed in a window: DXGI switches that
// window's swap chain between windowed and full screen unless the factory
// that created it was told not to watch the window.
SIM_API void pressAltEnter(HWND window);
SIM_API bool isFullscreen(const void* swapChain);
// Whether a swap chain, released or not, still holds the window.
SIM_API bool windowHasSwapChain(HWND window);
// The window is destroyed: IsWindow is false for it and its properties are
// gone, until reset() makes every handle a window again. A swap chain on it
// stays as it was.
SIM_API void destroyWindow(HWND window);

// What a host drawing on the lent immediate context may leave behind: a
// hull, domain and geometry shader, a stream-output target, rasterizer,
// blend and depth-stencil states, a sampler with border addressing in pixel
// shader slot 0, a sample mask of 0 and a predicate. The objects belong to
// no one but their bindings.
SIM_API void leaveHostState(const void* immediateContext);
// The pipeline state at the context's last Draw, as text ("" before the
// first, or while logging is off).
SIM_API std::string drawState(const void* immediateContext);

// Shared fences (ID3D11Device5, ID3D11Fence, ID3D11DeviceContext4). Every
// device and immediate context answers them on a Windows 10 1703 or later
// with a WDDM 2 driver; before it there is no ID3D11Device5 or
// ID3D11DeviceContext4; a WDDM 1.x driver refuses CreateFence
// (DXGI_ERROR_UNSUPPORTED); an implementation that lacks GPU waits answers
// E_NOTIMPL to Wait.
enum class FenceSystem { Supported, NoDevice5, NoFences, NoWait };
SIM_API void setFenceSystem(FenceSystem system);
// The NT handles open in the process (shared fences' and events'): each one
// is the caller's to close with CloseHandle, so one left open is a leak.
SIM_API size_t openHandles();
// A fence's completed value as the GPU has it, without a call.
SIM_API UINT64 fenceValue(const void* fence);
// Commands recorded on a device's immediate context and not yet flushed to
// its GPU queue, and commands in the queue that a wait holds back.
SIM_API size_t unflushedCommands(const void* device);
SIM_API size_t waitingCommands(const void* device);

// The ledger: objects that still have references from outside the platform.
SIM_API size_t liveObjects();
SIM_API unsigned long outstandingReferences();
SIM_API std::string ledger();
// Misuse seen by the platform: over-release, unknown pointers, ...
SIM_API std::vector<std::string> misuses();
// Read/write hazards the runtime resolved itself, one line each, as the debug
// layer warns of them: a resource bound for output has every input binding of
// it forced to null, and an input binding of a resource bound for output is
// forced to null. And the hazards between devices that share a texture: a
// draw reading it on one device while the latest write of another is not
// ordered before it on the GPU (no fence value waited for, no event query
// seen complete by the CPU), a write while another device's read or write is
// not ordered before it, and a present whose queue waits for a fence value
// that nothing submitted reaches.
SIM_API std::vector<std::string> hazards();

// Inspection, never logged.
SIM_API std::string label(const void* object);
SIM_API ULONG refCount(const void* object);
SIM_API bool describeTexture(const void* texture, D3D11_TEXTURE2D_DESC* desc);
SIM_API bool describeSwapChain(const void* swapChain, DXGI_SWAP_CHAIN_DESC* desc);
SIM_API bool describeSampler(const void* sampler, D3D11_SAMPLER_DESC* desc);
SIM_API DXGI_COLOR_SPACE_TYPE currentColorSpace(const void* swapChain);
// The colour space of the swap chain that holds the window, -1 for none.
SIM_API int windowColorSpace(HWND window);
// The private data a texture holds under `name`; false where it holds none.
SIM_API bool privateData(const void* texture, REFGUID name, std::string* bytes);
// Label of the render target bound in slot 0 of an immediate context, "" for none.
SIM_API std::string boundRenderTarget(const void* immediateContext);
// Label of the shader resource bound in pixel-shader slot 0, "" for none.
SIM_API std::string boundPixelShaderResource(const void* immediateContext);
SIM_API D3D11_VIEWPORT lastViewport(const void* immediateContext);
SIM_API unsigned long presentCount(const void* swapChain);

} // namespace sim

#include "sim_objects.h"

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

namespace sim {

State& state()
{
    static State* s = [] {
        State* fresh = new State;
        defaultSettings(*fresh);
        return fresh;
    }();
    return *s;
}

void defaultSettings(State& s)
{
    s.tearingSystem = TearingSystem::Supported;
    s.featureLevel = D3D_FEATURE_LEVEL_11_1;
    s.windowSizes.clear();
    s.colorSpaceSupport.clear();
    s.hdrDisplay = false;
    s.monitorHdr.clear();
    s.otherAdapters.clear();
    s.displayTargets.clear();
    s.sdrWhiteLevelKnown = true;
    s.keepDevicesAlive = false;
    s.adapter = AdapterSettings{LUID{0x0000D3D1u, 0}, u"Simulated Direct3D 11 Adapter", DXGI_ADAPTER_FLAG_NONE};
    s.outputs.assign(1, OutputSettings{u"\\\\.\\DISPLAY1",
                                       reinterpret_cast<HMONITOR>(uintptr_t(0x70001)),
                                       RECT{0, 0, 1920, 1080},
                                       true,
                                       8,
                                       {0.640f, 0.330f},
                                       {0.300f, 0.600f},
                                       {0.150f, 0.060f},
                                       {0.3127f, 0.3290f},
                                       0.5f,
                                       270.0f,
                                       270.0f});
    s.windowMonitors.clear();
    ++s.displayGeneration;
}

// --- objects ---------------------------------------------------------------

Object::Object(Type type, const char* kind) : type(type), kind(kind), serial(state().nextSerial++)
{
    state().objects.push_back(this);
}

Object::~Object()
{
    State& s = state();
    s.objects.erase(std::remove(s.objects.begin(), s.objects.end(), this), s.objects.end());
    for (auto it = s.interfaces.begin(); it != s.interfaces.end();) {
        if (it->second == this)
            it = s.interfaces.erase(it);
        else
            ++it;
    }
}

std::string Object::label() const
{
    return kind + "#" + std::to_string(serial);
}

void Object::registerInterface(const void* iface)
{
    state().interfaces[iface] = this;
}

HRESULT Object::queryInterface(const char* name, REFIID iid, void** out)
{
    CallScope call(name, this, [&] { return std::string(describe(iid) + ", " + (out ? "out" : "null")); });
    if (!out)
        return call.done(E_POINTER);
    *out = nullptr;
    if (call.failed())
        return call.done(call.injected());
    void* iface = interfaceFor(iid);
    if (!iface)
        return call.done(E_NOINTERFACE);
    if (call.nullOutput())
        return call.done(S_OK);
    ++refs;
    *out = iface;
    return call.succeed();
}

ULONG Object::addRef()
{
    CallScope call("AddRef", this, [&] { return std::string(""); }, false);
    ++refs;
    return static_cast<ULONG>(call.done(static_cast<HRESULT>(refs)));
}

ULONG Object::release()
{
    CallScope call("Release", this, [&] { return std::string(""); }, false);
    if (refs == 0) {
        state().misuses.push_back("over-release of " + label());
        return static_cast<ULONG>(call.done(0));
    }
    const ULONG left = --refs;
    call.done(static_cast<HRESULT>(left));
    freeIfUnused();
    if (left == 0 && !state().pendingSwapChains.empty())
        destroyPendingSwapChains(nullptr);
    return left;
}

void Object::hold()
{
    ++holds;
}

void Object::unhold()
{
    --holds;
    freeIfUnused();
}

void Object::freeIfUnused()
{
    if (refs != 0 || holds != 0 || deferDestruction())
        return;
    // Taken out of the registry first, so that what detach() frees in turn
    // never finds this object half gone.
    State& s = state();
    s.objects.erase(std::remove(s.objects.begin(), s.objects.end(), this), s.objects.end());
    detach();
    delete this;
}

Object* find(const void* iface)
{
    auto it = state().interfaces.find(iface);
    return it == state().interfaces.end() ? nullptr : it->second;
}

std::pair<UINT, UINT> windowClientSize(HWND window)
{
    auto it = state().windowSizes.find(window);
    return it == state().windowSizes.end() ? std::make_pair(640u, 480u) : it->second;
}

bool isLiveWindow(HWND window)
{
    return window && !state().destroyedWindows.count(window);
}

const char* queryNameOf(Type type)
{
    switch (type) {
    case Type::VertexShader:
        return "ID3D11VertexShader::QueryInterface";
    case Type::PixelShader:
        return "ID3D11PixelShader::QueryInterface";
    case Type::HullShader:
        return "ID3D11HullShader::QueryInterface";
    case Type::DomainShader:
        return "ID3D11DomainShader::QueryInterface";
    case Type::GeometryShader:
        return "ID3D11GeometryShader::QueryInterface";
    case Type::Buffer:
        return "ID3D11Buffer::QueryInterface";
    case Type::RasterizerState:
        return "ID3D11RasterizerState::QueryInterface";
    case Type::BlendState:
        return "ID3D11BlendState::QueryInterface";
    case Type::DepthStencilState:
        return "ID3D11DepthStencilState::QueryInterface";
    case Type::Predicate:
        return "ID3D11Predicate::QueryInterface";
    default:
        return "ID3D11DeviceChild::QueryInterface";
    }
}

bool isFlipModelFormat(UINT format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R10G10B10A2_UNORM ||
           format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

// --- the call log and the fault plan ---------------------------------------

void CallScope::begin(const char* name, bool returnsHresult)
{
    State& s = state();
    const size_t position = s.position++;
    logged_ = s.logging;
    logIndex_ = s.log.size();
    if (!returnsHresult)
        return;
    auto positional = s.positionalFaults.find(position);
    if (positional != s.positionalFaults.end()) {
        faultValue_ = positional->second;
        s.positionalFaults.erase(positional);
        fault_ = &faultValue_;
    }
    for (auto it = s.faults.begin(); it != s.faults.end();) {
        if (it->name == name && --it->remaining == 0) {
            if (!fault_) {
                faultValue_ = *it;
                fault_ = &faultValue_;
            }
            it = s.faults.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT CallScope::done(HRESULT hr)
{
    if (logged_)
        state().log[logIndex_].result = hr;
    return hr;
}

std::string Call::text() const
{
    return name + "(" + args + ")";
}

// --- formatting -------------------------------------------------------------

std::string format(const char* fmt, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

std::string hex(unsigned long value)
{
    return format("0x%lX", value);
}

std::string describe(const void* iface)
{
    if (!iface)
        return "null";
    Object* object = find(iface);
    return object ? object->label() : format("%p", iface);
}

std::string describe(REFIID iid)
{
    static const struct {
        const IID* iid;
        const char* name;
    } known[] = {
        {&IID_IUnknown, "IID_IUnknown"},
        {&IID_ID3D10Blob, "IID_ID3D10Blob"},
        {&IID_IDXGIObject, "IID_IDXGIObject"},
        {&IID_IDXGIDeviceSubObject, "IID_IDXGIDeviceSubObject"},
        {&IID_IDXGIResource, "IID_IDXGIResource"},
        {&IID_IDXGIAdapter, "IID_IDXGIAdapter"},
        {&IID_IDXGIAdapter1, "IID_IDXGIAdapter1"},
        {&IID_IDXGIOutput, "IID_IDXGIOutput"},
        {&IID_IDXGIOutput1, "IID_IDXGIOutput1"},
        {&IID_IDXGIOutput2, "IID_IDXGIOutput2"},
        {&IID_IDXGIOutput3, "IID_IDXGIOutput3"},
        {&IID_IDXGIOutput4, "IID_IDXGIOutput4"},
        {&IID_IDXGIOutput5, "IID_IDXGIOutput5"},
        {&IID_IDXGIOutput6, "IID_IDXGIOutput6"},
        {&IID_IDXGIDevice, "IID_IDXGIDevice"},
        {&IID_IDXGIDevice1, "IID_IDXGIDevice1"},
        {&IID_IDXGISwapChain, "IID_IDXGISwapChain"},
        {&IID_IDXGIFactory, "IID_IDXGIFactory"},
        {&IID_IDXGIFactory1, "IID_IDXGIFactory1"},
        {&IID_IDXGIFactory2, "IID_IDXGIFactory2"},
        {&IID_IDXGIFactory5, "IID_IDXGIFactory5"},
        {&IID_IDXGISwapChain3, "IID_IDXGISwapChain3"},
        {&IID_ID3D11DeviceChild, "IID_ID3D11DeviceChild"},
        {&IID_ID3D11Device, "IID_ID3D11Device"},
        {&IID_ID3D11DeviceContext, "IID_ID3D11DeviceContext"},
        {&IID_ID3D11Device1, "IID_ID3D11Device1"},
        {&IID_ID3D11Device2, "IID_ID3D11Device2"},
        {&IID_ID3D11Device3, "IID_ID3D11Device3"},
        {&IID_ID3D11Device4, "IID_ID3D11Device4"},
        {&IID_ID3D11Device5, "IID_ID3D11Device5"},
        {&IID_ID3D11DeviceContext1, "IID_ID3D11DeviceContext1"},
        {&IID_ID3D11DeviceContext2, "IID_ID3D11DeviceContext2"},
        {&IID_ID3D11DeviceContext3, "IID_ID3D11DeviceContext3"},
        {&IID_ID3D11DeviceContext4, "IID_ID3D11DeviceContext4"},
        {&IID_ID3D11Asynchronous, "IID_ID3D11Asynchronous"},
        {&IID_ID3D11Query, "IID_ID3D11Query"},
        {&IID_ID3D11Fence, "IID_ID3D11Fence"},
        {&IID_ID3D11Resource, "IID_ID3D11Resource"},
        {&IID_ID3D11Texture2D, "IID_ID3D11Texture2D"},
        {&IID_ID3D11View, "IID_ID3D11View"},
        {&IID_ID3D11ShaderResourceView, "IID_ID3D11ShaderResourceView"},
        {&IID_ID3D11RenderTargetView, "IID_ID3D11RenderTargetView"},
        {&IID_ID3D11VertexShader, "IID_ID3D11VertexShader"},
        {&IID_ID3D11PixelShader, "IID_ID3D11PixelShader"},
        {&IID_ID3D11SamplerState, "IID_ID3D11SamplerState"},
    };
    for (const auto& entry : known) {
        if (*entry.iid == iid)
            return entry.name;
    }
    return format("{%08X-...}", iid.Data1);
}

std::string describe(const D3D11_TEXTURE2D_DESC* d)
{
    if (!d)
        return "null";
    return format("{%u, %u, %u, %u, %u, {%u, %u}, %d, 0x%X, 0x%X, 0x%X}", d->Width, d->Height, d->MipLevels,
                  d->ArraySize, static_cast<UINT>(d->Format), d->SampleDesc.Count, d->SampleDesc.Quality,
                  static_cast<int>(d->Usage), d->BindFlags, d->CPUAccessFlags, d->MiscFlags);
}

std::string describe(const DXGI_SWAP_CHAIN_DESC* d)
{
    if (!d)
        return "null";
    const DXGI_MODE_DESC& b = d->BufferDesc;
    return format("{{%u, %u, {%u, %u}, %u, %d, %d}, {%u, %u}, 0x%X, %u, %s, %d, %d, 0x%X}", b.Width, b.Height,
                  b.RefreshRate.Numerator, b.RefreshRate.Denominator, static_cast<UINT>(b.Format),
                  static_cast<int>(b.ScanlineOrdering), static_cast<int>(b.Scaling), d->SampleDesc.Count,
                  d->SampleDesc.Quality, d->BufferUsage, d->BufferCount,
                  d->OutputWindow ? format("%p", static_cast<void*>(d->OutputWindow)).c_str() : "null", d->Windowed,
                  static_cast<int>(d->SwapEffect), d->Flags);
}

std::string describe(const D3D11_SAMPLER_DESC* d)
{
    if (!d)
        return "null";
    return format("{0x%X, %d, %d, %d, %g, %u, %d, {%g, %g, %g, %g}, %g, %g}", static_cast<unsigned>(d->Filter),
                  static_cast<int>(d->AddressU), static_cast<int>(d->AddressV), static_cast<int>(d->AddressW),
                  d->MipLODBias, d->MaxAnisotropy, static_cast<int>(d->ComparisonFunc), d->BorderColor[0],
                  d->BorderColor[1], d->BorderColor[2], d->BorderColor[3], d->MinLOD, d->MaxLOD);
}

std::string describe(const D3D11_VIEWPORT* v)
{
    if (!v)
        return "null";
    return format("{%g, %g, %g, %g, %g, %g}", v->TopLeftX, v->TopLeftY, v->Width, v->Height, v->MinDepth, v->MaxDepth);
}

// --- the control API ---------------------------------------------------------

void reset()
{
    State& s = state();
    s.log.clear();
    s.logging = true;
    s.position = 0;
    s.faults.clear();
    s.positionalFaults.clear();
    s.diagnostics.clear();
    s.misuses.clear();
    s.hazards.clear();
    s.destroyedWindows.clear();
    defaultSettings(s);
    if (s.objects.empty())
        s.nextSerial = 1;
}

const std::vector<Call>& calls()
{
    return state().log;
}

size_t callCount(const std::string& name)
{
    size_t count = 0;
    for (const Call& call : state().log)
        count += call.name == name;
    return count;
}

std::vector<std::string> callTexts(size_t from, const std::vector<std::string>& names)
{
    std::vector<std::string> texts;
    const std::vector<Call>& log = state().log;
    for (size_t i = from; i < log.size(); ++i) {
        if (names.empty() || std::find(names.begin(), names.end(), log[i].name) != names.end())
            texts.push_back(log[i].text());
    }
    return texts;
}

std::string logText(size_t from)
{
    std::string text;
    const std::vector<Call>& log = state().log;
    for (size_t i = from; i < log.size(); ++i) {
        const Call& call = log[i];
        text += format("%4zu ", i) + (call.object.empty() ? "" : call.object + " ") + call.text();
        text += call.returnsHresult ? " -> " + hex(static_cast<uint32_t>(call.result)) + "\n"
                                    : " -> " + std::to_string(call.result) + "\n";
    }
    return text;
}

void setLogging(bool on)
{
    state().logging = on;
}

void injectResult(const std::string& name, int nth, HRESULT hr)
{
    state().faults.push_back(Fault{name, nth, hr, false});
}

void injectResultAt(size_t position, HRESULT hr)
{
    state().positionalFaults[position] = Fault{"", 0, hr, false};
}

void injectNullOutput(const std::string& name, int nth)
{
    state().faults.push_back(Fault{name, nth, S_OK, true});
}

void injectNullOutputAt(size_t position)
{
    state().positionalFaults[position] = Fault{"", 0, S_OK, true};
}

void injectDiagnostics(int nth, const std::string& text, HRESULT hr)
{
    state().diagnostics.push_back(Diagnostics{nth, text, hr});
}

void setTearingSystem(TearingSystem system)
{
    state().tearingSystem = system;
}

void setTearingSupported(bool supported)
{
    state().tearingSystem = supported ? TearingSystem::Supported : TearingSystem::Unreported;
}

void setFeatureLevel(D3D_FEATURE_LEVEL level)
{
    state().featureLevel = level;
}

void setWindowClientSize(HWND window, UINT width, UINT height)
{
    state().windowSizes[window] = {width, height};
}

void setColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colorSpace, UINT flags)
{
    state().colorSpaceSupport[colorSpace] = flags;
}

void setHdrDisplay(bool hdr)
{
    state().hdrDisplay = hdr;
    state().monitorHdr.clear();
    ++state().displayGeneration;
}

void setMonitorHdr(HMONITOR monitor, bool hdr)
{
    state().monitorHdr[monitor] = hdr;
    ++state().displayGeneration;
}

bool DisplaySnapshot::hdrOn(HMONITOR monitor) const
{
    auto set = monitorHdr.find(monitor);
    return set != monitorHdr.end() ? set->second : hdrDisplay;
}

bool hdrOnNow(HMONITOR monitor)
{
    auto set = state().monitorHdr.find(monitor);
    return set != state().monitorHdr.end() ? set->second : state().hdrDisplay;
}

DisplaySnapshot displayNow()
{
    const State& s = state();
    DisplaySnapshot now;
    now.hdrDisplay = s.hdrDisplay;
    now.monitorHdr = s.monitorHdr;
    now.outputs = s.outputs;
    now.otherAdapters = s.otherAdapters;
    return now;
}

void keepDevicesAlive(bool keep)
{
    state().keepDevicesAlive = keep;
}

void releaseKeptDevices()
{
    std::vector<Object*> kept;
    kept.swap(state().keptDevices);
    for (Object* device : kept)
        device->release();
}

void removeDevice(const void* device, HRESULT reason)
{
    Object* found = find(device);
    if (found && found->type == Type::Device)
        static_cast<Device*>(found)->remove(reason);
}

void destroyWindow(HWND window)
{
    state().destroyedWindows.insert(window);
    state().windowProperties.erase(window);
}

size_t liveObjects()
{
    size_t live = 0;
    for (const Object* object : state().objects)
        live += object->refs > 0;
    return live;
}

unsigned long outstandingReferences()
{
    unsigned long refs = 0;
    for (const Object* object : state().objects)
        refs += object->refs;
    return refs;
}

std::string ledger()
{
    std::string text;
    for (const Object* object : state().objects) {
        if (object->refs > 0)
            text += object->label() + " refs=" + std::to_string(object->refs) + "\n";
    }
    return text;
}

std::vector<std::string> misuses()
{
    return state().misuses;
}

std::vector<std::string> hazards()
{
    return state().hazards;
}

std::string label(const void* object)
{
    return describe(object);
}

ULONG refCount(const void* object)
{
    Object* found = find(object);
    return found ? found->refs : 0;
}

bool describeTexture(const void* texture, D3D11_TEXTURE2D_DESC* desc)
{
    Object* found = find(texture);
    if (!found || found->type != Type::Texture)
        return false;
    *desc = static_cast<Texture*>(found)->desc;
    return true;
}

bool describeSwapChain(const void* swapChain, DXGI_SWAP_CHAIN_DESC* desc)
{
    Object* found = find(swapChain);
    if (!found || found->type != Type::SwapChain)
        return false;
    *desc = static_cast<SwapChain*>(found)->desc;
    return true;
}

bool describeSampler(const void* sampler, D3D11_SAMPLER_DESC* desc)
{
    Object* found = find(sampler);
    if (!found || found->type != Type::SamplerState)
        return false;
    *desc = static_cast<SamplerState*>(found)->desc;
    return true;
}

DXGI_COLOR_SPACE_TYPE currentColorSpace(const void* swapChain)
{
    Object* found = find(swapChain);
    return found && found->type == Type::SwapChain ? static_cast<SwapChain*>(found)->colorSpace
                                                   : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

int windowColorSpace(HWND window)
{
    auto owner = state().windowOwners.find(window);
    return owner == state().windowOwners.end() ? -1 : static_cast<int>(static_cast<SwapChain*>(owner->second)->colorSpace);
}

bool privateData(const void* texture, REFGUID name, std::string* bytes)
{
    Object* found = find(texture);
    if (!found || found->type != Type::Texture)
        return false;
    const Texture* resource = static_cast<Texture*>(found);
    auto stored = resource->privateData.find(std::string(reinterpret_cast<const char*>(&name), sizeof(GUID)));
    if (stored == resource->privateData.end())
        return false;
    *bytes = stored->second;
    return true;
}

std::string boundRenderTarget(const void* immediateContext)
{
    Object* found = find(immediateContext);
    if (!found || found->type != Type::Context)
        return "";
    Object* target = static_cast<Context*>(found)->renderTargets[0];
    return target ? target->label() : "";
}

std::string boundPixelShaderResource(const void* immediateContext)
{
    Object* found = find(immediateContext);
    if (!found || found->type != Type::Context)
        return "";
    Object* view = static_cast<Context*>(found)->shaderResources[0];
    return view ? view->label() : "";
}

void leaveHostState(const void* immediateContext)
{
    Object* found = find(immediateContext);
    if (!found || found->type != Type::Context)
        return;
    Context* context = static_cast<Context*>(found);
    // Bindings are all that keeps these.
    auto unowned = [](Object* object) {
        object->refs = 0;
        return object;
    };
    D3D11_SAMPLER_DESC border = {};
    border.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    border.AddressU = border.AddressV = border.AddressW = D3D11_TEXTURE_ADDRESS_BORDER;
    border.MaxAnisotropy = 1;
    border.ComparisonFunc = D3D11_COMPARISON_NEVER;
    border.MaxLOD = D3D11_FLOAT32_MAX;
    context->bind(context->samplers[0], unowned(new SamplerState("HostSampler", border)));
    context->bind(context->hullShader, unowned(new HullShader("HostHullShader")));
    context->bind(context->domainShader, unowned(new DomainShader("HostDomainShader")));
    context->bind(context->geometryShader, unowned(new GeometryShader("HostGeometryShader")));
    context->bind(context->streamOutTargets[0], unowned(new StreamOutBuffer("HostStreamOutBuffer")));
    context->bind(context->rasterizerState, unowned(new RasterizerState("HostRasterizerState")));
    context->bind(context->blendState, unowned(new BlendState("HostBlendState")));
    context->bind(context->depthStencilState, unowned(new DepthStencilState("HostDepthStencilState")));
    context->bind(context->predicate, unowned(new Predicate("HostPredicate")));
    context->sampleMask = 0;
    context->stencilRef = 0xFF;
    context->predicateValue = TRUE;
}

std::string drawState(const void* immediateContext)
{
    Object* found = find(immediateContext);
    return found && found->type == Type::Context ? static_cast<Context*>(found)->lastDraw : std::string();
}

D3D11_VIEWPORT lastViewport(const void* immediateContext)
{
    Object* found = find(immediateContext);
    return found && found->type == Type::Context ? static_cast<Context*>(found)->viewport : D3D11_VIEWPORT{};
}

unsigned long presentCount(const void* swapChain)
{
    Object* found = find(swapChain);
    return found && found->type == Type::SwapChain ? static_cast<SwapChain*>(found)->presents : 0;
}

} // namespace sim

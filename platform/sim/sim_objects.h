// The simulated platform's object classes.
#pragma once

#include <d3dcompiler.h>
#include <dxgi1_6.h>

#include "sim_core.h"
#include "sim_unmodelled.h"

namespace sim {

struct Adapter;
struct Factory;
struct Context;
struct Texture;
struct FenceState;
struct SharedMemory;

struct Device final : ID3D11Device5, IDXGIDevice1, Object {
    static constexpr Type kType = Type::Device;
    Device(Adapter* adapter, D3D_FEATURE_LEVEL featureLevel);
    SIM_IUNKNOWN("ID3D11Device::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;

    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                              ID3D11Texture2D** texture) override;
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                       const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                       ID3D11ShaderResourceView** view) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                     ID3D11RenderTargetView** view) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                 ID3D11VertexShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                ID3D11PixelShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** sampler) override;
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;
    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
    HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override;
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) override;
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) override;
    HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE resource, REFIID iid, void** opened) override;
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initialValue, D3D11_FENCE_FLAG flags, REFIID iid,
                                          void** fence) override;
    HRESULT STDMETHODCALLTYPE OpenSharedFence(HANDLE handle, REFIID iid, void** fence) override;
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) override;
    HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* maxLatency) override;
    SIM_UNMODELLED_PRIVATE_DATA
    SIM_UNMODELLED_DXGI_DEVICE
    SIM_UNMODELLED_D3D11_DEVICE
    SIM_UNMODELLED_D3D11_DEVICE5

    // What a call of this device returns instead of doing its work: the
    // removal's code once the device is removed, else an injected failure,
    // which removes the device when it is a removal's code. S_OK otherwise.
    // Presentation calls report a reset as such.
    HRESULT refusal(const CallScope& call, bool presentation = false);
    // Removes the device for good: its fences complete at UINT64_MAX.
    void remove(HRESULT reason);

    Adapter* adapter;
    Context* context = nullptr;
    D3D_FEATURE_LEVEL featureLevel;
    HRESULT removedReason = S_OK;
    // The frames the system may queue; Windows starts every device at 3.
    UINT maximumFrameLatency = 3;
};

// A command that reaches the GPU in its queue's order once the context is
// flushed: a fence's signal or wait, an event query's end, or a draw's or
// clear's access to a texture that another device can open.
struct Command {
    enum Kind { Signal, Wait, QueryEnd, Read, Write } kind;
    std::shared_ptr<FenceState> fence;
    UINT64 value = 0;
    Object* query = nullptr; // held until the command has run
    std::shared_ptr<SharedMemory> memory;
    std::string what;
    Clock issuedAfter; // what the CPU knew had completed when it issued the command
};

struct Context final : ID3D11DeviceContext4, Object {
    static constexpr Type kType = Type::Context;
    explicit Context(Device* device);
    SIM_IUNKNOWN("ID3D11DeviceContext::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;
    SIM_UNMODELLED_DEVICE_CHILD

    void STDMETHODCALLTYPE PSSetShaderResources(UINT startSlot, UINT numViews,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT numInstances) override;
    void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT numInstances) override;
    void STDMETHODCALLTYPE Draw(UINT vertexCount, UINT startVertex) override;
    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* layout) override;
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views,
                                              ID3D11DepthStencilView* depthStencil) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) override;
    void STDMETHODCALLTYPE ClearState() override;
    void STDMETHODCALLTYPE Flush() override;
    void STDMETHODCALLTYPE PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT numInstances) override;
    void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT numInstances) override;
    void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT numInstances) override;
    void STDMETHODCALLTYPE SOSetTargets(UINT numBuffers, ID3D11Buffer* const* targets, const UINT* offsets) override;
    void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* state) override;
    void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4],
                                           UINT sampleMask) override;
    void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) override;
    void STDMETHODCALLTYPE SetPredication(ID3D11Predicate* predicate, BOOL predicateValue) override;
    void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* async) override;
    void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) override;
    HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT flags) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override;
    HRESULT STDMETHODCALLTYPE Signal(ID3D11Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE Wait(ID3D11Fence* fence, UINT64 value) override;
    SIM_UNMODELLED_D3D11_CONTEXT

    // The GPU's queue: what was recorded goes to the queue at a flush (a
    // present flushes too), and runs in order at once, up to a wait whose
    // fence has not reached its value.
    void record(Command command);
    void recordDrawAccesses();
    void submit();
    void discardQueue();

    // A binding holds what it binds, as the real runtime keeps bound objects alive.
    void bind(Object*& slot, Object* object);
    void unbindAll();
    bool boundForOutput(const Texture* resource) const;
    void unbindInputsOf(const Texture* resource);
    std::string pipelineText() const;

    Device* device;
    Object* renderTargets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    Object* shaderResources[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
    Object* samplers[D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT] = {};
    Object* streamOutTargets[D3D11_SO_BUFFER_SLOT_COUNT] = {};
    Object* vertexShader = nullptr;
    Object* hullShader = nullptr;
    Object* domainShader = nullptr;
    Object* geometryShader = nullptr;
    Object* pixelShader = nullptr;
    Object* rasterizerState = nullptr;
    Object* blendState = nullptr;
    Object* depthStencilState = nullptr;
    Object* predicate = nullptr;
    UINT sampleMask = 0xFFFFFFFFu;
    UINT stencilRef = 0;
    BOOL predicateValue = FALSE;
    D3D11_VIEWPORT viewport = {};
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    unsigned long draws = 0;
    std::string lastDraw;
    std::vector<Command> recorded;
    std::deque<Command> queued;
    Clock executed; // what this queue's GPU work is ordered after, its own included
};

struct Factory final : IDXGIFactory5, Object {
    static constexpr Type kType = Type::Factory;
    Factory();
    SIM_IUNKNOWN("IDXGIFactory::QueryInterface")
    void* interfaceFor(REFIID iid) override;

    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND window, UINT flags) override;
    HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                              IDXGISwapChain** swapChain) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size) override;
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) override;
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override;
    BOOL STDMETHODCALLTYPE IsCurrent() override;
    SIM_UNMODELLED_PRIVATE_DATA
    SIM_UNMODELLED_DXGI_FACTORY

    // Windows whose messages this factory was told not to act on, and how.
    std::map<HWND, UINT> associations;
    // The display as it was when the factory was made.
    unsigned long displayGeneration;
    DisplaySnapshot display;
};

struct Adapter final : IDXGIAdapter1, Object {
    static constexpr Type kType = Type::Adapter;
    // Index 0 is the adapter devices are made on; the others follow it.
    explicit Adapter(Factory* factory, UINT index = 0);
    SIM_IUNKNOWN("IDXGIAdapter::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;

    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) override;
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override;
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override;
    SIM_UNMODELLED_PRIVATE_DATA
    SIM_UNMODELLED_DXGI_ADAPTER

    const AdapterSettings& settings() const;
    const std::vector<OutputSettings>& outputs() const;

    Factory* factory;
    UINT index;
};

// A new object for every EnumOutputs, as the caller sees it: its reference
// is the caller's to release.
struct Output final : IDXGIOutput6, Object {
    static constexpr Type kType = Type::Output;
    Output(Adapter* adapter, const OutputSettings& settings);
    SIM_IUNKNOWN("IDXGIOutput::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;

    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) override;
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_OUTPUT_DESC1* desc) override;
    SIM_UNMODELLED_PRIVATE_DATA
    SIM_UNMODELLED_DXGI_OUTPUT

    Adapter* adapter;
    OutputSettings settings;
};

struct SwapChain final : IDXGISwapChain3, Object {
    static constexpr Type kType = Type::SwapChain;
    SwapChain(Device* device, Factory* factory, const DXGI_SWAP_CHAIN_DESC& desc);
    SIM_IUNKNOWN("IDXGISwapChain::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;
    bool deferDestruction() override;

    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID iid, void** surface) override;
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override;
    HRESULT STDMETHODCALLTYPE CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colorSpace, UINT* support) override;
    HRESULT STDMETHODCALLTYPE SetColorSpace1(DXGI_COLOR_SPACE_TYPE colorSpace) override;
    SIM_UNMODELLED_PRIVATE_DATA

    void createBuffers();
    void dropBuffers();
    bool buffersInUse() const;
    bool flipModel() const;
    bool bufferBoundOn(const Context* context) const;
    void unbindBufferZero();
    UINT colorSpaceSupport(DXGI_COLOR_SPACE_TYPE space) const;

    Device* device;
    Factory* factory;
    DXGI_SWAP_CHAIN_DESC desc;
    std::vector<Texture*> buffers;
    DXGI_COLOR_SPACE_TYPE colorSpace;
    unsigned long presents = 0;
    bool fullscreen = false;
    bool pendingDestruction = false;
    bool destructionAllowed = false;
};

struct Texture final : ID3D11Texture2D, IDXGIResource, Object {
    static constexpr Type kType = Type::Texture;
    Texture(const char* kind, const D3D11_TEXTURE2D_DESC& desc);
    SIM_IUNKNOWN("ID3D11Texture2D::QueryInterface")
    void* interfaceFor(REFIID iid) override;

    void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
    HRESULT STDMETHODCALLTYPE GetSharedHandle(HANDLE* handle) override;
    // ID3D11DeviceChild's and IDXGIObject's methods in one: the two share
    // the resource's one store of private data.
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT dataSize, const void* data) override;
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID name, const IUnknown* object) override;
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* dataSize, void* data) override;
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override;
    SIM_UNMODELLED_RESOURCE

    D3D11_TEXTURE2D_DESC desc;
    HANDLE sharedHandle = nullptr;
    // The memory another device's OpenSharedResource reaches as well; only
    // textures created shareable have it.
    std::shared_ptr<SharedMemory> memory;
    std::map<std::string, std::string> privateData; // by the GUID's 16 bytes
};

// The device-child methods of the templates below, unmodelled.
#define SIM_UNMODELLED_CHILD_INLINE                                                                      \
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override                                    \
    {                                                                                                    \
        if (device)                                                                                      \
            *device = nullptr;                                                                           \
        unmodelled(this, "ID3D11DeviceChild::GetDevice");                                                \
    }                                                                                                    \
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override                             \
    {                                                                                                    \
        return unmodelled(this, "ID3D11DeviceChild::GetPrivateData");                                    \
    }                                                                                                    \
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override                        \
    {                                                                                                    \
        return unmodelled(this, "ID3D11DeviceChild::SetPrivateData");                                    \
    }                                                                                                    \
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override                 \
    {                                                                                                    \
        return unmodelled(this, "ID3D11DeviceChild::SetPrivateDataInterface");                           \
    }

template <typename Interface, Type T>
struct View final : Interface, Object {
    static constexpr Type kType = T;
    View(const char* kind, Texture* resource) : Object(T, kind), resource(resource)
    {
        registerInterface(static_cast<Interface*>(this));
        resource->hold();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return queryInterface(T == Type::ShaderResourceView ? "ID3D11ShaderResourceView::QueryInterface"
                                                            : "ID3D11RenderTargetView::QueryInterface",
                              iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }
    void* interfaceFor(REFIID iid) override
    {
        return iid == IID_IUnknown || iid == IID_ID3D11DeviceChild || iid == IID_ID3D11View ? static_cast<Interface*>(this)
                                                                                             : nullptr;
    }
    void detach() override { resource->unhold(); }
    SIM_UNMODELLED_CHILD_INLINE

    Texture* resource;
};
using ShaderResourceView = View<ID3D11ShaderResourceView, Type::ShaderResourceView>;
using RenderTargetView = View<ID3D11RenderTargetView, Type::RenderTargetView>;

// "ID3D11PixelShader::QueryInterface" and the like, for the device children
// that have nothing but their identity.
const char* queryNameOf(Type type);

template <typename Interface, Type T>
struct Shader : Interface, Object {
    static constexpr Type kType = T;
    explicit Shader(const char* kind) : Object(T, kind) { registerInterface(static_cast<Interface*>(this)); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return queryInterface(queryNameOf(T), iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }
    void* interfaceFor(REFIID iid) override
    {
        return iid == IID_IUnknown || iid == IID_ID3D11DeviceChild ? static_cast<Interface*>(this) : nullptr;
    }
    SIM_UNMODELLED_CHILD_INLINE
};

using VertexShader = Shader<ID3D11VertexShader, Type::VertexShader>;
using PixelShader = Shader<ID3D11PixelShader, Type::PixelShader>;
using HullShader = Shader<ID3D11HullShader, Type::HullShader>;
using DomainShader = Shader<ID3D11DomainShader, Type::DomainShader>;
using GeometryShader = Shader<ID3D11GeometryShader, Type::GeometryShader>;
// A buffer has nothing but its identity too, and ID3D11Resource's methods.
struct StreamOutBuffer final : Shader<ID3D11Buffer, Type::Buffer> {
    using Shader::Shader;
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) override
    {
        if (dimension)
            *dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        unmodelled(this, "ID3D11Resource::GetType");
    }
    void STDMETHODCALLTYPE SetEvictionPriority(UINT) override { unmodelled(this, "ID3D11Resource::SetEvictionPriority"); }
    UINT STDMETHODCALLTYPE GetEvictionPriority() override
    {
        unmodelled(this, "ID3D11Resource::GetEvictionPriority");
        return 0;
    }
};
using RasterizerState = Shader<ID3D11RasterizerState, Type::RasterizerState>;
using BlendState = Shader<ID3D11BlendState, Type::BlendState>;
using DepthStencilState = Shader<ID3D11DepthStencilState, Type::DepthStencilState>;
using Predicate = Shader<ID3D11Predicate, Type::Predicate>;

struct SamplerState final : ID3D11SamplerState, Object {
    static constexpr Type kType = Type::SamplerState;
    SamplerState(const char* kind, const D3D11_SAMPLER_DESC& desc);
    SIM_IUNKNOWN("ID3D11SamplerState::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    SIM_UNMODELLED_DEVICE_CHILD

    D3D11_SAMPLER_DESC desc;
};

// A fence as one device sees it: the one CreateFence made, or one that
// OpenSharedFence opened on another device. Both share the fence itself.
struct Fence final : ID3D11Fence, Object {
    static constexpr Type kType = Type::Fence;
    Fence(Device* device, std::shared_ptr<FenceState> fence);
    SIM_IUNKNOWN("ID3D11Fence::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;

    HRESULT STDMETHODCALLTYPE CreateSharedHandle(const SECURITY_ATTRIBUTES* attributes, DWORD access, LPCWSTR name,
                                                 HANDLE* handle) override;
    UINT64 STDMETHODCALLTYPE GetCompletedValue() override;
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override;
    SIM_UNMODELLED_CHILD_INLINE

    Device* device;
    std::shared_ptr<FenceState> fence;
};

// An event query: complete once the work before its End has run on the GPU.
struct Query final : ID3D11Query, Object {
    static constexpr Type kType = Type::Query;
    Query(Device* device, const D3D11_QUERY_DESC& desc);
    SIM_IUNKNOWN("ID3D11Query::QueryInterface")
    void* interfaceFor(REFIID iid) override;
    void detach() override;

    UINT STDMETHODCALLTYPE GetDataSize() override;
    void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC* desc) override;
    SIM_UNMODELLED_CHILD_INLINE

    Device* device;
    D3D11_QUERY_DESC desc;
    // Ends issued and not yet run; the query is complete when none is left
    // and one has run.
    unsigned long endsPending = 0;
    bool ended = false;
    Clock completedAt;
};

struct Blob final : ID3D10Blob, Object {
    static constexpr Type kType = Type::Blob;
    Blob(const char* kind, const std::string& bytes);
    SIM_IUNKNOWN("ID3D10Blob::QueryInterface")
    void* interfaceFor(REFIID iid) override;

    LPVOID STDMETHODCALLTYPE GetBufferPointer() override;
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override;

    std::string bytes;
};

// A present flushes the device's context; a queue that still waits then
// waits for a signal that was never submitted.
void submitForPresent(Device* device, const Object* swapChain);
bool isFlipModelFormat(UINT format);
std::pair<UINT, UINT> windowClientSize(HWND window);
HMONITOR windowMonitor(HWND window);
bool isLiveWindow(HWND window);
std::string describe(const D3D11_SAMPLER_DESC* desc);

} // namespace sim

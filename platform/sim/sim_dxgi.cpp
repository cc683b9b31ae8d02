#include "sim_objects.h"

#include <algorithm>

namespace sim {

// --- factory and adapter ----------------------------------------------------------

Factory::Factory()
    : Object(Type::Factory, "Factory"), displayGeneration(state().displayGeneration), display(displayNow())
{
    registerInterface(static_cast<IDXGIFactory5*>(this));
}

void* Factory::interfaceFor(REFIID iid)
{
    if (iid == IID_IDXGIFactory5)
        return state().tearingSystem == TearingSystem::NoFactory5 ? nullptr : static_cast<IDXGIFactory5*>(this);
    return iid == IID_IUnknown || iid == IID_IDXGIObject || iid == IID_IDXGIFactory || iid == IID_IDXGIFactory1 ||
                   iid == IID_IDXGIFactory2
               ? static_cast<IDXGIFactory5*>(this)
               : nullptr;
}

HRESULT Factory::CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size)
{
    CallScope call("IDXGIFactory5::CheckFeatureSupport", this, [&] { return format("%d, %s, %u", static_cast<int>(feature), data ? "data" : "null", size); });
    if (call.failed())
        return call.done(call.injected());
    if (feature != DXGI_FEATURE_PRESENT_ALLOW_TEARING || !data || size != sizeof(BOOL))
        return call.done(E_INVALIDARG);
    *static_cast<BOOL*>(data) = state().tearingSystem == TearingSystem::Supported ? TRUE : FALSE;
    return call.succeed();
}

HRESULT Factory::GetParent(REFIID iid, void** parent)
{
    CallScope call("IDXGIFactory::GetParent", this, [&] { return std::string(describe(iid)); });
    if (parent)
        *parent = nullptr;
    return call.done(E_NOINTERFACE);
}

HRESULT Factory::MakeWindowAssociation(HWND window, UINT flags)
{
    CallScope call("IDXGIFactory::MakeWindowAssociation", this, [&] {
        return (window ? format("%p", static_cast<void*>(window)) : std::string("null")) + format(", 0x%X", flags);
    });
    if (call.failed())
        return call.done(call.injected());
    if ((flags & ~DXGI_MWA_VALID) || (!window && flags))
        return call.done(DXGI_ERROR_INVALID_CALL);
    // A null window with no flags stops the watching of every window.
    if (!window)
        associations.clear();
    else
        associations[window] = flags;
    return call.succeed();
}

HRESULT Factory::CreateSwapChain(IUnknown* deviceUnknown, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
{
    CallScope call("IDXGIFactory::CreateSwapChain", this, [&] { return std::string(describe(deviceUnknown) + ", " + describe(desc) + ", " + (swapChain ? "out" : "null")); });
    if (!swapChain || !desc)
        return call.done(DXGI_ERROR_INVALID_CALL);
    *swapChain = nullptr;
    Device* device = lookup<Device>(deviceUnknown, "CreateSwapChain");
    const HRESULT refused = device ? device->refusal(call) : call.failed() ? call.injected() : S_OK;
    if (FAILED(refused))
        return call.done(refused);
    if (!device || !isLiveWindow(desc->OutputWindow))
        return call.done(DXGI_ERROR_INVALID_CALL);

    const bool flipModel =
        desc->SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD || desc->SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    if (flipModel && (desc->BufferCount < 2 || desc->BufferCount > 16 || desc->SampleDesc.Count != 1 ||
                      !isFlipModelFormat(desc->BufferDesc.Format)))
        return call.done(DXGI_ERROR_INVALID_CALL);
    if (!flipModel && desc->BufferCount < 1)
        return call.done(DXGI_ERROR_INVALID_CALL);
    // Before DXGI 1.5 the flag is unknown.
    if ((desc->Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) &&
        (!flipModel || state().tearingSystem == TearingSystem::NoFactory5))
        return call.done(DXGI_ERROR_INVALID_CALL);
    // One swap chain per window.
    if (state().windowOwners.count(desc->OutputWindow))
        return call.done(E_ACCESSDENIED);

    DXGI_SWAP_CHAIN_DESC actual = *desc;
    const std::pair<UINT, UINT> client = windowClientSize(desc->OutputWindow);
    if (actual.BufferDesc.Width == 0)
        actual.BufferDesc.Width = client.first;
    if (actual.BufferDesc.Height == 0)
        actual.BufferDesc.Height = client.second;
    // Its buffers are textures, which no side may make larger than this.
    if (actual.BufferDesc.Width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        actual.BufferDesc.Height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return call.done(E_INVALIDARG);
    SwapChain* created = new SwapChain(device, this, actual);
    *swapChain = created;
    return call.succeed();
}

Adapter::Adapter(Factory* factory, UINT index) : Object(Type::Adapter, "Adapter"), factory(factory), index(index)
{
    registerInterface(static_cast<IDXGIAdapter1*>(this));
    factory->hold();
}

void* Adapter::interfaceFor(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IDXGIObject || iid == IID_IDXGIAdapter || iid == IID_IDXGIAdapter1
               ? static_cast<IDXGIAdapter1*>(this)
               : nullptr;
}

void Adapter::detach()
{
    factory->unhold();
}

HRESULT Adapter::GetParent(REFIID iid, void** parent)
{
    CallScope call("IDXGIAdapter::GetParent", this, [&] { return std::string(describe(iid) + ", " + (parent ? "out" : "null")); });
    if (!parent)
        return call.done(E_INVALIDARG);
    *parent = nullptr;
    if (call.failed())
        return call.done(call.injected());
    void* iface = factory->interfaceFor(iid);
    if (!iface)
        return call.done(E_NOINTERFACE);
    ++factory->refs;
    *parent = iface;
    return call.succeed();
}

// --- swap chain ---------------------------------------------------------------------

// A half-float swap chain starts out as linear scRGB, every other one as
// sRGB gamma on BT.709.
SwapChain::SwapChain(Device* device, Factory* factory, const DXGI_SWAP_CHAIN_DESC& desc)
    : Object(Type::SwapChain, "SwapChain"), device(device), factory(factory), desc(desc),
      colorSpace(desc.BufferDesc.Format == DXGI_FORMAT_R16G16B16A16_FLOAT ? DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709
                                                                         : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709)
{
    registerInterface(static_cast<IDXGISwapChain3*>(this));
    device->hold();
    factory->hold();
    state().windowOwners[desc.OutputWindow] = this;
    createBuffers();
}

void* SwapChain::interfaceFor(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IDXGIObject || iid == IID_IDXGIDeviceSubObject ||
                   iid == IID_IDXGISwapChain || iid == IID_IDXGISwapChain3
               ? static_cast<IDXGISwapChain3*>(this)
               : nullptr;
}

void SwapChain::detach()
{
    if (fullscreen)
        state().misuses.push_back("release of " + label() + " in full-screen mode");
    state().windowOwners.erase(desc.OutputWindow);
    dropBuffers();
    factory->unhold();
    device->unhold();
}

bool SwapChain::flipModel() const
{
    return desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD || desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
}

namespace {

bool deviceReferenced(const Device* device)
{
    return device && (device->refs > 0 || (device->context && device->context->refs > 0));
}

} // namespace

// Direct3D 11 destroys released objects lazily. A flip-model swap chain whose
// last reference is gone keeps its window until the immediate context is
// flushed with none of its buffers bound, or until its device goes.
bool SwapChain::deferDestruction()
{
    if (destructionAllowed || !flipModel() || !deviceReferenced(device))
        return false;
    if (!pendingDestruction) {
        pendingDestruction = true;
        state().pendingSwapChains.push_back(this);
    }
    return true;
}

bool SwapChain::bufferBoundOn(const Context* context) const
{
    auto isBuffer = [&](const Object* view) {
        if (!view)
            return false;
        const Texture* resource = view->type == Type::RenderTargetView
                                      ? static_cast<const RenderTargetView*>(view)->resource
                                      : static_cast<const ShaderResourceView*>(view)->resource;
        return std::find(buffers.begin(), buffers.end(), resource) != buffers.end();
    };
    for (const Object* view : context->renderTargets) {
        if (isBuffer(view))
            return true;
    }
    for (const Object* view : context->shaderResources) {
        if (isBuffer(view))
            return true;
    }
    return false;
}

void destroyPendingSwapChains(const Object* flushed)
{
    std::vector<Object*> pending;
    pending.swap(state().pendingSwapChains);
    for (Object* object : pending) {
        SwapChain* swapChain = static_cast<SwapChain*>(object);
        Context* context = swapChain->device ? swapChain->device->context : nullptr;
        const bool flushedFree = flushed && context == flushed && !swapChain->bufferBoundOn(context);
        if (flushedFree || !deviceReferenced(swapChain->device)) {
            swapChain->pendingDestruction = false;
            swapChain->destructionAllowed = true;
            swapChain->freeIfUnused();
        } else {
            state().pendingSwapChains.push_back(swapChain);
        }
    }
}

// After a successful flip-model present, buffer 0 is no longer bound as a
// render target.
void SwapChain::unbindBufferZero()
{
    Context* context = device ? device->context : nullptr;
    if (!context || buffers.empty())
        return;
    for (Object*& slot : context->renderTargets) {
        if (slot && static_cast<RenderTargetView*>(slot)->resource == buffers[0])
            context->bind(slot, nullptr);
    }
}

namespace {

// The colour spaces a buffer format can carry at all: scRGB in half floats,
// sRGB gamma in the UNORM formats, HDR10 in the 10-bit one.
bool formatCarries(UINT format, DXGI_COLOR_SPACE_TYPE space)
{
    switch (space) {
    case DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709:
        return format == DXGI_FORMAT_R16G16B16A16_FLOAT;
    case DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709:
        return format != DXGI_FORMAT_R16G16B16A16_FLOAT;
    case DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020:
        return format == DXGI_FORMAT_R10G10B10A2_UNORM;
    default:
        return false;
    }
}

} // namespace

// As DXGI reports it: the colour space in effect is supported, whatever the
// display does; any other follows the buffer format and the display the
// window is on now, HDR10 only while that display is in HDR. An override
// stands for the whole answer.
UINT SwapChain::colorSpaceSupport(DXGI_COLOR_SPACE_TYPE space) const
{
    auto overridden = state().colorSpaceSupport.find(space);
    if (overridden != state().colorSpaceSupport.end())
        return overridden->second;
    const UINT format = desc.BufferDesc.Format;
    bool present = space == colorSpace || formatCarries(format, space);
    if (space != colorSpace && space == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020)
        present = present && hdrOnNow(windowMonitor(desc.OutputWindow));
    return present ? DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT : 0u;
}

void SwapChain::createBuffers()
{
    D3D11_TEXTURE2D_DESC buffer = {};
    buffer.Width = desc.BufferDesc.Width;
    buffer.Height = desc.BufferDesc.Height;
    buffer.MipLevels = 1;
    buffer.ArraySize = 1;
    buffer.Format = desc.BufferDesc.Format;
    buffer.SampleDesc.Count = 1;
    buffer.Usage = D3D11_USAGE_DEFAULT;
    buffer.BindFlags = D3D11_BIND_RENDER_TARGET | (desc.BufferUsage & DXGI_USAGE_SHADER_INPUT ? UINT(D3D11_BIND_SHADER_RESOURCE) : 0u);
    for (UINT i = 0; i < desc.BufferCount; ++i) {
        Texture* texture = new Texture("BackBuffer", buffer);
        texture->refs = 0;
        texture->hold();
        buffers.push_back(texture);
    }
}

void SwapChain::dropBuffers()
{
    std::vector<Texture*> old;
    old.swap(buffers);
    for (Texture* texture : old)
        texture->unhold();
}

// A buffer is in use while the caller holds a reference to it or while any
// view of it exists; a view that is still bound on the immediate context
// exists even after its last public reference is gone.
bool SwapChain::buffersInUse() const
{
    for (const Texture* texture : buffers) {
        if (texture->refs > 0 || texture->holds > 1)
            return true;
    }
    return false;
}

HRESULT SwapChain::GetParent(REFIID iid, void** parent)
{
    CallScope call("IDXGISwapChain::GetParent", this, [&] { return std::string(describe(iid)); });
    if (parent)
        *parent = nullptr;
    return call.done(E_NOINTERFACE);
}

HRESULT SwapChain::Present(UINT syncInterval, UINT flags)
{
    CallScope call("IDXGISwapChain::Present", this, [&] { return std::string(format("%u, 0x%X", syncInterval, flags)); });
    const HRESULT refused = device->refusal(call, true);
    if (FAILED(refused))
        return call.done(refused);
    if (syncInterval > 4)
        return call.done(DXGI_ERROR_INVALID_CALL);
    submitForPresent(device, this);
    // A system that does not report tearing support refuses tearing
    // presents, though it took the swap chain's flag.
    if ((flags & DXGI_PRESENT_ALLOW_TEARING) &&
        (!(desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) || syncInterval != 0 || fullscreen ||
         state().tearingSystem != TearingSystem::Supported))
        return call.done(DXGI_ERROR_INVALID_CALL);
    ++presents;
    if (flipModel())
        unbindBufferZero();
    return call.succeed();
}

HRESULT SwapChain::GetBuffer(UINT index, REFIID iid, void** surface)
{
    CallScope call("IDXGISwapChain::GetBuffer", this, [&] { return std::string(format("%u, ", index) + describe(iid) + ", " + (surface ? "out" : "null")); });
    if (!surface)
        return call.done(DXGI_ERROR_INVALID_CALL);
    *surface = nullptr;
    if (call.failed())
        return call.done(call.injected());
    // With the discard flip model only buffer 0 can be reached.
    const UINT reachable = desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD ? 1 : desc.BufferCount;
    if (index >= reachable)
        return call.done(DXGI_ERROR_INVALID_CALL);
    void* iface = buffers[index]->interfaceFor(iid);
    if (!iface)
        return call.done(E_NOINTERFACE);
    ++buffers[index]->refs;
    *surface = iface;
    return call.succeed();
}

HRESULT SwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags)
{
    CallScope call("IDXGISwapChain::ResizeBuffers", this, [&] { return std::string(sim::format("%u, %u, %u, %u, 0x%X", bufferCount, width, height, static_cast<UINT>(format), flags)); });
    const HRESULT refused = device->refusal(call, true);
    if (FAILED(refused))
        return call.done(refused);
    if (buffersInUse())
        return call.done(DXGI_ERROR_INVALID_CALL);
    // The tearing flag can be neither added nor removed after creation.
    if ((flags ^ desc.Flags) & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING)
        return call.done(DXGI_ERROR_INVALID_CALL);
    if (bufferCount != 0 && (bufferCount < 2 || bufferCount > 16))
        return call.done(DXGI_ERROR_INVALID_CALL);
    if (format != DXGI_FORMAT_UNKNOWN && !isFlipModelFormat(format))
        return call.done(DXGI_ERROR_INVALID_CALL);
    const std::pair<UINT, UINT> client = windowClientSize(desc.OutputWindow);
    const UINT newWidth = width ? width : client.first;
    const UINT newHeight = height ? height : client.second;
    if (newWidth > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || newHeight > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return call.done(E_INVALIDARG);

    dropBuffers();
    if (bufferCount)
        desc.BufferCount = bufferCount;
    if (format != DXGI_FORMAT_UNKNOWN)
        desc.BufferDesc.Format = format;
    desc.BufferDesc.Width = newWidth;
    desc.BufferDesc.Height = newHeight;
    desc.Flags = flags;
    createBuffers();
    return call.succeed();
}

HRESULT SwapChain::CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE space, UINT* support)
{
    CallScope call("IDXGISwapChain3::CheckColorSpaceSupport", this, [&] { return std::string(sim::format("%d, %s", static_cast<int>(space), support ? "out" : "null")); });
    if (!support)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    *support = colorSpaceSupport(space);
    return call.succeed();
}

HRESULT SwapChain::SetColorSpace1(DXGI_COLOR_SPACE_TYPE space)
{
    CallScope call("IDXGISwapChain3::SetColorSpace1", this, [&] { return std::string(sim::format("%d", static_cast<int>(space))); });
    if (call.failed())
        return call.done(call.injected());
    // A colour space the display cannot show is still set, and shown
    // clipped; one the format cannot carry is refused.
    if (!formatCarries(desc.BufferDesc.Format, space))
        return call.done(DXGI_ERROR_UNSUPPORTED);
    colorSpace = space;
    return call.succeed();
}

// --- the window system ---------------------------------------------------------------

void pressAltEnter(HWND window)
{
    auto owner = state().windowOwners.find(window);
    if (owner == state().windowOwners.end())
        return;
    SwapChain* swapChain = static_cast<SwapChain*>(owner->second);
    auto told = swapChain->factory->associations.find(window);
    const UINT flags = told == swapChain->factory->associations.end() ? 0u : told->second;
    if (swapChain->refs == 0 || (flags & (DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES)))
        return;
    swapChain->fullscreen = !swapChain->fullscreen;
}

bool isFullscreen(const void* swapChain)
{
    Object* found = find(swapChain);
    return found && found->type == Type::SwapChain && static_cast<SwapChain*>(found)->fullscreen;
}

bool windowHasSwapChain(HWND window)
{
    return state().windowOwners.count(window) != 0;
}

} // namespace sim

#include "sim_objects.h"

#include <string.h>

namespace sim {

namespace {

// Formats the simulated device can render to and share.
bool isRenderableFormat(UINT format)
{
    return isFlipModelFormat(format) || format == DXGI_FORMAT_R32G32B32A32_FLOAT ||
           format == DXGI_FORMAT_R16G16B16A16_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
           format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
}

std::string describeList(UINT count, const void* const* items)
{
    if (!items)
        return "null";
    std::string text = "[";
    for (UINT i = 0; i < count; ++i)
        text += (i ? ", " : "") + describe(items[i]);
    return text + "]";
}

// Compiled code, as the simulated compiler writes it: "SIMDXBC:<target>:<entry>".
bool bytecodeIsFor(const void* bytecode, SIZE_T length, const char* stage, D3D_FEATURE_LEVEL level)
{
    static const char magic[] = "SIMDXBC:";
    const size_t magicLength = sizeof magic - 1;
    if (!bytecode || length < magicLength + 6)
        return false;
    const std::string code(static_cast<const char*>(bytecode), length);
    if (code.compare(0, magicLength, magic) != 0 || code.compare(magicLength, 3, stage) != 0)
        return false;
    const bool shaderModel5 = code.compare(magicLength + 3, 3, "5_0") == 0;
    return !shaderModel5 || level >= D3D_FEATURE_LEVEL_11_0;
}

} // namespace

// --- device ------------------------------------------------------------------

Device::Device(Adapter* adapter, D3D_FEATURE_LEVEL featureLevel)
    : Object(Type::Device, "Device"), adapter(adapter), featureLevel(featureLevel)
{
    registerInterface(static_cast<ID3D11Device*>(this));
    registerInterface(static_cast<IDXGIDevice*>(this));
    adapter->hold();
}

void* Device::interfaceFor(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_ID3D11Device || iid == IID_ID3D11Device1 || iid == IID_ID3D11Device2 ||
        iid == IID_ID3D11Device3 || iid == IID_ID3D11Device4)
        return static_cast<ID3D11Device*>(this);
    if (iid == IID_ID3D11Device5 && state().fenceSystem != FenceSystem::NoDevice5)
        return static_cast<ID3D11Device5*>(this);
    if (iid == IID_IDXGIDevice || iid == IID_IDXGIDevice1 || iid == IID_IDXGIObject)
        return static_cast<IDXGIDevice1*>(this);
    return nullptr;
}

void Device::detach()
{
    if (context) {
        Context* owned = context;
        context = nullptr;
        owned->device = nullptr;
        owned->unhold();
    }
    adapter->unhold();
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture2D** texture)
{
    CallScope call("ID3D11Device::CreateTexture2D", this, [&] { return std::string(describe(desc) + ", " + (initialData ? "data" : "null") + ", " + (texture ? "out" : "null")); });
    if (texture)
        *texture = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    if (!desc || desc->Width == 0 || desc->Height == 0 || desc->Width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        desc->Height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || desc->MipLevels > 1 || desc->ArraySize == 0 ||
        desc->SampleDesc.Count != 1 || !isRenderableFormat(desc->Format))
        return call.done(E_INVALIDARG);
    const UINT shareFlags = D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX;
    if ((desc->MiscFlags & shareFlags) == shareFlags)
        return call.done(E_INVALIDARG);
    if (!texture)
        return call.done(S_FALSE);
    Texture* created = new Texture("Texture2D", *desc);
    if (desc->MiscFlags & shareFlags) {
        state().nextSharedHandle += 4;
        created->sharedHandle = reinterpret_cast<HANDLE>(state().nextSharedHandle);
        created->memory = std::make_shared<SharedMemory>();
        created->memory->label = created->label();
    }
    *texture = created;
    return call.succeed();
}

HRESULT Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                         ID3D11ShaderResourceView** view)
{
    CallScope call("ID3D11Device::CreateShaderResourceView", this, [&] { return std::string(describe(resource) + ", " + (desc ? "desc" : "null") + ", " + (view ? "out" : "null")); });
    if (view)
        *view = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    Texture* texture = lookup<Texture>(resource, "CreateShaderResourceView");
    // A view description is outside what the simulation models.
    if (!texture || desc || !(texture->desc.BindFlags & D3D11_BIND_SHADER_RESOURCE))
        return call.done(E_INVALIDARG);
    if (!view)
        return call.done(S_FALSE);
    *view = new ShaderResourceView("ShaderResourceView", texture);
    return call.succeed();
}

HRESULT Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                       ID3D11RenderTargetView** view)
{
    CallScope call("ID3D11Device::CreateRenderTargetView", this, [&] { return std::string(describe(resource) + ", " + (desc ? "desc" : "null") + ", " + (view ? "out" : "null")); });
    if (view)
        *view = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    Texture* texture = lookup<Texture>(resource, "CreateRenderTargetView");
    if (!texture || desc || !(texture->desc.BindFlags & D3D11_BIND_RENDER_TARGET))
        return call.done(E_INVALIDARG);
    if (!view)
        return call.done(S_FALSE);
    *view = new RenderTargetView("RenderTargetView", texture);
    return call.succeed();
}

namespace {

template <typename ShaderObject, typename Interface>
HRESULT createShader(Device* device, const char* name, const char* stage, const char* kind, const void* bytecode,
                     SIZE_T length, ID3D11ClassLinkage* linkage, Interface** shader)
{
    CallScope call(name, device, [&] {
        return format("code, %zu, %s, %s", length, linkage ? "linkage" : "null", shader ? "out" : "null");
    });
    if (shader)
        *shader = nullptr;
    const HRESULT refused = device->refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    if (!bytecodeIsFor(bytecode, length, stage, device->featureLevel))
        return call.done(E_INVALIDARG);
    if (!shader)
        return call.done(S_FALSE);
    *shader = new ShaderObject(kind);
    return call.succeed();
}

} // namespace

HRESULT Device::CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                   ID3D11VertexShader** shader)
{
    return createShader<VertexShader>(this, "ID3D11Device::CreateVertexShader", "vs_", "VertexShader", bytecode, length,
                                      linkage, shader);
}

HRESULT Device::CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                  ID3D11PixelShader** shader)
{
    return createShader<PixelShader>(this, "ID3D11Device::CreatePixelShader", "ps_", "PixelShader", bytecode, length,
                                     linkage, shader);
}

namespace {

bool isRemoval(HRESULT hr)
{
    return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_HUNG || hr == DXGI_ERROR_DEVICE_RESET ||
           hr == DXGI_ERROR_DRIVER_INTERNAL_ERROR;
}

bool validSampler(const D3D11_SAMPLER_DESC& d)
{
    auto address = [](D3D11_TEXTURE_ADDRESS_MODE mode) {
        return mode >= D3D11_TEXTURE_ADDRESS_WRAP && mode <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
    };
    return address(d.AddressU) && address(d.AddressV) && address(d.AddressW) && d.MaxAnisotropy <= 16 &&
           d.ComparisonFunc >= D3D11_COMPARISON_NEVER && d.ComparisonFunc <= D3D11_COMPARISON_ALWAYS;
}

} // namespace

HRESULT Device::refusal(const CallScope& call, bool presentation)
{
    if (removedReason != S_OK)
        return presentation && removedReason == DXGI_ERROR_DEVICE_RESET ? DXGI_ERROR_DEVICE_RESET
                                                                         : DXGI_ERROR_DEVICE_REMOVED;
    if (!call.failed())
        return S_OK;
    if (isRemoval(call.injected()))
        remove(call.injected());
    return call.injected();
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** sampler)
{
    CallScope call("ID3D11Device::CreateSamplerState", this, [&] { return describe(desc) + (sampler ? ", out" : ", null"); });
    if (sampler)
        *sampler = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    if (!desc || !validSampler(*desc))
        return call.done(E_INVALIDARG);
    if (!sampler)
        return call.done(S_FALSE);
    *sampler = new SamplerState("SamplerState", *desc);
    return call.succeed();
}

HRESULT Device::GetDeviceRemovedReason()
{
    CallScope call("ID3D11Device::GetDeviceRemovedReason", this, [&] { return std::string(); });
    if (call.failed())
        return call.done(call.injected());
    return call.done(removedReason);
}

HRESULT Device::GetParent(REFIID iid, void** parent)
{
    return adapter->QueryInterface(iid, parent);
}

HRESULT Device::GetAdapter(IDXGIAdapter** out)
{
    CallScope call("IDXGIDevice::GetAdapter", this, [&] { return std::string(out ? "out" : "null"); });
    if (!out)
        return call.done(DXGI_ERROR_INVALID_CALL);
    *out = nullptr;
    if (call.failed())
        return call.done(call.injected());
    ++adapter->refs;
    *out = adapter;
    return call.succeed();
}

// 1 to 16 frames, 0 for the default of 3, as Microsoft's page gives them; a
// removed device answers DXGI_ERROR_DEVICE_REMOVED. The page names no answer
// for more than 16, which this platform refuses as an invalid call.
HRESULT Device::SetMaximumFrameLatency(UINT maxLatency)
{
    CallScope call("IDXGIDevice1::SetMaximumFrameLatency", this, [&] { return std::to_string(maxLatency); });
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    if (maxLatency > 16)
        return call.done(DXGI_ERROR_INVALID_CALL);
    maximumFrameLatency = maxLatency == 0 ? 3 : maxLatency;
    return call.succeed();
}

HRESULT Device::GetMaximumFrameLatency(UINT* maxLatency)
{
    CallScope call("IDXGIDevice1::GetMaximumFrameLatency", this, [&] { return std::string(maxLatency ? "out" : "null"); });
    if (!maxLatency)
        return call.done(DXGI_ERROR_INVALID_CALL);
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    *maxLatency = maximumFrameLatency;
    return call.succeed();
}

// --- immediate context ---------------------------------------------------------

Context::Context(Device* device) : Object(Type::Context, "DeviceContext"), device(device)
{
    registerInterface(static_cast<ID3D11DeviceContext*>(this));
}

void* Context::interfaceFor(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_ID3D11DeviceChild || iid == IID_ID3D11DeviceContext ||
        iid == IID_ID3D11DeviceContext1 || iid == IID_ID3D11DeviceContext2 || iid == IID_ID3D11DeviceContext3)
        return static_cast<ID3D11DeviceContext*>(this);
    if (iid == IID_ID3D11DeviceContext4 && state().fenceSystem != FenceSystem::NoDevice5)
        return static_cast<ID3D11DeviceContext4*>(this);
    return nullptr;
}


void Context::bind(Object*& slot, Object* object)
{
    Object* previous = slot;
    slot = object;
    if (object)
        object->hold();
    if (previous)
        previous->unhold();
}

void Context::unbindAll()
{
    for (Object*& slot : renderTargets)
        bind(slot, nullptr);
    for (Object*& slot : shaderResources)
        bind(slot, nullptr);
    for (Object*& slot : samplers)
        bind(slot, nullptr);
    for (Object*& slot : streamOutTargets)
        bind(slot, nullptr);
    for (Object** slot : {&vertexShader, &hullShader, &domainShader, &geometryShader, &pixelShader, &rasterizerState,
                          &blendState, &depthStencilState, &predicate})
        bind(*slot, nullptr);
    sampleMask = 0xFFFFFFFFu;
    stencilRef = 0;
    predicateValue = FALSE;
}

// Only what a full-screen draw of the blit can depend on.
std::string Context::pipelineText() const
{
    auto name = [](const Object* object) { return object ? object->label() : std::string("null"); };
    std::string streamOut;
    for (const Object* target : streamOutTargets)
        streamOut += target ? (streamOut.empty() ? "" : ",") + target->label() : "";
    return "rt0=" + name(renderTargets[0]) + " vs=" + name(vertexShader) + " hs=" + name(hullShader) +
           " ds=" + name(domainShader) + " gs=" + name(geometryShader) + " so=[" + streamOut + "] ps=" +
           name(pixelShader) + " srv0=" + name(shaderResources[0]) + " sampler0=" + name(samplers[0]) +
           " rs=" + name(rasterizerState) + " blend=" + name(blendState) + format(" mask=0x%X", sampleMask) +
           " dss=" + name(depthStencilState) + format(" ref=%u", stencilRef) + " predicate=" + name(predicate) +
           format(" topology=%d viewport=", static_cast<int>(topology)) + describe(&viewport);
}

void Context::detach()
{
    discardQueue();
    unbindAll();
    if (device)
        device->context = nullptr;
}

void Context::PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views)
{
    CallScope call("ID3D11DeviceContext::PSSetShaderResources", this, [&] { return std::string(format("%u, %u, ", startSlot, numViews) +
                       describeList(numViews, reinterpret_cast<const void* const*>(views))); }, false);
    // The runtime drops a call whose slots run past the end.
    if (startSlot > D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT ||
        numViews > D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT - startSlot)
        return;
    for (UINT i = 0; i < numViews; ++i) {
        ShaderResourceView* view = views ? lookup<ShaderResourceView>(views[i], "PSSetShaderResources") : nullptr;
        if (view && boundForOutput(view->resource)) {
            state().hazards.push_back(format("PSSetShaderResources: %s is still bound for output; PS slot %u forced to null",
                                             view->resource->label().c_str(), startSlot + i));
            view = nullptr;
        }
        bind(shaderResources[startSlot + i], view);
    }
}

bool Context::boundForOutput(const Texture* resource) const
{
    for (const Object* target : renderTargets) {
        if (target && static_cast<const RenderTargetView*>(target)->resource == resource)
            return true;
    }
    return false;
}

void Context::unbindInputsOf(const Texture* resource)
{
    for (UINT slot = 0; slot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT; ++slot) {
        Object*& input = shaderResources[slot];
        if (input && static_cast<const ShaderResourceView*>(input)->resource == resource) {
            state().hazards.push_back(format("OMSetRenderTargets: %s bound for output is still bound as input; PS slot %u "
                                             "forced to null",
                                             resource->label().c_str(), slot));
            bind(input, nullptr);
        }
    }
}

void Context::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT numInstances)
{
    CallScope call("ID3D11DeviceContext::PSSetShader", this, [&] { return std::string(describe(shader) + ", " + (instances ? "instances" : "null") + format(", %u", numInstances)); }, false);
    bind(pixelShader, lookup<PixelShader>(shader, "PSSetShader"));
}

void Context::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT numInstances)
{
    CallScope call("ID3D11DeviceContext::VSSetShader", this, [&] { return std::string(describe(shader) + ", " + (instances ? "instances" : "null") + format(", %u", numInstances)); }, false);
    bind(vertexShader, lookup<VertexShader>(shader, "VSSetShader"));
}

void Context::Draw(UINT vertexCount, UINT startVertex)
{
    CallScope call("ID3D11DeviceContext::Draw", this, [&] { return std::string(format("%u, %u", vertexCount, startVertex)); }, false);
    ++draws;
    if (state().logging)
        lastDraw = pipelineText();
    recordDrawAccesses();
}

void Context::IASetInputLayout(ID3D11InputLayout* layout)
{
    CallScope call("ID3D11DeviceContext::IASetInputLayout", this, [&] { return std::string(describe(layout)); }, false);
}

void Context::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY newTopology)
{
    CallScope call("ID3D11DeviceContext::IASetPrimitiveTopology", this, [&] { return std::string(format("%d", static_cast<int>(newTopology))); }, false);
    topology = newTopology;
}

void Context::OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* views,
                                 ID3D11DepthStencilView* depthStencil)
{
    CallScope call("ID3D11DeviceContext::OMSetRenderTargets", this, [&] { return std::string(format("%u, ", numViews) + describeList(numViews, reinterpret_cast<const void* const*>(views)) +
                       ", " + describe(depthStencil)); }, false);
    if (numViews > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT)
        return;
    // Every slot is replaced: the ones past numViews are unbound.
    for (UINT i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        RenderTargetView* view = i < numViews && views ? lookup<RenderTargetView>(views[i], "OMSetRenderTargets") : nullptr;
        if (view)
            unbindInputsOf(view->resource);
        bind(renderTargets[i], view);
    }
}

void Context::RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports)
{
    CallScope call("ID3D11DeviceContext::RSSetViewports", this, [&] { return std::string(format("%u, ", numViewports) + (numViewports && viewports ? describe(viewports) : "null")); }, false);
    if (numViewports && viewports)
        viewport = viewports[0];
}

void Context::PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* list)
{
    CallScope call("ID3D11DeviceContext::PSSetSamplers", this, [&] { return std::string(format("%u, %u, ", startSlot, numSamplers) +
                       describeList(numSamplers, reinterpret_cast<const void* const*>(list))); }, false);
    if (startSlot > D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT || numSamplers > D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT - startSlot)
        return;
    for (UINT i = 0; i < numSamplers; ++i)
        bind(samplers[startSlot + i], list ? lookup<SamplerState>(list[i], "PSSetSamplers") : nullptr);
}

namespace {

std::string shaderArgs(const void* shader, const void* instances, UINT numInstances)
{
    return describe(shader) + ", " + (instances ? "instances" : "null") + format(", %u", numInstances);
}

} // namespace

void Context::HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT numInstances)
{
    CallScope call("ID3D11DeviceContext::HSSetShader", this, [&] { return shaderArgs(shader, instances, numInstances); }, false);
    bind(hullShader, lookup<HullShader>(shader, "HSSetShader"));
}

void Context::DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT numInstances)
{
    CallScope call("ID3D11DeviceContext::DSSetShader", this, [&] { return shaderArgs(shader, instances, numInstances); }, false);
    bind(domainShader, lookup<DomainShader>(shader, "DSSetShader"));
}

void Context::GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT numInstances)
{
    CallScope call("ID3D11DeviceContext::GSSetShader", this, [&] { return shaderArgs(shader, instances, numInstances); }, false);
    bind(geometryShader, lookup<GeometryShader>(shader, "GSSetShader"));
}

// Every slot is replaced: the ones past numBuffers are unbound.
void Context::SOSetTargets(UINT numBuffers, ID3D11Buffer* const* targets, const UINT* offsets)
{
    CallScope call("ID3D11DeviceContext::SOSetTargets", this, [&] { return format("%u, ", numBuffers) +
                       describeList(numBuffers, reinterpret_cast<const void* const*>(targets)) + ", " + (offsets ? "offsets" : "null"); }, false);
    if (numBuffers > D3D11_SO_BUFFER_SLOT_COUNT)
        return;
    for (UINT i = 0; i < D3D11_SO_BUFFER_SLOT_COUNT; ++i)
        bind(streamOutTargets[i], i < numBuffers && targets ? lookup<StreamOutBuffer>(targets[i], "SOSetTargets") : nullptr);
}

void Context::RSSetState(ID3D11RasterizerState* newState)
{
    CallScope call("ID3D11DeviceContext::RSSetState", this, [&] { return describe(newState); }, false);
    bind(rasterizerState, lookup<RasterizerState>(newState, "RSSetState"));
}

void Context::OMSetBlendState(ID3D11BlendState* newState, const FLOAT blendFactor[4], UINT mask)
{
    CallScope call("ID3D11DeviceContext::OMSetBlendState", this, [&] {
        return describe(newState) + (blendFactor ? format(", {%g, %g, %g, %g}", blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]) : std::string(", null")) + format(", 0x%X", mask);
    }, false);
    bind(blendState, lookup<BlendState>(newState, "OMSetBlendState"));
    sampleMask = mask;
}

void Context::OMSetDepthStencilState(ID3D11DepthStencilState* newState, UINT reference)
{
    CallScope call("ID3D11DeviceContext::OMSetDepthStencilState", this, [&] { return describe(newState) + format(", %u", reference); }, false);
    bind(depthStencilState, lookup<DepthStencilState>(newState, "OMSetDepthStencilState"));
    stencilRef = reference;
}

void Context::SetPredication(ID3D11Predicate* newPredicate, BOOL value)
{
    CallScope call("ID3D11DeviceContext::SetPredication", this, [&] { return describe(newPredicate) + format(", %d", value); }, false);
    bind(predicate, lookup<Predicate>(newPredicate, "SetPredication"));
    predicateValue = value;
}

void Context::ClearState()
{
    CallScope call("ID3D11DeviceContext::ClearState", this, [&] { return std::string(); }, false);
    unbindAll();
    viewport = D3D11_VIEWPORT{};
    topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
}

void Context::Flush()
{
    CallScope call("ID3D11DeviceContext::Flush", this, [&] { return std::string(); }, false);
    submit();
    if (!state().pendingSwapChains.empty())
        destroyPendingSwapChains(this);
}

// --- sampler states ----------------------------------------------------------------

SamplerState::SamplerState(const char* kind, const D3D11_SAMPLER_DESC& desc) : Object(Type::SamplerState, kind), desc(desc)
{
    registerInterface(static_cast<ID3D11SamplerState*>(this));
}

void* SamplerState::interfaceFor(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_ID3D11DeviceChild || iid == IID_ID3D11SamplerState
               ? static_cast<ID3D11SamplerState*>(this)
               : nullptr;
}

// --- textures -------------------------------------------------------------------

Texture::Texture(const char* kind, const D3D11_TEXTURE2D_DESC& desc) : Object(Type::Texture, kind), desc(desc)
{
    registerInterface(static_cast<ID3D11Texture2D*>(this));
    registerInterface(static_cast<IDXGIResource*>(this));
}

void* Texture::interfaceFor(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_ID3D11DeviceChild || iid == IID_ID3D11Resource || iid == IID_ID3D11Texture2D)
        return static_cast<ID3D11Texture2D*>(this);
    if (iid == IID_IDXGIResource || iid == IID_IDXGIDeviceSubObject || iid == IID_IDXGIObject)
        return static_cast<IDXGIResource*>(this);
    return nullptr;
}

void Texture::GetDesc(D3D11_TEXTURE2D_DESC* out)
{
    CallScope call("ID3D11Texture2D::GetDesc", this, [&] { return std::string(out ? "out" : "null"); }, false);
    if (out)
        *out = desc;
}

HRESULT Texture::GetParent(REFIID iid, void** parent)
{
    CallScope call("IDXGIResource::GetParent", this, [&] { return std::string(describe(iid)); });
    if (parent)
        *parent = nullptr;
    return call.done(E_NOINTERFACE);
}

HRESULT Texture::GetSharedHandle(HANDLE* handle)
{
    CallScope call("IDXGIResource::GetSharedHandle", this, [&] { return std::string(handle ? "out" : "null"); });
    if (!handle)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    if (!sharedHandle)
        return call.done(E_INVALIDARG);
    *handle = sharedHandle;
    return call.succeed();
}

namespace {

std::string guidKey(REFGUID name)
{
    return std::string(reinterpret_cast<const char*>(&name), sizeof(GUID));
}

std::string guidText(REFGUID name)
{
    return format("{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", name.Data1, name.Data2, name.Data3,
                  name.Data4[0], name.Data4[1], name.Data4[2], name.Data4[3], name.Data4[4], name.Data4[5],
                  name.Data4[6], name.Data4[7]);
}

} // namespace

// A copy of the data is kept; null data of size 0 deletes what the GUID had.
HRESULT Texture::SetPrivateData(REFGUID name, UINT dataSize, const void* data)
{
    CallScope call("ID3D11DeviceChild::SetPrivateData", this,
                   [&] { return guidText(name) + format(", %u, %s", dataSize, data ? "data" : "null"); });
    if (call.failed())
        return call.done(call.injected());
    if (!data) {
        if (dataSize)
            return call.done(E_INVALIDARG);
        privateData.erase(guidKey(name));
        return call.succeed();
    }
    privateData[guidKey(name)] = std::string(static_cast<const char*>(data), dataSize);
    return call.succeed();
}

// Without data only the size is given; a buffer too small for it gets
// nothing but the size needed.
HRESULT Texture::GetPrivateData(REFGUID name, UINT* dataSize, void* data)
{
    CallScope call("ID3D11DeviceChild::GetPrivateData", this, [&] {
        return guidText(name) + format(", %s, %s", dataSize ? format("%u", *dataSize).c_str() : "null",
                                       data ? "data" : "null");
    });
    if (!dataSize)
        return call.done(E_INVALIDARG);
    if (call.failed())
        return call.done(call.injected());
    auto stored = privateData.find(guidKey(name));
    if (stored == privateData.end()) {
        *dataSize = 0;
        return call.done(DXGI_ERROR_NOT_FOUND);
    }
    const UINT size = static_cast<UINT>(stored->second.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return call.done(DXGI_ERROR_MORE_DATA);
    }
    if (data)
        memcpy(data, stored->second.data(), size);
    *dataSize = size;
    return call.succeed();
}

} // namespace sim

// --- entry point ------------------------------------------------------------------

using namespace sim;

HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                 const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                 ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                 ID3D11DeviceContext** immediateContext)
{
    CallScope call("D3D11CreateDevice", nullptr, [&] { return std::string(format("%s, %d, %s, 0x%X, %s, %u, %u, %s, %s, %s", describe(adapter).c_str(),
                          static_cast<int>(driverType), software ? "module" : "null", flags,
                          featureLevels ? "levels" : "null", featureLevelCount, sdkVersion, device ? "out" : "null",
                          featureLevel ? "out" : "null", immediateContext ? "out" : "null")); });
    if (device)
        *device = nullptr;
    if (immediateContext)
        *immediateContext = nullptr;
    if (call.failed())
        return call.done(call.injected());
    if (sdkVersion != D3D11_SDK_VERSION || (adapter && driverType != D3D_DRIVER_TYPE_UNKNOWN) ||
        (!adapter && driverType == D3D_DRIVER_TYPE_UNKNOWN) ||
        (software && driverType != D3D_DRIVER_TYPE_SOFTWARE) || (featureLevels && featureLevelCount == 0))
        return call.done(E_INVALIDARG);

    // Without a list of its own the caller gets the runtime's default list,
    // which stops at 11_0.
    D3D_FEATURE_LEVEL reached = state().featureLevel < D3D_FEATURE_LEVEL_11_0 ? state().featureLevel
                                                                              : D3D_FEATURE_LEVEL_11_0;
    if (featureLevels) {
        UINT i = 0;
        while (i < featureLevelCount && featureLevels[i] > state().featureLevel)
            ++i;
        if (i == featureLevelCount)
            return call.done(E_INVALIDARG);
        reached = featureLevels[i];
    }
    if (featureLevel)
        *featureLevel = reached;
    if (!device && !immediateContext)
        return call.done(S_FALSE);

    Factory* factory = new Factory;
    Adapter* ownAdapter = new Adapter(factory);
    factory->refs = 0;
    Device* created = new Device(ownAdapter, reached);
    ownAdapter->refs = 0;
    Context* context = new Context(created);
    created->context = context;
    context->hold();
    if (immediateContext)
        *immediateContext = context;
    else
        context->refs = 0;
    if (device) {
        *device = created;
        if (state().keepDevicesAlive) {
            ++created->refs;
            state().keptDevices.push_back(created);
        }
    } else {
        created->refs = 0;
        created->freeIfUnused();
    }
    return call.succeed();
}

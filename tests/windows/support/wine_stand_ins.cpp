#include "wine_stand_ins.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "host_window.h"
#include "vtable_slots.h"

namespace wine_stand_ins {

namespace {

using CreateSwapChainMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory*, IUnknown*, DXGI_SWAP_CHAIN_DESC*,
                                                           IDXGISwapChain**);
using PresentMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT);
using ResizeBuffersMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT, UINT, DXGI_FORMAT, UINT);
using CreateRenderTargetViewMethod = HRESULT(STDMETHODCALLTYPE*)(ID3D11Device*, ID3D11Resource*,
                                                                  const D3D11_RENDER_TARGET_VIEW_DESC*,
                                                                  ID3D11RenderTargetView**);
using ReleaseMethod = ULONG(STDMETHODCALLTYPE*)(ID3D11RenderTargetView*);

CreateSwapChainMethod wineCreateSwapChain = nullptr;
PresentMethod winePresent = nullptr;
ResizeBuffersMethod wineResizeBuffers = nullptr;
CreateRenderTargetViewMethod wineCreateRenderTargetView = nullptr;
ReleaseMethod wineReleaseView = nullptr;
PresentRules presentRules = {};
bool refuseUnflippableFormats = false;

using SetPredicationMethod = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Predicate*, BOOL);
using DrawMethod = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, UINT, UINT);
using ClearRenderTargetViewMethod = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11RenderTargetView*,
                                                              const FLOAT[4]);
using ClearStateMethod = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*);
SetPredicationMethod platformSetPredication = nullptr;
DrawMethod platformDraw = nullptr;
ClearRenderTargetViewMethod platformClearRenderTargetView = nullptr;
ClearStateMethod platformClearState = nullptr;
bool predicationRuleInstalled = false;
std::mutex predicationLock;
// The contexts whose predication in force skips their draws and clears.
std::set<ID3D11DeviceContext*> predicatedOff;

std::mutex handleLock;
std::map<HANDLE, IDXGIResource*> handedOut;
uintptr_t nextHandle = 0x4000;

// Wine's GetDesc reports no flags, so whether a swap chain tears is noted
// when it is made, with the reference count of each buffer while the swap
// chain alone holds it. A new swap chain at a reused address overwrites the
// note.
const UINT kMostBuffers = 16;
struct ChainNote {
    bool tearing;
    UINT buffers; // how many GetBuffer hands out
    ULONG ownReferences[kMostBuffers];
};
std::mutex noteLock;
std::map<IUnknown*, ChainNote> notes;

// Every render target view made since the rule was installed that still has
// a reference.
std::mutex viewLock;
std::vector<ID3D11RenderTargetView*> liveViews;

template <typename Interface>
void release(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HRESULT STDMETHODCALLTYPE standInGetSharedHandle(IDXGIResource* self, HANDLE* handle)
{
    if (!handle)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(handleLock);
    nextHandle += 4; // kernel handles are multiples of four
    *handle = reinterpret_cast<HANDLE>(nextHandle);
    handedOut[*handle] = self;
    return S_OK;
}

bool flipModelFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_B8G8R8A8_UNORM ||
           format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R10G10B10A2_UNORM;
}

bool flipEffect(DXGI_SWAP_EFFECT effect)
{
    return effect == DXGI_SWAP_EFFECT_FLIP_DISCARD || effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
}

// The references buffer `index` has beside the one GetBuffer gives.
bool bufferReferences(IDXGISwapChain* swapChain, UINT index, ULONG* references)
{
    IUnknown* buffer = nullptr;
    if (FAILED(swapChain->GetBuffer(index, IID_IUnknown, reinterpret_cast<void**>(&buffer))) || !buffer)
        return false;
    *references = buffer->AddRef() - 2;
    buffer->Release();
    buffer->Release();
    return true;
}

void noteSwapChain(IDXGISwapChain* swapChain, bool tearing)
{
    ChainNote note = {};
    note.tearing = tearing;
    DXGI_SWAP_CHAIN_DESC desc = {};
    swapChain->GetDesc(&desc);
    const UINT count = desc.BufferCount < kMostBuffers ? desc.BufferCount : kMostBuffers;
    while (note.buffers < count && bufferReferences(swapChain, note.buffers, &note.ownReferences[note.buffers]))
        ++note.buffers;
    std::lock_guard<std::mutex> guard(noteLock);
    notes[identityOf(swapChain)] = note;
}

HRESULT STDMETHODCALLTYPE createSwapChainNoted(IDXGIFactory* self, IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                               IDXGISwapChain** swapChain)
{
    if (refuseUnflippableFormats && desc && flipEffect(desc->SwapEffect) &&
        !flipModelFormat(desc->BufferDesc.Format)) {
        if (swapChain)
            *swapChain = nullptr;
        return DXGI_ERROR_INVALID_CALL;
    }
    const HRESULT hr = wineCreateSwapChain(self, device, desc, swapChain);
    if (SUCCEEDED(hr) && desc && swapChain && *swapChain)
        noteSwapChain(*swapChain, (desc->Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0);
    return hr;
}

// 1 or 0 for a swap chain made since the note was installed, -1 for others.
int tearingOf(IDXGISwapChain* swapChain)
{
    IUnknown* identity = identityOf(swapChain);
    std::lock_guard<std::mutex> guard(noteLock);
    auto found = notes.find(identity);
    return found == notes.end() ? -1 : (found->second.tearing ? 1 : 0);
}

bool sameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return false;
    IUnknown* identityA = nullptr;
    IUnknown* identityB = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityA));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityB));
    const bool same = identityA && identityA == identityB;
    release(identityA);
    release(identityB);
    return same;
}

// The render target slots of the immediate context that hold a view of the
// swap chain's buffer `index`, as a bit each; the context with a reference.
unsigned bufferSlots(IDXGISwapChain* swapChain, UINT index, ID3D11DeviceContext** context)
{
    *context = nullptr;
    ID3D11Device* device = nullptr;
    if (FAILED(swapChain->GetDevice(IID_ID3D11Device, reinterpret_cast<void**>(&device))) || !device)
        return 0;
    device->GetImmediateContext(context);
    release(device);
    if (!*context)
        return 0;

    ID3D11RenderTargetView* bound[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    (*context)->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, bound, nullptr);
    ID3D11Resource* buffer = nullptr;
    swapChain->GetBuffer(index, IID_ID3D11Resource, reinterpret_cast<void**>(&buffer));
    unsigned slots = 0;
    for (unsigned slot = 0; slot < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        if (bound[slot] && buffer) {
            ID3D11Resource* viewed = nullptr;
            bound[slot]->GetResource(&viewed);
            if (sameObject(viewed, buffer))
                slots |= 1u << slot;
            release(viewed);
        }
        release(bound[slot]);
    }
    release(buffer);
    return slots;
}

void unbindSlots(ID3D11DeviceContext* context, unsigned slots)
{
    ID3D11RenderTargetView* bound[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* depth = nullptr;
    context->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, bound, &depth);
    for (unsigned slot = 0; slot < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        if (slots & (1u << slot))
            release(bound[slot]);
    }
    context->OMSetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, bound, depth);
    for (ID3D11RenderTargetView*& view : bound)
        release(view);
    release(depth);
}

HRESULT STDMETHODCALLTYPE createRenderTargetViewNoted(ID3D11Device* self, ID3D11Resource* resource,
                                                      const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                      ID3D11RenderTargetView** view)
{
    const HRESULT hr = wineCreateRenderTargetView(self, resource, desc, view);
    if (SUCCEEDED(hr) && view && *view) {
        std::lock_guard<std::mutex> guard(viewLock);
        liveViews.push_back(*view);
    }
    return hr;
}

ULONG STDMETHODCALLTYPE releaseViewNoted(ID3D11RenderTargetView* self)
{
    const ULONG remaining = wineReleaseView(self);
    if (remaining == 0) {
        std::lock_guard<std::mutex> guard(viewLock);
        liveViews.erase(std::remove(liveViews.begin(), liveViews.end(), self), liveViews.end());
    }
    return remaining;
}

bool viewLivesOn(IUnknown* buffer)
{
    std::lock_guard<std::mutex> guard(viewLock);
    for (ID3D11RenderTargetView* view : liveViews) {
        ID3D11Resource* viewed = nullptr;
        view->GetResource(&viewed);
        const bool same = viewed && identityOf(viewed) == buffer;
        release(viewed);
        if (same)
            return true;
    }
    return false;
}

// Windows refuses to resize while anything but the swap chain still refers
// to one of its buffers: a texture held, a view that lives (views hold their
// resource), a view bound on the immediate context. DXVK's views hold their
// resource where its reference count does not show it, so views are
// followed from their creation.
bool buffersInUse(IDXGISwapChain* swapChain)
{
    ChainNote note = {};
    bool noted = false;
    {
        std::lock_guard<std::mutex> guard(noteLock);
        auto found = notes.find(identityOf(swapChain));
        if (found != notes.end()) {
            note = found->second;
            noted = true;
        }
    }
    const UINT buffers = noted ? note.buffers : 1;
    for (UINT index = 0; index < buffers; ++index) {
        ULONG references = 0;
        if (noted && bufferReferences(swapChain, index, &references) && references > note.ownReferences[index])
            return true;
        ID3D11DeviceContext* context = nullptr;
        const bool bound = bufferSlots(swapChain, index, &context) != 0;
        release(context);
        IUnknown* buffer = nullptr;
        swapChain->GetBuffer(index, IID_IUnknown, reinterpret_cast<void**>(&buffer));
        const bool viewed = buffer && viewLivesOn(buffer);
        release(buffer);
        if (bound || viewed)
            return true;
    }
    return false;
}

HRESULT STDMETHODCALLTYPE resizeBuffersWithRule(IDXGISwapChain* self, UINT bufferCount, UINT width, UINT height,
                                                 DXGI_FORMAT format, UINT flags)
{
    const int tearing = tearingOf(self);
    const bool tearingFlag = (flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0;
    if ((tearing >= 0 && tearingFlag != (tearing == 1)) || buffersInUse(self))
        return DXGI_ERROR_INVALID_CALL;
    const HRESULT hr = wineResizeBuffers(self, bufferCount, width, height, format, flags);
    if (SUCCEEDED(hr) && tearing >= 0)
        noteSwapChain(self, tearing == 1);
    return hr;
}

// Views made before the rule cannot be followed; none of the library's live
// then.
bool followViews(ID3D11Device* device, std::string* whyNot)
{
    if (wineCreateRenderTargetView)
        return true;
    D3D11_TEXTURE2D_DESC desc = legacySharedTextureDesc(4, 4, DXGI_FORMAT_B8G8R8A8_UNORM);
    desc.MiscFlags = 0;
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    HRESULT hr = device->CreateTexture2D(&desc, nullptr, &texture);
    if (SUCCEEDED(hr))
        hr = device->CreateRenderTargetView(texture, nullptr, &view);
    release(texture);
    if (FAILED(hr) || !view) {
        *whyNot = "a render target view could not be made: " + hresultText(hr);
        return false;
    }
    wineReleaseView = reinterpret_cast<ReleaseMethod>(
        replaceMethod(view, kReleaseViewSlot, reinterpret_cast<void*>(&releaseViewNoted), whyNot));
    release(view);
    if (!wineReleaseView)
        return false;
    wineCreateRenderTargetView = reinterpret_cast<CreateRenderTargetViewMethod>(replaceMethod(
        device, kCreateRenderTargetViewSlot, reinterpret_cast<void*>(&createRenderTargetViewNoted), whyNot));
    return wineCreateRenderTargetView != nullptr;
}

bool flipModel(IDXGISwapChain* swapChain)
{
    DXGI_SWAP_CHAIN_DESC desc = {};
    return SUCCEEDED(swapChain->GetDesc(&desc)) && flipEffect(desc.SwapEffect);
}

HRESULT STDMETHODCALLTYPE presentWithRule(IDXGISwapChain* self, UINT syncInterval, UINT flags)
{
    if (presentRules.refuseTearing && (flags & DXGI_PRESENT_ALLOW_TEARING) &&
        (syncInterval != 0 || tearingOf(self) == 0))
        return DXGI_ERROR_INVALID_CALL;
    if (!presentRules.unbindBufferZero || !flipModel(self))
        return winePresent(self, syncInterval, flags);
    ID3D11DeviceContext* context = nullptr;
    const unsigned slots = bufferSlots(self, 0, &context);
    const HRESULT hr = winePresent(self, syncInterval, flags);
    if (SUCCEEDED(hr) && slots && context)
        unbindSlots(context, slots);
    release(context);
    return hr;
}

IDXGIResource* sharedResource(ID3D11Device* device, std::string* whyNot)
{
    const D3D11_TEXTURE2D_DESC desc = wine_stand_ins::legacySharedTextureDesc(16, 16, DXGI_FORMAT_B8G8R8A8_UNORM);
    ID3D11Texture2D* texture = nullptr;
    HRESULT hr = device->CreateTexture2D(&desc, nullptr, &texture);
    if (FAILED(hr)) {
        *whyNot = "CreateTexture2D of a shared texture failed: " + hresultText(hr);
        return nullptr;
    }
    IDXGIResource* resource = nullptr;
    hr = texture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource));
    release(texture);
    if (FAILED(hr) || !resource) {
        *whyNot = "QueryInterface(IID_IDXGIResource) failed: " + hresultText(hr);
        return nullptr;
    }
    return resource;
}

ID3D11RenderTargetView* bufferView(ID3D11Device* device, IDXGISwapChain* swapChain, std::string* whyNot)
{
    ID3D11Texture2D* buffer = nullptr;
    HRESULT hr = swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer));
    ID3D11RenderTargetView* view = nullptr;
    if (SUCCEEDED(hr))
        hr = device->CreateRenderTargetView(buffer, nullptr, &view);
    release(buffer);
    if (FAILED(hr)) {
        *whyNot = "a view of the back buffer could not be made: " + hresultText(hr);
        return nullptr;
    }
    return view;
}

bool noteTearingOfNewSwapChains(ID3D11Device* device, std::string* whyNot)
{
    if (wineCreateSwapChain)
        return true;
    IDXGIFactory* factory = factoryOf(device, whyNot);
    if (!factory)
        return false;
    wineCreateSwapChain = reinterpret_cast<CreateSwapChainMethod>(
        replaceMethod(factory, kCreateSwapChainSlot, reinterpret_cast<void*>(&createSwapChainNoted), whyNot));
    release(factory);
    return wineCreateSwapChain != nullptr;
}

// A swap chain whose method table the stand-ins can be written into.
template <typename Method>
bool replaceSwapChainMethod(ID3D11Device* device, HWND window, size_t slot, void* replacement, Method* original,
                            std::string* whyNot)
{
    // A second replacement would take the stand-in itself for wine's method.
    if (*original)
        return true;
    if (!noteTearingOfNewSwapChains(device, whyNot))
        return false;
    IDXGISwapChain* swapChain = createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    *original = reinterpret_cast<Method>(replaceMethod(swapChain, slot, replacement, whyNot));
    letGoOfSwapChain(device, &swapChain);
    return *original != nullptr;
}

void setPredicatedOff(ID3D11DeviceContext* context, bool off)
{
    std::lock_guard<std::mutex> guard(predicationLock);
    if (off)
        predicatedOff.insert(context);
    else
        predicatedOff.erase(context);
}

bool isPredicatedOff(ID3D11DeviceContext* context)
{
    std::lock_guard<std::mutex> guard(predicationLock);
    return predicatedOff.count(context) != 0;
}

// Microsoft's SetPredication page: rendering and resource manipulation are
// not performed while the predicate's data equals the predicate value. A
// result the GPU has not given within 5 s counts as not equal: nothing skipped.
void STDMETHODCALLTYPE setPredicationWithRule(ID3D11DeviceContext* self, ID3D11Predicate* predicate, BOOL value)
{
    platformSetPredication(self, predicate, value);
    bool off = false;
    if (predicate) {
        BOOL data = FALSE;
        HRESULT hr;
        const ULONGLONG deadline = GetTickCount64() + 5000;
        while ((hr = self->GetData(predicate, &data, sizeof data, 0)) == S_FALSE && GetTickCount64() < deadline)
            Sleep(1);
        off = hr == S_OK && (data != FALSE) == (value != FALSE);
    }
    setPredicatedOff(self, off);
}

void STDMETHODCALLTYPE drawWithRule(ID3D11DeviceContext* self, UINT vertexCount, UINT startVertex)
{
    if (!isPredicatedOff(self))
        platformDraw(self, vertexCount, startVertex);
}

void STDMETHODCALLTYPE clearRenderTargetViewWithRule(ID3D11DeviceContext* self, ID3D11RenderTargetView* view,
                                                     const FLOAT color[4])
{
    if (!isPredicatedOff(self))
        platformClearRenderTargetView(self, view, color);
}

void STDMETHODCALLTYPE clearStateWithRule(ID3D11DeviceContext* self)
{
    platformClearState(self);
    setPredicatedOff(self, false);
}

} // namespace

D3D11_TEXTURE2D_DESC legacySharedTextureDesc(UINT width, UINT height, DXGI_FORMAT format)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    desc.MiscFlags = D3D11_RESOURCE_MISC_SHARED;
    return desc;
}

// The table lives in read-only data of the implementation's DLL and is
// shared by every object of the class, so one write reaches the library's
// objects as well.
void* replaceMethod(void* object, size_t slot, void* replacement, std::string* whyNot)
{
    void** table = *static_cast<void***>(object);
    DWORD previous = 0;
    if (!VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &previous)) {
        *whyNot = "VirtualProtect on the method table failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    void* original = table[slot];
    table[slot] = replacement;
    DWORD ignored = 0;
    VirtualProtect(&table[slot], sizeof(void*), previous, &ignored);
    return original;
}

IDXGIFactory* factoryOf(ID3D11Device* device, std::string* whyNot)
{
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory* factory = nullptr;
    HRESULT hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (SUCCEEDED(hr))
        hr = dxgiDevice->GetAdapter(&adapter);
    if (SUCCEEDED(hr))
        hr = adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    release(adapter);
    release(dxgiDevice);
    if (FAILED(hr)) {
        *whyNot = "the device's DXGI factory could not be reached: " + hresultText(hr);
        return nullptr;
    }
    return factory;
}

IUnknown* identityOf(IUnknown* object)
{
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return nullptr;
    identity->Release(); // only compared, while the object lives
    return identity;
}

std::string hresultText(HRESULT hr)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    return text;
}

// False when the factory cannot be reached; else CreateSwapChain's result.
static bool callCreateSwapChain(ID3D11Device* device, HWND window, DXGI_FORMAT format, UINT flags,
                         IDXGISwapChain** swapChain, HRESULT* result, std::string* whyNot)
{
    IDXGIFactory* factory = factoryOf(device, whyNot);
    if (!factory)
        return false;
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Format = format;
    desc.BufferDesc.RefreshRate.Denominator = 1;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.Flags = flags;
    *swapChain = nullptr;
    *result = factory->CreateSwapChain(device, &desc, swapChain);
    release(factory);
    return true;
}

IDXGISwapChain* createFlipSwapChain(ID3D11Device* device, HWND window, DXGI_FORMAT format, UINT flags,
                                    std::string* whyNot)
{
    IDXGISwapChain* swapChain = nullptr;
    HRESULT hr = E_FAIL;
    if (!callCreateSwapChain(device, window, format, flags, &swapChain, &hr, whyNot))
        return nullptr;
    if (FAILED(hr)) {
        *whyNot = "CreateSwapChain failed: " + hresultText(hr);
        return nullptr;
    }
    return swapChain;
}

void letGoOfSwapChain(ID3D11Device* device, IDXGISwapChain** swapChain)
{
    release(*swapChain);
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    immediate->ClearState();
    immediate->Flush();
    release(immediate);
    finishGpuWork(device);
}

bool primeWindow(ID3D11Device* device, HWND window, std::string* whyNot)
{
    IDXGISwapChain* swapChain = createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    ID3D11RenderTargetView* view = bufferView(device, swapChain, whyNot);
    HRESULT hr = E_FAIL;
    if (view) {
        ID3D11DeviceContext* immediate = nullptr;
        device->GetImmediateContext(&immediate);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        immediate->ClearRenderTargetView(view, grey);
        release(immediate);
        hr = swapChain->Present(0, 0);
        if (FAILED(hr))
            *whyNot = "the priming frame failed: " + hresultText(hr);
    }
    release(view);
    letGoOfSwapChain(device, &swapChain);
    // What makes the window ready arrives as a message of its own.
    pumpMessages();
    return SUCCEEDED(hr);
}

HRESULT probeSharedHandle(ID3D11Device* device, std::string* whyNot)
{
    IDXGIResource* resource = sharedResource(device, whyNot);
    if (!resource)
        return E_FAIL;
    HANDLE handle = nullptr;
    const HRESULT hr = resource->GetSharedHandle(&handle);
    release(resource);
    return hr;
}

bool installSharedHandleStandIn(ID3D11Device* device, std::string* whyNot)
{
    IDXGIResource* resource = sharedResource(device, whyNot);
    if (!resource)
        return false;
    void* original =
        replaceMethod(resource, kGetSharedHandleSlot, reinterpret_cast<void*>(&standInGetSharedHandle), whyNot);
    release(resource);
    return original != nullptr;
}

IDXGIResource* resourceOfHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(handleLock);
    auto found = handedOut.find(handle);
    return found == handedOut.end() ? nullptr : found->second;
}

bool tryResize(ID3D11Device* device, HWND window, BufferUse use, UINT chainFlags, UINT resizeFlags,
               HRESULT* result, std::string* whyNot)
{
    IDXGISwapChain* swapChain = createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, chainFlags, whyNot);
    if (!swapChain)
        return false;
    ID3D11Texture2D* held = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    if (use == BufferUse::Held)
        swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&held));
    if (use == BufferUse::ViewLives || use == BufferUse::ViewBound)
        view = bufferView(device, swapChain, whyNot);
    if (use != BufferUse::None && !held && !view) {
        if (whyNot->empty())
            *whyNot = "GetBuffer(0) failed";
        letGoOfSwapChain(device, &swapChain);
        return false;
    }
    if (use == BufferUse::ViewBound) {
        ID3D11DeviceContext* immediate = nullptr;
        device->GetImmediateContext(&immediate);
        immediate->OMSetRenderTargets(1, &view, nullptr);
        release(immediate);
        release(view);
    }
    *result = swapChain->ResizeBuffers(0, 64, 48, DXGI_FORMAT_UNKNOWN, resizeFlags);
    release(held);
    release(view);
    letGoOfSwapChain(device, &swapChain);
    return true;
}

bool installResizeRule(ID3D11Device* device, HWND window, std::string* whyNot)
{
    return followViews(device, whyNot) &&
           replaceSwapChainMethod(device, window, kResizeBuffersSlot, reinterpret_cast<void*>(&resizeBuffersWithRule),
                                  &wineResizeBuffers, whyNot);
}

bool tryCreateSwapChain(ID3D11Device* device, HWND window, DXGI_FORMAT format, HRESULT* result,
                        std::string* whyNot)
{
    IDXGISwapChain* swapChain = nullptr;
    if (!callCreateSwapChain(device, window, format, 0, &swapChain, result, whyNot))
        return false;
    letGoOfSwapChain(device, &swapChain);
    return true;
}

bool installSwapChainFormatRule(ID3D11Device* device, std::string* whyNot)
{
    if (!noteTearingOfNewSwapChains(device, whyNot))
        return false;
    refuseUnflippableFormats = true;
    return true;
}

bool tryPresent(ID3D11Device* device, HWND window, UINT chainFlags, UINT syncInterval, UINT presentFlags,
                HRESULT* result, std::string* whyNot)
{
    IDXGISwapChain* swapChain = createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, chainFlags, whyNot);
    if (!swapChain)
        return false;
    *result = swapChain->Present(syncInterval, presentFlags);
    letGoOfSwapChain(device, &swapChain);
    return true;
}

bool tryPresentKeepsView(ID3D11Device* device, HWND window, bool* stillBound, std::string* whyNot)
{
    IDXGISwapChain* swapChain = createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    ID3D11RenderTargetView* view = bufferView(device, swapChain, whyNot);
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    bool tried = false;
    if (view) {
        immediate->OMSetRenderTargets(1, &view, nullptr);
        const HRESULT hr = swapChain->Present(0, 0);
        tried = SUCCEEDED(hr);
        if (!tried)
            *whyNot = "Present failed: " + hresultText(hr);
        ID3D11RenderTargetView* bound = nullptr;
        immediate->OMGetRenderTargets(1, &bound, nullptr);
        *stillBound = bound != nullptr;
        release(bound);
    }
    release(immediate);
    release(view);
    letGoOfSwapChain(device, &swapChain);
    return tried;
}

bool installPresentRule(ID3D11Device* device, HWND window, PresentRules rules, std::string* whyNot)
{
    presentRules = rules;
    return replaceSwapChainMethod(device, window, kPresentSlot, reinterpret_cast<void*>(&presentWithRule),
                                  &winePresent, whyNot);
}

bool installPredicationRule(ID3D11DeviceContext* immediate, std::string* whyNot)
{
    if (predicationRuleInstalled)
        return true;
    struct Replacement {
        size_t slot;
        void* method;
        void** platform;
    };
    const Replacement replacements[] = {
        {kSetPredicationSlot, reinterpret_cast<void*>(&setPredicationWithRule),
         reinterpret_cast<void**>(&platformSetPredication)},
        {kDrawSlot, reinterpret_cast<void*>(&drawWithRule), reinterpret_cast<void**>(&platformDraw)},
        {kClearRenderTargetViewSlot, reinterpret_cast<void*>(&clearRenderTargetViewWithRule),
         reinterpret_cast<void**>(&platformClearRenderTargetView)},
        {kClearStateSlot, reinterpret_cast<void*>(&clearStateWithRule), reinterpret_cast<void**>(&platformClearState)},
    };
    // The platform's methods are in place before any replacement can call them.
    void** table = *reinterpret_cast<void***>(immediate);
    for (const Replacement& replacement : replacements)
        *replacement.platform = table[replacement.slot];
    for (const Replacement& replacement : replacements) {
        if (!replaceMethod(immediate, replacement.slot, replacement.method, whyNot))
            return false;
    }
    predicationRuleInstalled = true;
    return true;
}

} // namespace wine_stand_ins

#include "wine_stand_ins.h"

#include <stdint.h>
#include <stdio.h>

#include <map>
#include <mutex>

#include "vtable_slots.h"

namespace wine_stand_ins {

namespace {

using CreateSwapChainMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory*, IUnknown*, DXGI_SWAP_CHAIN_DESC*,
                                                           IDXGISwapChain**);
using PresentMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT);
using ResizeBuffersMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT, UINT, DXGI_FORMAT, UINT);

CreateSwapChainMethod wineCreateSwapChain = nullptr;
PresentMethod winePresent = nullptr;
ResizeBuffersMethod wineResizeBuffers = nullptr;
PresentRules presentRules = {};
bool refuseUnflippableFormats = false;

std::mutex handleLock;
std::map<HANDLE, IDXGIResource*> handedOut;
uintptr_t nextHandle = 0x4000;

// Wine's GetDesc reports no flags, so whether a swap chain tears is noted
// when it is made. A new swap chain at a reused address overwrites the note.
std::mutex tearingLock;
std::map<IUnknown*, bool> tearingByChain;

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
    if (SUCCEEDED(hr) && desc && swapChain && *swapChain) {
        std::lock_guard<std::mutex> guard(tearingLock);
        tearingByChain[identityOf(*swapChain)] = (desc->Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0;
    }
    return hr;
}

// 1 or 0 for a swap chain made since the note was installed, -1 for others.
int tearingOf(IDXGISwapChain* swapChain)
{
    IUnknown* identity = identityOf(swapChain);
    std::lock_guard<std::mutex> guard(tearingLock);
    auto found = tearingByChain.find(identity);
    return found == tearingByChain.end() ? -1 : (found->second ? 1 : 0);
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
// swap chain's buffer 0, as a bit each; the context with a reference.
unsigned bufferZeroSlots(IDXGISwapChain* swapChain, ID3D11DeviceContext** context)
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
    swapChain->GetBuffer(0, IID_ID3D11Resource, reinterpret_cast<void**>(&buffer));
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

// Windows refuses to resize while the buffers are still in use, and a render
// target view bound on the immediate context is such a use; wine and DXVK
// resize regardless, which would hide a library that forgets to unbind.
bool bufferViewBound(IDXGISwapChain* swapChain)
{
    ID3D11DeviceContext* context = nullptr;
    const bool bound = bufferZeroSlots(swapChain, &context) != 0;
    release(context);
    return bound;
}

HRESULT STDMETHODCALLTYPE resizeBuffersWithRule(IDXGISwapChain* self, UINT bufferCount, UINT width, UINT height,
                                                 DXGI_FORMAT format, UINT flags)
{
    const int tearing = tearingOf(self);
    const bool tearingFlag = (flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0;
    if ((tearing >= 0 && tearingFlag != (tearing == 1)) || bufferViewBound(self))
        return DXGI_ERROR_INVALID_CALL;
    return wineResizeBuffers(self, bufferCount, width, height, format, flags);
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
    const unsigned slots = bufferZeroSlots(self, &context);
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
    release(swapChain);
    return *original != nullptr;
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
    release(swapChain);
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

bool tryResize(ID3D11Device* device, HWND window, bool viewBound, UINT chainFlags, UINT resizeFlags,
               HRESULT* result, std::string* whyNot)
{
    IDXGISwapChain* swapChain = createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, chainFlags, whyNot);
    if (!swapChain)
        return false;
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    if (viewBound) {
        ID3D11RenderTargetView* view = bufferView(device, swapChain, whyNot);
        if (!view) {
            release(immediate);
            release(swapChain);
            return false;
        }
        immediate->OMSetRenderTargets(1, &view, nullptr);
        release(view);
    }
    *result = swapChain->ResizeBuffers(0, 64, 48, DXGI_FORMAT_UNKNOWN, resizeFlags);
    immediate->OMSetRenderTargets(0, nullptr, nullptr);
    release(immediate);
    release(swapChain);
    return true;
}

bool installResizeRule(ID3D11Device* device, HWND window, std::string* whyNot)
{
    return replaceSwapChainMethod(device, window, kResizeBuffersSlot, reinterpret_cast<void*>(&resizeBuffersWithRule),
                                  &wineResizeBuffers, whyNot);
}

bool tryCreateSwapChain(ID3D11Device* device, HWND window, DXGI_FORMAT format, HRESULT* result,
                        std::string* whyNot)
{
    IDXGISwapChain* swapChain = nullptr;
    if (!callCreateSwapChain(device, window, format, 0, &swapChain, result, whyNot))
        return false;
    release(swapChain);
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
    release(swapChain);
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
        immediate->OMSetRenderTargets(0, nullptr, nullptr);
    }
    release(immediate);
    release(view);
    release(swapChain);
    return tried;
}

bool installPresentRule(ID3D11Device* device, HWND window, PresentRules rules, std::string* whyNot)
{
    presentRules = rules;
    return replaceSwapChainMethod(device, window, kPresentSlot, reinterpret_cast<void*>(&presentWithRule),
                                  &winePresent, whyNot);
}

} // namespace wine_stand_ins

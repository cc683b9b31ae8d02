#include "library_watch.h"

#include <math.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "texels.h"
#include "vtable_slots.h"
#include "wine_stand_ins.h"

namespace library_watch {

using wine_stand_ins::identityOf;

namespace {

using CreateSwapChainMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory*, IUnknown*, DXGI_SWAP_CHAIN_DESC*,
                                                           IDXGISwapChain**);
using CheckColorSpaceSupportMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain3*, DXGI_COLOR_SPACE_TYPE, UINT*);
using SetColorSpace1Method = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain3*, DXGI_COLOR_SPACE_TYPE);
using FlushMethod = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*);
using PresentMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT);
using ResizeBuffersMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain*, UINT, UINT, UINT, DXGI_FORMAT, UINT);
using MakeWindowAssociationMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory*, HWND, UINT);

CreateSwapChainMethod platformCreateSwapChain = nullptr;
CheckColorSpaceSupportMethod platformCheckColorSpaceSupport = nullptr;
SetColorSpace1Method platformSetColorSpace1 = nullptr;
FlushMethod platformFlush = nullptr;
PresentMethod platformPresent = nullptr;
MakeWindowAssociationMethod platformMakeWindowAssociation = nullptr;
ResizeBuffersMethod platformResizeBuffers = nullptr;

using GetAdapterMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIDevice*, IDXGIAdapter**);
using GetParentMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIObject*, REFIID, void**);
GetAdapterMethod platformGetAdapter = nullptr;
GetParentMethod platformGetParent = nullptr;
HMODULE libraryModule = nullptr;
Residue residue = {0, 0};

// The library may be driven from the host's threads; the watch must not
// lose a call to a race. Platform calls made under it may flush.
std::recursive_mutex lock;
Opened opened;
// Every device the library ever opened, so its swap chains can be told from
// the program's own even after the test dropped its reference.
std::vector<IUnknown*> libraryDevices;
std::vector<IUnknown*> librarySwapChains;
// Whether each of the library's swap chains was asked for with the tearing
// flag; wine's GetDesc reports no flags.
struct ChainFlags {
    IUnknown* swapChain; // identity
    bool tearing;
};
std::vector<ChainFlags> chainFlags;
std::vector<PresentCall> presentCalls;
std::vector<FactoryCall> factoryCalls;
std::vector<ResizeCall> resizeCalls;
bool answeringColorSpaces = false;
UINT colorSpaceAnswer = 0;
bool answeringAsDisplay = false;
bool simulatedHdr = false;
bool refusingColorSpace = false;
DXGI_COLOR_SPACE_TYPE refusedColorSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
unsigned long colorSpaceCalls = 0;

// The colour space each of the library's swap chains is in.
struct ChainColorSpace {
    IUnknown* swapChain; // identity
    DXGI_FORMAT format;
    DXGI_COLOR_SPACE_TYPE inEffect;
};
std::vector<ChainColorSpace> chainColorSpaces;

// The swap chains the test holds a reference on.
struct HeldSwapChain {
    IDXGISwapChain* swapChain;
    IUnknown* immediateContext; // identity
    bool freedByFlush;
};
std::vector<HeldSwapChain> held;

struct WindowBuffer {
    HWND window;
    PresentedBuffer buffer;
    // A copy recorded at Present and not read yet (BufferCopies::Queued).
    ID3D11Texture2D* queued;
};
std::vector<WindowBuffer> presented;
BufferCopies copies = BufferCopies::None;

IUnknown* immediateContextOf(IUnknown* device)
{
    ID3D11Device* d3dDevice = nullptr;
    if (FAILED(device->QueryInterface(IID_ID3D11Device, reinterpret_cast<void**>(&d3dDevice))) || !d3dDevice)
        return nullptr;
    ID3D11DeviceContext* immediate = nullptr;
    d3dDevice->GetImmediateContext(&immediate);
    d3dDevice->Release();
    if (!immediate)
        return nullptr;
    IUnknown* identity = identityOf(immediate);
    immediate->Release();
    return identity;
}

bool bufferZeroBound(ID3D11DeviceContext* context, IDXGISwapChain* swapChain)
{
    ID3D11Resource* buffer = nullptr;
    swapChain->GetBuffer(0, IID_ID3D11Resource, reinterpret_cast<void**>(&buffer));
    ID3D11RenderTargetView* bound[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    context->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, bound, nullptr);
    bool found = false;
    for (ID3D11RenderTargetView* view : bound) {
        if (!view)
            continue;
        ID3D11Resource* viewed = nullptr;
        view->GetResource(&viewed);
        found = found || (viewed && buffer && identityOf(viewed) == identityOf(buffer));
        if (viewed)
            viewed->Release();
        view->Release();
    }
    if (buffer)
        buffer->Release();
    return found;
}

bool contains(const std::vector<IUnknown*>& objects, IUnknown* object)
{
    for (IUnknown* known : objects) {
        if (known == object)
            return true;
    }
    return false;
}

void noteChainFlags(IUnknown* swapChain, bool tearing)
{
    for (ChainFlags& known : chainFlags) {
        if (known.swapChain == swapChain) {
            known.tearing = tearing;
            return;
        }
    }
    chainFlags.push_back(ChainFlags{swapChain, tearing});
}

ChainColorSpace* colorSpaceOf(IUnknown* swapChain)
{
    for (ChainColorSpace& known : chainColorSpaces) {
        if (known.swapChain == swapChain)
            return &known;
    }
    return nullptr;
}

// Until SetColorSpace1 says otherwise, half floats are linear scRGB and
// every integer format sRGB gamma.
void noteChainColorSpace(IUnknown* swapChain, DXGI_FORMAT format)
{
    const DXGI_COLOR_SPACE_TYPE initial = format == DXGI_FORMAT_R16G16B16A16_FLOAT
                                              ? DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709
                                              : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    if (ChainColorSpace* known = colorSpaceOf(swapChain)) {
        *known = ChainColorSpace{swapChain, format, initial};
        return;
    }
    chainColorSpaces.push_back(ChainColorSpace{swapChain, format, initial});
}

bool formatCarries(DXGI_FORMAT format, DXGI_COLOR_SPACE_TYPE colorSpace)
{
    switch (colorSpace) {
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

// Microsoft's CheckColorSpaceSupport page: while a colour space is set on
// the swap chain it is returned as supported.
UINT displayAnswer(IUnknown* swapChain, DXGI_COLOR_SPACE_TYPE colorSpace)
{
    const ChainColorSpace* known = colorSpaceOf(swapChain);
    if (!known)
        return 0;
    if (colorSpace == known->inEffect)
        return DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT;
    const bool present = formatCarries(known->format, colorSpace) &&
                         (colorSpace != DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 || simulatedHdr);
    return present ? UINT(DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT) : 0u;
}

bool madeTearing(IUnknown* swapChain)
{
    for (const ChainFlags& known : chainFlags) {
        if (known.swapChain == swapChain)
            return known.tearing;
    }
    return false;
}

bool calledByLibrary(void* returnAddress)
{
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(returnAddress), &module) &&
           module == libraryModule;
}

// One reference per object, kept until leftBehind drops it.
void keepOnce(std::vector<IUnknown*>* kept, IUnknown* object)
{
    IUnknown* identity = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
        return;
    for (IUnknown* known : *kept) {
        if (known == identity) {
            identity->Release();
            return;
        }
    }
    kept->push_back(identity);
}

HRESULT STDMETHODCALLTYPE watchedGetAdapter(IDXGIDevice* self, IDXGIAdapter** adapter)
{
    void* const caller = __builtin_return_address(0);
    const HRESULT hr = platformGetAdapter(self, adapter);
    if (SUCCEEDED(hr) && adapter && *adapter && calledByLibrary(caller)) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        keepOnce(&opened.adapters, *adapter);
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedGetParent(IDXGIObject* self, REFIID riid, void** parent)
{
    void* const caller = __builtin_return_address(0);
    const HRESULT hr = platformGetParent(self, riid, parent);
    if (SUCCEEDED(hr) && parent && *parent && calledByLibrary(caller)) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        keepOnce(&opened.factories, static_cast<IUnknown*>(*parent));
    }
    return hr;
}

HRESULT WINAPI watchedCreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                   const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                   ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                   ID3D11DeviceContext** immediateContext)
{
    const HRESULT hr = D3D11CreateDevice(adapter, driverType, software, flags, featureLevels, featureLevelCount,
                                         sdkVersion, device, featureLevel, immediateContext);
    if (SUCCEEDED(hr) && device && *device) {
        (*device)->AddRef();
        std::lock_guard<std::recursive_mutex> guard(lock);
        opened.devices.push_back(*device);
        libraryDevices.push_back(identityOf(*device));
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedCreateSwapChain(IDXGIFactory* self, IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                                 IDXGISwapChain** swapChain)
{
    const HRESULT hr = platformCreateSwapChain(self, device, desc, swapChain);
    std::lock_guard<std::recursive_mutex> guard(lock);
    const bool made = SUCCEEDED(hr) && swapChain && *swapChain;
    if (device && contains(libraryDevices, identityOf(device)))
        factoryCalls.push_back(FactoryCall{FactoryCall::Kind::CreateSwapChain, identityOf(self),
                                           made ? identityOf(*swapChain) : nullptr, desc ? desc->OutputWindow : nullptr,
                                           0, hr});
    if (made && device) {
        IUnknown* identity = identityOf(*swapChain);
        if (contains(libraryDevices, identityOf(device))) {
            (*swapChain)->AddRef();
            opened.swapChains.push_back(*swapChain);
            librarySwapChains.push_back(identity);
            noteChainFlags(identity, desc && (desc->Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING));
            noteChainColorSpace(identity, desc ? desc->BufferDesc.Format : DXGI_FORMAT_UNKNOWN);
            held.push_back(HeldSwapChain{*swapChain, immediateContextOf(device), false});
        } else {
            // The program's own, at the address of one of the library's gone.
            for (IUnknown*& known : librarySwapChains) {
                if (known == identity)
                    known = nullptr;
            }
        }
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedMakeWindowAssociation(IDXGIFactory* self, HWND window, UINT flags)
{
    void* const caller = __builtin_return_address(0);
    const HRESULT hr = platformMakeWindowAssociation(self, window, flags);
    if (calledByLibrary(caller)) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        factoryCalls.push_back(
            FactoryCall{FactoryCall::Kind::MakeWindowAssociation, identityOf(self), nullptr, window, flags, hr});
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedCheckColorSpaceSupport(IDXGISwapChain3* self, DXGI_COLOR_SPACE_TYPE colorSpace,
                                                        UINT* support)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    IUnknown* identity = identityOf(self);
    const bool answered =
        (answeringColorSpaces || answeringAsDisplay) && support && contains(librarySwapChains, identity);
    if (answered)
        *support = answeringAsDisplay ? displayAnswer(identity, colorSpace) : colorSpaceAnswer;
    const HRESULT hr = answered ? S_OK : platformCheckColorSpaceSupport(self, colorSpace, support);
    if (contains(librarySwapChains, identity))
        opened.queries.push_back(
            ColorSpaceQuery{identity, colorSpace, hr, SUCCEEDED(hr) && support ? *support : 0, ++colorSpaceCalls});
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedSetColorSpace1(IDXGISwapChain3* self, DXGI_COLOR_SPACE_TYPE colorSpace)
{
    bool refused = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        refused = refusingColorSpace && colorSpace == refusedColorSpace &&
                  contains(librarySwapChains, identityOf(self));
    }
    HRESULT hr = refused ? E_INVALIDARG : platformSetColorSpace1(self, colorSpace);
    std::lock_guard<std::recursive_mutex> guard(lock);
    IUnknown* identity = identityOf(self);
    if (!contains(librarySwapChains, identity))
        return hr;
    ChainColorSpace* known = colorSpaceOf(identity);
    bool stoodIn = false;
    if (FAILED(hr) && !refused && answeringAsDisplay && known && formatCarries(known->format, colorSpace)) {
        hr = S_OK;
        stoodIn = true;
    }
    if (SUCCEEDED(hr) && known)
        known->inEffect = colorSpace;
    opened.changes.push_back(ColorSpaceChange{identity, colorSpace, hr, ++colorSpaceCalls, stoodIn});
    return hr;
}

// Through a staging copy on the swap chain's own device: the copy binds
// nothing, so the library's pipeline state stays as it left it.
std::string queueBufferZeroCopy(IDXGISwapChain* swapChain, ID3D11Texture2D** staging)
{
    ID3D11Texture2D* texture = nullptr;
    HRESULT hr = swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture));
    if (FAILED(hr) || !texture)
        return "GetBuffer(0): " + wine_stand_ins::hresultText(hr);
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    ID3D11Device* device = nullptr;
    texture->GetDevice(&device);
    D3D11_TEXTURE2D_DESC stagingDesc = desc;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    stagingDesc.MiscFlags = 0;
    hr = device->CreateTexture2D(&stagingDesc, nullptr, staging);
    std::string failure;
    if (FAILED(hr)) {
        *staging = nullptr;
        failure = "a staging copy of buffer 0: " + wine_stand_ins::hresultText(hr);
    } else {
        ID3D11DeviceContext* immediate = nullptr;
        device->GetImmediateContext(&immediate);
        immediate->CopyResource(*staging, texture);
        immediate->Release();
    }
    device->Release();
    texture->Release();
    return failure;
}

// Releases `staging` whatever the outcome.
std::string readBufferZeroCopy(ID3D11Texture2D* staging, PresentedBuffer* buffer)
{
    D3D11_TEXTURE2D_DESC desc;
    staging->GetDesc(&desc);
    ID3D11Device* device = nullptr;
    staging->GetDevice(&device);
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    const HRESULT hr = immediate->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
    std::string failure;
    if (FAILED(hr)) {
        failure = "Map of buffer 0's copy: " + wine_stand_ins::hresultText(hr);
    } else {
        buffer->format = desc.Format;
        buffer->width = static_cast<int>(desc.Width);
        buffer->height = static_cast<int>(desc.Height);
        buffer->rowPitch = texelSize(desc.Format) * desc.Width;
        buffer->texels.resize(buffer->rowPitch * desc.Height);
        for (UINT row = 0; row < desc.Height; ++row)
            memcpy(buffer->texels.data() + buffer->rowPitch * row,
                   static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(mapped.RowPitch) * row,
                   buffer->rowPitch);
        immediate->Unmap(staging, 0);
    }
    immediate->Release();
    device->Release();
    staging->Release();
    return failure;
}

void recordPresent(IDXGISwapChain* swapChain, UINT syncInterval, UINT flags, HRESULT result)
{
    IUnknown* identity = identityOf(swapChain);
    if (contains(librarySwapChains, identity))
        presentCalls.push_back(PresentCall{identity, syncInterval, flags, result, madeTearing(identity)});
}

// The copy is taken before the call: a flip-model Present hands buffer 0
// over to the screen, and what the buffer holds afterwards is undefined.
HRESULT STDMETHODCALLTYPE watchedPresent(IDXGISwapChain* self, UINT syncInterval, UINT flags)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const bool library = copies != BufferCopies::None && contains(librarySwapChains, identityOf(self)) &&
                         !(flags & DXGI_PRESENT_TEST);
    PresentedBuffer copy;
    ID3D11Texture2D* staging = nullptr;
    if (library) {
        copy.failure = queueBufferZeroCopy(self, &staging);
        if (staging && copies == BufferCopies::AtPresent) {
            copy.failure = readBufferZeroCopy(staging, &copy);
            staging = nullptr;
        }
    }
    const HRESULT hr = platformPresent(self, syncInterval, flags);
    recordPresent(self, syncInterval, flags, hr);
    DXGI_SWAP_CHAIN_DESC desc = {};
    if (!library || FAILED(hr) || FAILED(self->GetDesc(&desc))) {
        if (staging)
            staging->Release();
        return hr;
    }
    for (WindowBuffer& known : presented) {
        if (known.window == desc.OutputWindow) {
            if (known.queued)
                known.queued->Release();
            known.buffer = std::move(copy);
            known.queued = staging;
            return hr;
        }
    }
    presented.push_back(WindowBuffer{desc.OutputWindow, std::move(copy), staging});
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedResizeBuffers(IDXGISwapChain* self, UINT bufferCount, UINT width, UINT height,
                                               DXGI_FORMAT format, UINT flags)
{
    const HRESULT hr = platformResizeBuffers(self, bufferCount, width, height, format, flags);
    std::lock_guard<std::recursive_mutex> guard(lock);
    IUnknown* identity = identityOf(self);
    if (contains(librarySwapChains, identity))
        resizeCalls.push_back(ResizeCall{identity, bufferCount, format, hr});
    return hr;
}

void STDMETHODCALLTYPE watchedFlush(ID3D11DeviceContext* self)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        IUnknown* identity = identityOf(self);
        for (HeldSwapChain& chain : held) {
            if (chain.freedByFlush || chain.immediateContext != identity)
                continue;
            chain.swapChain->AddRef();
            const ULONG references = chain.swapChain->Release();
            chain.freedByFlush = references == 1 && !bufferZeroBound(self, chain.swapChain);
        }
    }
    platformFlush(self);
}

template <typename T>
T* at(HMODULE module, DWORD offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

template <typename Method>
bool replace(void* object, size_t slot, void* replacement, Method* original, std::string* whyNot)
{
    *original = reinterpret_cast<Method>(wine_stand_ins::replaceMethod(object, slot, replacement, whyNot));
    return *original != nullptr;
}

} // namespace

bool installDeviceWatch(HMODULE library, std::string* whyNot)
{
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(library);
    const IMAGE_NT_HEADERS* nt = at<const IMAGE_NT_HEADERS>(library, dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        *whyNot = "ferrowin.dll has no import table";
        return false;
    }
    for (const IMAGE_IMPORT_DESCRIPTOR* entry = at<const IMAGE_IMPORT_DESCRIPTOR>(library, imports.VirtualAddress);
         entry->Name; ++entry) {
        if (_stricmp(at<const char>(library, entry->Name), "d3d11.dll") != 0)
            continue;
        const IMAGE_THUNK_DATA* names = at<const IMAGE_THUNK_DATA>(library, entry->OriginalFirstThunk);
        IMAGE_THUNK_DATA* addresses = at<IMAGE_THUNK_DATA>(library, entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                at<const IMAGE_IMPORT_BY_NAME>(library, static_cast<DWORD>(names->u1.AddressOfData));
            if (strcmp(reinterpret_cast<const char*>(byName->Name), "D3D11CreateDevice") != 0)
                continue;
            DWORD previous = 0;
            if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE, &previous)) {
                *whyNot = "VirtualProtect on the import table failed";
                return false;
            }
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(&watchedCreateDevice);
            DWORD ignored = 0;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, previous, &ignored);
            return true;
        }
    }
    *whyNot = "ferrowin.dll does not import D3D11CreateDevice from d3d11.dll by name";
    return false;
}

namespace {

// A device made as the library makes its own, let go of, with the adapter
// and the factory reached from it still held.
bool measureResidue(std::string* whyNot)
{
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* immediate = nullptr;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, &immediate);
    if (FAILED(hr)) {
        *whyNot = "a device to measure against: " + wine_stand_ins::hresultText(hr);
        return false;
    }
    immediate->Release();
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IUnknown* factory = nullptr;
    hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (SUCCEEDED(hr))
        hr = dxgiDevice->GetAdapter(&adapter);
    if (SUCCEEDED(hr))
        hr = adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
    if (dxgiDevice)
        dxgiDevice->Release();
    device->Release();
    if (FAILED(hr)) {
        *whyNot = "the adapter and factory of a device of the program's own: " + wine_stand_ins::hresultText(hr);
        if (adapter)
            adapter->Release();
        return false;
    }
    residue.adapter = adapter->Release();
    residue.factory = factory->Release();
    return true;
}

} // namespace

bool installAdapterWatch(HMODULE library, ID3D11Device* device, std::string* whyNot)
{
    if (platformGetAdapter)
        return true;
    libraryModule = library;
    if (!measureResidue(whyNot))
        return false;
    IDXGIDevice* dxgiDevice = nullptr;
    HRESULT hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    IDXGIAdapter* adapter = nullptr;
    if (SUCCEEDED(hr))
        hr = dxgiDevice->GetAdapter(&adapter);
    if (FAILED(hr)) {
        *whyNot = "the program's own device has no adapter to watch: " + wine_stand_ins::hresultText(hr);
        if (dxgiDevice)
            dxgiDevice->Release();
        return false;
    }
    const bool watched =
        replace(dxgiDevice, kGetAdapterSlot, reinterpret_cast<void*>(&watchedGetAdapter), &platformGetAdapter,
                whyNot) &&
        replace(adapter, kGetParentSlot, reinterpret_cast<void*>(&watchedGetParent), &platformGetParent, whyNot);
    adapter->Release();
    dxgiDevice->Release();
    return watched;
}

Residue adapterResidue()
{
    return residue;
}

void answerColorSpaceSupport(bool answering, UINT support)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    answeringColorSpaces = answering;
    colorSpaceAnswer = support;
}

void refuseColorSpace(bool refusing, DXGI_COLOR_SPACE_TYPE colorSpace)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    refusingColorSpace = refusing;
    refusedColorSpace = colorSpace;
}

void answerAsDisplay(bool answering, bool hdr)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    answeringAsDisplay = answering;
    simulatedHdr = hdr;
}

DXGI_COLOR_SPACE_TYPE colorSpaceInEffect(IUnknown* swapChain)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const ChainColorSpace* known = colorSpaceOf(swapChain);
    return known ? known->inEffect : DXGI_COLOR_SPACE_CUSTOM;
}

std::vector<PresentCall> takePresentCalls()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<PresentCall> taken;
    taken.swap(presentCalls);
    return taken;
}

std::vector<ResizeCall> takeResizeCalls()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<ResizeCall> taken;
    taken.swap(resizeCalls);
    return taken;
}

bool installSwapChainWatch(ID3D11Device* device, HWND window, std::string* whyNot)
{
    if (platformCreateSwapChain)
        return true;
    IDXGIFactory* factory = wine_stand_ins::factoryOf(device, whyNot);
    if (!factory)
        return false;
    const bool factoryWatched =
        replace(factory, kCreateSwapChainSlot, reinterpret_cast<void*>(&watchedCreateSwapChain),
                &platformCreateSwapChain, whyNot) &&
        replace(factory, kMakeWindowAssociationSlot, reinterpret_cast<void*>(&watchedMakeWindowAssociation),
                &platformMakeWindowAssociation, whyNot);
    factory->Release();
    if (!factoryWatched)
        return false;

    IDXGISwapChain* swapChain =
        wine_stand_ins::createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    IDXGISwapChain3* swapChain3 = nullptr;
    HRESULT hr = swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3));
    const bool watched =
        SUCCEEDED(hr) && swapChain3 &&
        replace(swapChain3, kCheckColorSpaceSupportSlot, reinterpret_cast<void*>(&watchedCheckColorSpaceSupport),
                &platformCheckColorSpaceSupport, whyNot) &&
        replace(swapChain3, kSetColorSpace1Slot, reinterpret_cast<void*>(&watchedSetColorSpace1),
                &platformSetColorSpace1, whyNot);
    if (FAILED(hr) || !swapChain3)
        *whyNot = "the swap chain has no IDXGISwapChain3: " + wine_stand_ins::hresultText(hr);
    if (swapChain3)
        swapChain3->Release();
    wine_stand_ins::letGoOfSwapChain(device, &swapChain);
    if (!watched)
        return false;
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    const bool flushWatched =
        immediate && replace(immediate, kFlushSlot, reinterpret_cast<void*>(&watchedFlush), &platformFlush, whyNot);
    if (immediate)
        immediate->Release();
    return flushWatched;
}

bool installPresentWatch(ID3D11Device* device, HWND window, std::string* whyNot)
{
    if (platformPresent)
        return true;
    IDXGISwapChain* swapChain =
        wine_stand_ins::createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    const bool watched =
        replace(swapChain, kPresentSlot, reinterpret_cast<void*>(&watchedPresent), &platformPresent, whyNot) &&
        replace(swapChain, kResizeBuffersSlot, reinterpret_cast<void*>(&watchedResizeBuffers),
                &platformResizeBuffers, whyNot);
    swapChain->Release();
    // A released flip-model swap chain keeps its window until a Flush.
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    immediate->Flush();
    immediate->Release();
    return watched;
}

const uint8_t* PresentedBuffer::texel(int x, int y) const
{
    return texels.data() + rowPitch * static_cast<size_t>(y) + texelSize(format) * static_cast<size_t>(x);
}

namespace {

float floatOfHalf(uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const float mantissa = static_cast<float>(half & 0x3FF);
    const float magnitude = exponent == 0    ? ldexpf(mantissa, -24)
                            : exponent == 31 ? INFINITY
                                             : ldexpf(mantissa + 1024.0f, exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

} // namespace

LinearColor PresentedBuffer::color(int x, int y) const
{
    const uint8_t* bytes = texel(x, y);
    uint32_t packed = 0;
    uint16_t halves[4] = {};
    switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        return LinearColor{bytes[2] / 255.0f, bytes[1] / 255.0f, bytes[0] / 255.0f, bytes[3] / 255.0f};
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        memcpy(&packed, bytes, 4);
        return LinearColor{static_cast<float>(packed & 0x3FF) / 1023.0f,
                           static_cast<float>((packed >> 10) & 0x3FF) / 1023.0f,
                           static_cast<float>((packed >> 20) & 0x3FF) / 1023.0f, static_cast<float>(packed >> 30) / 3.0f};
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        memcpy(halves, bytes, sizeof halves);
        return LinearColor{floatOfHalf(halves[0]), floatOfHalf(halves[1]), floatOfHalf(halves[2]),
                           floatOfHalf(halves[3])};
    default:
        return LinearColor{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    }
}

bool lastPresented(HWND window, PresentedBuffer* buffer)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (WindowBuffer& known : presented) {
        if (known.window == window) {
            if (known.queued) {
                known.buffer.failure = readBufferZeroCopy(known.queued, &known.buffer);
                known.queued = nullptr;
            }
            *buffer = known.buffer;
            return true;
        }
    }
    return false;
}

void setBufferZeroCopies(BufferCopies copying)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    copies = copying;
}

BufferCopies bufferZeroCopies()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return copies;
}

Opened takeOpened()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    Opened taken;
    std::swap(taken, opened);
    return taken;
}

std::vector<FactoryCall> takeFactoryCalls()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<FactoryCall> taken;
    taken.swap(factoryCalls);
    return taken;
}

void takeColorSpaceCalls(std::vector<ColorSpaceQuery>* queries, std::vector<ColorSpaceChange>* changes)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    queries->swap(opened.queries);
    changes->swap(opened.changes);
    opened.queries.clear();
    opened.changes.clear();
}

bool freedByFlush(IDXGISwapChain* swapChain)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (const HeldSwapChain& chain : held) {
        if (chain.swapChain == swapChain)
            return chain.freedByFlush;
    }
    return false;
}

ULONG dropSwapChain(IDXGISwapChain* swapChain)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (size_t index = 0; index < held.size(); ++index) {
            if (held[index].swapChain == swapChain) {
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
                break;
            }
        }
    }
    return swapChain->Release();
}

void forgetColorSpaceCalls()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    opened.queries.clear();
    opened.changes.clear();
}

} // namespace library_watch

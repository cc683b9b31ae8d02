#include "library_watch.h"

#include <string.h>

#include <mutex>
#include <vector>

#include "vtable_slots.h"
#include "wine_stand_ins.h"

namespace library_watch {

using wine_stand_ins::identityOf;

namespace {

using CreateSwapChainMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory*, IUnknown*, DXGI_SWAP_CHAIN_DESC*,
                                                           IDXGISwapChain**);
using CheckColorSpaceSupportMethod = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain3*, DXGI_COLOR_SPACE_TYPE, UINT*);
using SetColorSpace1Method = HRESULT(STDMETHODCALLTYPE*)(IDXGISwapChain3*, DXGI_COLOR_SPACE_TYPE);

CreateSwapChainMethod platformCreateSwapChain = nullptr;
CheckColorSpaceSupportMethod platformCheckColorSpaceSupport = nullptr;
SetColorSpace1Method platformSetColorSpace1 = nullptr;

// The library may be driven from the host's threads; the watch must not
// lose a call to a race.
std::mutex lock;
Opened opened;
// Every device the library ever opened, so its swap chains can be told from
// the program's own even after the test dropped its reference.
std::vector<IUnknown*> libraryDevices;
std::vector<IUnknown*> librarySwapChains;

bool contains(const std::vector<IUnknown*>& objects, IUnknown* object)
{
    for (IUnknown* known : objects) {
        if (known == object)
            return true;
    }
    return false;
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
        std::lock_guard<std::mutex> guard(lock);
        opened.devices.push_back(*device);
        libraryDevices.push_back(identityOf(*device));
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedCreateSwapChain(IDXGIFactory* self, IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                                 IDXGISwapChain** swapChain)
{
    const HRESULT hr = platformCreateSwapChain(self, device, desc, swapChain);
    if (SUCCEEDED(hr) && device && swapChain && *swapChain) {
        std::lock_guard<std::mutex> guard(lock);
        IUnknown* identity = identityOf(*swapChain);
        if (contains(libraryDevices, identityOf(device))) {
            (*swapChain)->AddRef();
            opened.swapChains.push_back(*swapChain);
            librarySwapChains.push_back(identity);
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

HRESULT STDMETHODCALLTYPE watchedCheckColorSpaceSupport(IDXGISwapChain3* self, DXGI_COLOR_SPACE_TYPE colorSpace,
                                                        UINT* support)
{
    const HRESULT hr = platformCheckColorSpaceSupport(self, colorSpace, support);
    std::lock_guard<std::mutex> guard(lock);
    IUnknown* identity = identityOf(self);
    if (contains(librarySwapChains, identity))
        opened.queries.push_back(ColorSpaceQuery{identity, colorSpace, hr, SUCCEEDED(hr) && support ? *support : 0});
    return hr;
}

HRESULT STDMETHODCALLTYPE watchedSetColorSpace1(IDXGISwapChain3* self, DXGI_COLOR_SPACE_TYPE colorSpace)
{
    const HRESULT hr = platformSetColorSpace1(self, colorSpace);
    std::lock_guard<std::mutex> guard(lock);
    IUnknown* identity = identityOf(self);
    if (contains(librarySwapChains, identity))
        opened.changes.push_back(ColorSpaceChange{identity, colorSpace, hr});
    return hr;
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

bool installSwapChainWatch(ID3D11Device* device, HWND window, std::string* whyNot)
{
    if (platformCreateSwapChain)
        return true;
    IDXGIFactory* factory = wine_stand_ins::factoryOf(device, whyNot);
    if (!factory)
        return false;
    const bool factoryWatched = replace(factory, kCreateSwapChainSlot,
                                        reinterpret_cast<void*>(&watchedCreateSwapChain), &platformCreateSwapChain,
                                        whyNot);
    factory->Release();
    if (!factoryWatched)
        return false;

    IDXGISwapChain* swapChain =
        wine_stand_ins::createFlipSwapChain(device, window, DXGI_FORMAT_B8G8R8A8_UNORM, 0, whyNot);
    if (!swapChain)
        return false;
    IDXGISwapChain3* swapChain3 = nullptr;
    HRESULT hr = swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3));
    swapChain->Release();
    if (FAILED(hr) || !swapChain3) {
        *whyNot = "the swap chain has no IDXGISwapChain3: " + wine_stand_ins::hresultText(hr);
        return false;
    }
    const bool watched =
        replace(swapChain3, kCheckColorSpaceSupportSlot, reinterpret_cast<void*>(&watchedCheckColorSpaceSupport),
                &platformCheckColorSpaceSupport, whyNot) &&
        replace(swapChain3, kSetColorSpace1Slot, reinterpret_cast<void*>(&watchedSetColorSpace1),
                &platformSetColorSpace1, whyNot);
    swapChain3->Release();
    return watched;
}

Opened takeOpened()
{
    std::lock_guard<std::mutex> guard(lock);
    Opened taken;
    std::swap(taken, opened);
    return taken;
}

void takeColorSpaceCalls(std::vector<ColorSpaceQuery>* queries, std::vector<ColorSpaceChange>* changes)
{
    std::lock_guard<std::mutex> guard(lock);
    queries->swap(opened.queries);
    changes->swap(opened.changes);
    opened.queries.clear();
    opened.changes.clear();
}

void forgetColorSpaceCalls()
{
    std::lock_guard<std::mutex> guard(lock);
    opened.queries.clear();
    opened.changes.clear();
}

} // namespace library_watch

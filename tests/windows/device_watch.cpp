#include "device_watch.h"

#include <string.h>

#include <vector>

namespace device_watch {

namespace {

std::vector<ID3D11Device*> opened;

HRESULT WINAPI watchedCreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                   const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                   ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                   ID3D11DeviceContext** immediateContext)
{
    const HRESULT hr = D3D11CreateDevice(adapter, driverType, software, flags, featureLevels, featureLevelCount,
                                         sdkVersion, device, featureLevel, immediateContext);
    if (SUCCEEDED(hr) && device && *device) {
        (*device)->AddRef();
        opened.push_back(*device);
    }
    return hr;
}

template <typename T>
T* at(HMODULE module, DWORD offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

} // namespace

bool install(HMODULE library, std::string* whyNot)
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

std::vector<ID3D11Device*> takeOpened()
{
    std::vector<ID3D11Device*> taken;
    taken.swap(opened);
    return taken;
}

ULONG dropWatch(ID3D11Device* device)
{
    return device->Release();
}

} // namespace device_watch

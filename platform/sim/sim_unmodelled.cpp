#include "sim_objects.h"

namespace sim {

HRESULT unmodelled(const Object* object, const char* name)
{
    CallScope call(name, object, [] { return std::string("..."); });
    state().misuses.push_back(std::string("call of ") + name + ", which the simulated platform does not model");
    return call.done(E_NOTIMPL);
}

namespace {

template <typename T>
HRESULT unmodelledMaking(const Object* object, const char* name, T** made)
{
    if (made)
        *made = nullptr;
    return unmodelled(object, name);
}

} // namespace

#define SIM_DEFINE_PRIVATE_DATA(Class, interfaceName)                                    \
    HRESULT Class::SetPrivateData(REFGUID, UINT, const void*)                            \
    {                                                                                    \
        return unmodelled(this, interfaceName "::SetPrivateData");                       \
    }                                                                                    \
    HRESULT Class::SetPrivateDataInterface(REFGUID, const IUnknown*)                     \
    {                                                                                    \
        return unmodelled(this, interfaceName "::SetPrivateDataInterface");              \
    }                                                                                    \
    HRESULT Class::GetPrivateData(REFGUID, UINT*, void*)                                 \
    {                                                                                    \
        return unmodelled(this, interfaceName "::GetPrivateData");                       \
    }

SIM_DEFINE_PRIVATE_DATA(Device, "ID3D11Device")
SIM_DEFINE_PRIVATE_DATA(Factory, "IDXGIFactory")
SIM_DEFINE_PRIVATE_DATA(Adapter, "IDXGIAdapter")
SIM_DEFINE_PRIVATE_DATA(Output, "IDXGIOutput")
SIM_DEFINE_PRIVATE_DATA(SwapChain, "IDXGISwapChain")

HRESULT Texture::SetPrivateDataInterface(REFGUID, const IUnknown*)
{
    return unmodelled(this, "ID3D11DeviceChild::SetPrivateDataInterface");
}

void Texture::GetDevice(ID3D11Device** device)
{
    if (device)
        *device = nullptr;
    unmodelled(this, "ID3D11DeviceChild::GetDevice");
}

void Texture::GetType(D3D11_RESOURCE_DIMENSION* dimension)
{
    if (dimension)
        *dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    unmodelled(this, "ID3D11Resource::GetType");
}

void Texture::SetEvictionPriority(UINT)
{
    unmodelled(this, "ID3D11Resource::SetEvictionPriority");
}

UINT Texture::GetEvictionPriority()
{
    unmodelled(this, "ID3D11Resource::GetEvictionPriority");
    return 0;
}

#define SIM_DEFINE_DEVICE_CHILD(Class)                                                   \
    void Class::GetDevice(ID3D11Device** device)                                         \
    {                                                                                    \
        if (device)                                                                      \
            *device = nullptr;                                                           \
        unmodelled(this, "ID3D11DeviceChild::GetDevice");                                \
    }                                                                                    \
    HRESULT Class::GetPrivateData(REFGUID, UINT*, void*)                                 \
    {                                                                                    \
        return unmodelled(this, "ID3D11DeviceChild::GetPrivateData");                    \
    }                                                                                    \
    HRESULT Class::SetPrivateData(REFGUID, UINT, const void*)                            \
    {                                                                                    \
        return unmodelled(this, "ID3D11DeviceChild::SetPrivateData");                    \
    }                                                                                    \
    HRESULT Class::SetPrivateDataInterface(REFGUID, const IUnknown*)                     \
    {                                                                                    \
        return unmodelled(this, "ID3D11DeviceChild::SetPrivateDataInterface");           \
    }

SIM_DEFINE_DEVICE_CHILD(Context)
SIM_DEFINE_DEVICE_CHILD(SamplerState)

// --- IDXGIDevice ----------------------------------------------------------------------

HRESULT Device::CreateSurface(const DXGI_SURFACE_DESC*, UINT, DXGI_USAGE, const DXGI_SHARED_RESOURCE*,
                              IDXGISurface** surface)
{
    return unmodelledMaking(this, "IDXGIDevice::CreateSurface", surface);
}

HRESULT Device::QueryResourceResidency(IUnknown* const*, DXGI_RESIDENCY*, UINT)
{
    return unmodelled(this, "IDXGIDevice::QueryResourceResidency");
}

HRESULT Device::SetGPUThreadPriority(INT)
{
    return unmodelled(this, "IDXGIDevice::SetGPUThreadPriority");
}

HRESULT Device::GetGPUThreadPriority(INT*)
{
    return unmodelled(this, "IDXGIDevice::GetGPUThreadPriority");
}

// --- ID3D11Device ----------------------------------------------------------------------

HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC*, const D3D11_SUBRESOURCE_DATA*, ID3D11Buffer** buffer)
{
    return unmodelledMaking(this, "ID3D11Device::CreateBuffer", buffer);
}

HRESULT Device::CreateTexture1D(const D3D11_TEXTURE1D_DESC*, const D3D11_SUBRESOURCE_DATA*, ID3D11Texture1D** texture)
{
    return unmodelledMaking(this, "ID3D11Device::CreateTexture1D", texture);
}

HRESULT Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC*, const D3D11_SUBRESOURCE_DATA*, ID3D11Texture3D** texture)
{
    return unmodelledMaking(this, "ID3D11Device::CreateTexture3D", texture);
}

HRESULT Device::CreateUnorderedAccessView(ID3D11Resource*, const D3D11_UNORDERED_ACCESS_VIEW_DESC*,
                                          ID3D11UnorderedAccessView** view)
{
    return unmodelledMaking(this, "ID3D11Device::CreateUnorderedAccessView", view);
}

HRESULT Device::CreateDepthStencilView(ID3D11Resource*, const D3D11_DEPTH_STENCIL_VIEW_DESC*,
                                       ID3D11DepthStencilView** view)
{
    return unmodelledMaking(this, "ID3D11Device::CreateDepthStencilView", view);
}

HRESULT Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC*, UINT, const void*, SIZE_T,
                                  ID3D11InputLayout** layout)
{
    return unmodelledMaking(this, "ID3D11Device::CreateInputLayout", layout);
}

HRESULT Device::CreateGeometryShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11GeometryShader** shader)
{
    return unmodelledMaking(this, "ID3D11Device::CreateGeometryShader", shader);
}

HRESULT Device::CreateGeometryShaderWithStreamOutput(const void*, SIZE_T, const D3D11_SO_DECLARATION_ENTRY*, UINT,
                                                     const UINT*, UINT, UINT, ID3D11ClassLinkage*,
                                                     ID3D11GeometryShader** shader)
{
    return unmodelledMaking(this, "ID3D11Device::CreateGeometryShaderWithStreamOutput", shader);
}

HRESULT Device::CreateHullShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11HullShader** shader)
{
    return unmodelledMaking(this, "ID3D11Device::CreateHullShader", shader);
}

HRESULT Device::CreateDomainShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11DomainShader** shader)
{
    return unmodelledMaking(this, "ID3D11Device::CreateDomainShader", shader);
}

HRESULT Device::CreateComputeShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11ComputeShader** shader)
{
    return unmodelledMaking(this, "ID3D11Device::CreateComputeShader", shader);
}

HRESULT Device::CreateClassLinkage(ID3D11ClassLinkage** linkage)
{
    return unmodelledMaking(this, "ID3D11Device::CreateClassLinkage", linkage);
}

HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC*, ID3D11BlendState** state)
{
    return unmodelledMaking(this, "ID3D11Device::CreateBlendState", state);
}

HRESULT Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC*, ID3D11DepthStencilState** state)
{
    return unmodelledMaking(this, "ID3D11Device::CreateDepthStencilState", state);
}

HRESULT Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC*, ID3D11RasterizerState** state)
{
    return unmodelledMaking(this, "ID3D11Device::CreateRasterizerState", state);
}

HRESULT Device::CreateQuery(const D3D11_QUERY_DESC*, ID3D11Query** query)
{
    return unmodelledMaking(this, "ID3D11Device::CreateQuery", query);
}

HRESULT Device::CreatePredicate(const D3D11_QUERY_DESC*, ID3D11Predicate** predicate)
{
    return unmodelledMaking(this, "ID3D11Device::CreatePredicate", predicate);
}

HRESULT Device::CreateCounter(const D3D11_COUNTER_DESC*, ID3D11Counter** counter)
{
    return unmodelledMaking(this, "ID3D11Device::CreateCounter", counter);
}

HRESULT Device::CreateDeferredContext(UINT, ID3D11DeviceContext** context)
{
    return unmodelledMaking(this, "ID3D11Device::CreateDeferredContext", context);
}

HRESULT Device::OpenSharedResource(HANDLE, REFIID, void** opened)
{
    return unmodelledMaking(this, "ID3D11Device::OpenSharedResource", opened);
}

HRESULT Device::CheckFormatSupport(DXGI_FORMAT, UINT*)
{
    return unmodelled(this, "ID3D11Device::CheckFormatSupport");
}

HRESULT Device::CheckMultisampleQualityLevels(DXGI_FORMAT, UINT, UINT*)
{
    return unmodelled(this, "ID3D11Device::CheckMultisampleQualityLevels");
}

void Device::CheckCounterInfo(D3D11_COUNTER_INFO*)
{
    unmodelled(this, "ID3D11Device::CheckCounterInfo");
}

HRESULT Device::CheckCounter(const D3D11_COUNTER_DESC*, D3D11_COUNTER_TYPE*, UINT*, LPSTR, UINT*, LPSTR, UINT*, LPSTR,
                             UINT*)
{
    return unmodelled(this, "ID3D11Device::CheckCounter");
}

HRESULT Device::CheckFeatureSupport(D3D11_FEATURE, void*, UINT)
{
    return unmodelled(this, "ID3D11Device::CheckFeatureSupport");
}

D3D_FEATURE_LEVEL Device::GetFeatureLevel()
{
    unmodelled(this, "ID3D11Device::GetFeatureLevel");
    return featureLevel;
}

UINT Device::GetCreationFlags()
{
    unmodelled(this, "ID3D11Device::GetCreationFlags");
    return 0;
}

void Device::GetImmediateContext(ID3D11DeviceContext** immediate)
{
    unmodelledMaking(this, "ID3D11Device::GetImmediateContext", immediate);
}

HRESULT Device::SetExceptionMode(UINT)
{
    return unmodelled(this, "ID3D11Device::SetExceptionMode");
}

UINT Device::GetExceptionMode()
{
    unmodelled(this, "ID3D11Device::GetExceptionMode");
    return 0;
}

// --- IDXGIFactory ----------------------------------------------------------------------

HRESULT Factory::GetWindowAssociation(HWND* window)
{
    if (window)
        *window = nullptr;
    return unmodelled(this, "IDXGIFactory::GetWindowAssociation");
}

HRESULT Factory::CreateSoftwareAdapter(HMODULE, IDXGIAdapter** adapter)
{
    return unmodelledMaking(this, "IDXGIFactory::CreateSoftwareAdapter", adapter);
}

// --- IDXGIAdapter ----------------------------------------------------------------------

HRESULT Adapter::CheckInterfaceSupport(REFGUID, LARGE_INTEGER*)
{
    return unmodelled(this, "IDXGIAdapter::CheckInterfaceSupport");
}

// --- IDXGIOutput to IDXGIOutput6 ------------------------------------------------------

HRESULT Output::GetDisplayModeList(DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC*)
{
    return unmodelled(this, "IDXGIOutput::GetDisplayModeList");
}

HRESULT Output::FindClosestMatchingMode(const DXGI_MODE_DESC*, DXGI_MODE_DESC*, IUnknown*)
{
    return unmodelled(this, "IDXGIOutput::FindClosestMatchingMode");
}

HRESULT Output::WaitForVBlank()
{
    return unmodelled(this, "IDXGIOutput::WaitForVBlank");
}

HRESULT Output::TakeOwnership(IUnknown*, BOOL)
{
    return unmodelled(this, "IDXGIOutput::TakeOwnership");
}

void Output::ReleaseOwnership()
{
    unmodelled(this, "IDXGIOutput::ReleaseOwnership");
}

HRESULT Output::GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES*)
{
    return unmodelled(this, "IDXGIOutput::GetGammaControlCapabilities");
}

HRESULT Output::SetGammaControl(const DXGI_GAMMA_CONTROL*)
{
    return unmodelled(this, "IDXGIOutput::SetGammaControl");
}

HRESULT Output::GetGammaControl(DXGI_GAMMA_CONTROL*)
{
    return unmodelled(this, "IDXGIOutput::GetGammaControl");
}

HRESULT Output::SetDisplaySurface(IDXGISurface*)
{
    return unmodelled(this, "IDXGIOutput::SetDisplaySurface");
}

HRESULT Output::GetDisplaySurfaceData(IDXGISurface*)
{
    return unmodelled(this, "IDXGIOutput::GetDisplaySurfaceData");
}

HRESULT Output::GetFrameStatistics(DXGI_FRAME_STATISTICS*)
{
    return unmodelled(this, "IDXGIOutput::GetFrameStatistics");
}

HRESULT Output::GetDisplayModeList1(DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC1*)
{
    return unmodelled(this, "IDXGIOutput1::GetDisplayModeList1");
}

HRESULT Output::FindClosestMatchingMode1(const DXGI_MODE_DESC1*, DXGI_MODE_DESC1*, IUnknown*)
{
    return unmodelled(this, "IDXGIOutput1::FindClosestMatchingMode1");
}

HRESULT Output::GetDisplaySurfaceData1(IDXGIResource*)
{
    return unmodelled(this, "IDXGIOutput1::GetDisplaySurfaceData1");
}

HRESULT Output::DuplicateOutput(IUnknown*, IDXGIOutputDuplication** duplication)
{
    return unmodelledMaking(this, "IDXGIOutput1::DuplicateOutput", duplication);
}

BOOL Output::SupportsOverlays()
{
    unmodelled(this, "IDXGIOutput2::SupportsOverlays");
    return FALSE;
}

HRESULT Output::CheckOverlaySupport(DXGI_FORMAT, IUnknown*, UINT*)
{
    return unmodelled(this, "IDXGIOutput3::CheckOverlaySupport");
}

HRESULT Output::CheckOverlayColorSpaceSupport(DXGI_FORMAT, DXGI_COLOR_SPACE_TYPE, IUnknown*, UINT*)
{
    return unmodelled(this, "IDXGIOutput4::CheckOverlayColorSpaceSupport");
}

HRESULT Output::DuplicateOutput1(IUnknown*, UINT, UINT, const DXGI_FORMAT*, IDXGIOutputDuplication** duplication)
{
    return unmodelledMaking(this, "IDXGIOutput5::DuplicateOutput1", duplication);
}

HRESULT Output::CheckHardwareCompositionSupport(UINT*)
{
    return unmodelled(this, "IDXGIOutput6::CheckHardwareCompositionSupport");
}

} // namespace sim

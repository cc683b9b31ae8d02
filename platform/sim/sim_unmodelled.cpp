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

// --- ID3D11DeviceContext to ID3D11DeviceContext4 ----------------------------------------

void Context::VSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*)
{
    unmodelled(this, "ID3D11DeviceContext::VSSetConstantBuffers");
}

void Context::DrawIndexed(UINT, UINT, INT)
{
    unmodelled(this, "ID3D11DeviceContext::DrawIndexed");
}

HRESULT Context::Map(ID3D11Resource*, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE*)
{
    return unmodelled(this, "ID3D11DeviceContext::Map");
}

void Context::Unmap(ID3D11Resource*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::Unmap");
}

void Context::PSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*)
{
    unmodelled(this, "ID3D11DeviceContext::PSSetConstantBuffers");
}

void Context::IASetVertexBuffers(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::IASetVertexBuffers");
}

void Context::IASetIndexBuffer(ID3D11Buffer*, DXGI_FORMAT, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::IASetIndexBuffer");
}

void Context::DrawIndexedInstanced(UINT, UINT, UINT, INT, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::DrawIndexedInstanced");
}

void Context::DrawInstanced(UINT, UINT, UINT, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::DrawInstanced");
}

void Context::GSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*)
{
    unmodelled(this, "ID3D11DeviceContext::GSSetConstantBuffers");
}

void Context::VSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*)
{
    unmodelled(this, "ID3D11DeviceContext::VSSetShaderResources");
}

void Context::VSSetSamplers(UINT, UINT, ID3D11SamplerState* const*)
{
    unmodelled(this, "ID3D11DeviceContext::VSSetSamplers");
}

void Context::GSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*)
{
    unmodelled(this, "ID3D11DeviceContext::GSSetShaderResources");
}

void Context::GSSetSamplers(UINT, UINT, ID3D11SamplerState* const*)
{
    unmodelled(this, "ID3D11DeviceContext::GSSetSamplers");
}

void Context::OMSetRenderTargetsAndUnorderedAccessViews(UINT, ID3D11RenderTargetView* const*,
                                                        ID3D11DepthStencilView*, UINT, UINT,
                                                        ID3D11UnorderedAccessView* const*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::OMSetRenderTargetsAndUnorderedAccessViews");
}

void Context::DrawAuto()
{
    unmodelled(this, "ID3D11DeviceContext::DrawAuto");
}

void Context::DrawIndexedInstancedIndirect(ID3D11Buffer*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::DrawIndexedInstancedIndirect");
}

void Context::DrawInstancedIndirect(ID3D11Buffer*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::DrawInstancedIndirect");
}

void Context::Dispatch(UINT, UINT, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::Dispatch");
}

void Context::DispatchIndirect(ID3D11Buffer*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::DispatchIndirect");
}

void Context::RSSetScissorRects(UINT, const D3D11_RECT*)
{
    unmodelled(this, "ID3D11DeviceContext::RSSetScissorRects");
}

void Context::CopySubresourceRegion(ID3D11Resource*, UINT, UINT, UINT, UINT, ID3D11Resource*, UINT, const D3D11_BOX*)
{
    unmodelled(this, "ID3D11DeviceContext::CopySubresourceRegion");
}

void Context::CopyResource(ID3D11Resource*, ID3D11Resource*)
{
    unmodelled(this, "ID3D11DeviceContext::CopyResource");
}

void Context::UpdateSubresource(ID3D11Resource*, UINT, const D3D11_BOX*, const void*, UINT, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::UpdateSubresource");
}

void Context::CopyStructureCount(ID3D11Buffer*, UINT, ID3D11UnorderedAccessView*)
{
    unmodelled(this, "ID3D11DeviceContext::CopyStructureCount");
}

void Context::ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::ClearUnorderedAccessViewUint");
}

void Context::ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView*, const FLOAT*)
{
    unmodelled(this, "ID3D11DeviceContext::ClearUnorderedAccessViewFloat");
}

void Context::ClearDepthStencilView(ID3D11DepthStencilView*, UINT, FLOAT, UINT8)
{
    unmodelled(this, "ID3D11DeviceContext::ClearDepthStencilView");
}

void Context::GenerateMips(ID3D11ShaderResourceView*)
{
    unmodelled(this, "ID3D11DeviceContext::GenerateMips");
}

void Context::SetResourceMinLOD(ID3D11Resource*, FLOAT)
{
    unmodelled(this, "ID3D11DeviceContext::SetResourceMinLOD");
}

FLOAT Context::GetResourceMinLOD(ID3D11Resource*)
{
    unmodelled(this, "ID3D11DeviceContext::GetResourceMinLOD");
    return {};
}

void Context::ResolveSubresource(ID3D11Resource*, UINT, ID3D11Resource*, UINT, DXGI_FORMAT)
{
    unmodelled(this, "ID3D11DeviceContext::ResolveSubresource");
}

void Context::ExecuteCommandList(ID3D11CommandList*, BOOL)
{
    unmodelled(this, "ID3D11DeviceContext::ExecuteCommandList");
}

void Context::HSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*)
{
    unmodelled(this, "ID3D11DeviceContext::HSSetShaderResources");
}

void Context::HSSetSamplers(UINT, UINT, ID3D11SamplerState* const*)
{
    unmodelled(this, "ID3D11DeviceContext::HSSetSamplers");
}

void Context::HSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*)
{
    unmodelled(this, "ID3D11DeviceContext::HSSetConstantBuffers");
}

void Context::DSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*)
{
    unmodelled(this, "ID3D11DeviceContext::DSSetShaderResources");
}

void Context::DSSetSamplers(UINT, UINT, ID3D11SamplerState* const*)
{
    unmodelled(this, "ID3D11DeviceContext::DSSetSamplers");
}

void Context::DSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*)
{
    unmodelled(this, "ID3D11DeviceContext::DSSetConstantBuffers");
}

void Context::CSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*)
{
    unmodelled(this, "ID3D11DeviceContext::CSSetShaderResources");
}

void Context::CSSetUnorderedAccessViews(UINT, UINT, ID3D11UnorderedAccessView* const*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::CSSetUnorderedAccessViews");
}

void Context::CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext::CSSetShader");
}

void Context::CSSetSamplers(UINT, UINT, ID3D11SamplerState* const*)
{
    unmodelled(this, "ID3D11DeviceContext::CSSetSamplers");
}

void Context::CSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*)
{
    unmodelled(this, "ID3D11DeviceContext::CSSetConstantBuffers");
}

void Context::VSGetConstantBuffers(UINT, UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::VSGetConstantBuffers");
}

void Context::PSGetShaderResources(UINT, UINT, ID3D11ShaderResourceView**)
{
    unmodelled(this, "ID3D11DeviceContext::PSGetShaderResources");
}

void Context::PSGetShader(ID3D11PixelShader**, ID3D11ClassInstance**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::PSGetShader");
}

void Context::PSGetSamplers(UINT, UINT, ID3D11SamplerState**)
{
    unmodelled(this, "ID3D11DeviceContext::PSGetSamplers");
}

void Context::VSGetShader(ID3D11VertexShader**, ID3D11ClassInstance**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::VSGetShader");
}

void Context::PSGetConstantBuffers(UINT, UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::PSGetConstantBuffers");
}

void Context::IAGetInputLayout(ID3D11InputLayout**)
{
    unmodelled(this, "ID3D11DeviceContext::IAGetInputLayout");
}

void Context::IAGetVertexBuffers(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::IAGetVertexBuffers");
}

void Context::IAGetIndexBuffer(ID3D11Buffer**, DXGI_FORMAT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::IAGetIndexBuffer");
}

void Context::GSGetConstantBuffers(UINT, UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::GSGetConstantBuffers");
}

void Context::GSGetShader(ID3D11GeometryShader**, ID3D11ClassInstance**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::GSGetShader");
}

void Context::IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY*)
{
    unmodelled(this, "ID3D11DeviceContext::IAGetPrimitiveTopology");
}

void Context::VSGetShaderResources(UINT, UINT, ID3D11ShaderResourceView**)
{
    unmodelled(this, "ID3D11DeviceContext::VSGetShaderResources");
}

void Context::VSGetSamplers(UINT, UINT, ID3D11SamplerState**)
{
    unmodelled(this, "ID3D11DeviceContext::VSGetSamplers");
}

void Context::GetPredication(ID3D11Predicate**, BOOL*)
{
    unmodelled(this, "ID3D11DeviceContext::GetPredication");
}

void Context::GSGetShaderResources(UINT, UINT, ID3D11ShaderResourceView**)
{
    unmodelled(this, "ID3D11DeviceContext::GSGetShaderResources");
}

void Context::GSGetSamplers(UINT, UINT, ID3D11SamplerState**)
{
    unmodelled(this, "ID3D11DeviceContext::GSGetSamplers");
}

void Context::OMGetRenderTargets(UINT, ID3D11RenderTargetView**, ID3D11DepthStencilView**)
{
    unmodelled(this, "ID3D11DeviceContext::OMGetRenderTargets");
}

void Context::OMGetRenderTargetsAndUnorderedAccessViews(UINT, ID3D11RenderTargetView**, ID3D11DepthStencilView**,
                                                        UINT, UINT, ID3D11UnorderedAccessView**)
{
    unmodelled(this, "ID3D11DeviceContext::OMGetRenderTargetsAndUnorderedAccessViews");
}

void Context::OMGetBlendState(ID3D11BlendState**, FLOAT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::OMGetBlendState");
}

void Context::OMGetDepthStencilState(ID3D11DepthStencilState**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::OMGetDepthStencilState");
}

void Context::SOGetTargets(UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::SOGetTargets");
}

void Context::RSGetState(ID3D11RasterizerState**)
{
    unmodelled(this, "ID3D11DeviceContext::RSGetState");
}

void Context::RSGetViewports(UINT*, D3D11_VIEWPORT*)
{
    unmodelled(this, "ID3D11DeviceContext::RSGetViewports");
}

void Context::RSGetScissorRects(UINT*, D3D11_RECT*)
{
    unmodelled(this, "ID3D11DeviceContext::RSGetScissorRects");
}

void Context::HSGetShaderResources(UINT, UINT, ID3D11ShaderResourceView**)
{
    unmodelled(this, "ID3D11DeviceContext::HSGetShaderResources");
}

void Context::HSGetShader(ID3D11HullShader**, ID3D11ClassInstance**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::HSGetShader");
}

void Context::HSGetSamplers(UINT, UINT, ID3D11SamplerState**)
{
    unmodelled(this, "ID3D11DeviceContext::HSGetSamplers");
}

void Context::HSGetConstantBuffers(UINT, UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::HSGetConstantBuffers");
}

void Context::DSGetShaderResources(UINT, UINT, ID3D11ShaderResourceView**)
{
    unmodelled(this, "ID3D11DeviceContext::DSGetShaderResources");
}

void Context::DSGetShader(ID3D11DomainShader**, ID3D11ClassInstance**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::DSGetShader");
}

void Context::DSGetSamplers(UINT, UINT, ID3D11SamplerState**)
{
    unmodelled(this, "ID3D11DeviceContext::DSGetSamplers");
}

void Context::DSGetConstantBuffers(UINT, UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::DSGetConstantBuffers");
}

void Context::CSGetShaderResources(UINT, UINT, ID3D11ShaderResourceView**)
{
    unmodelled(this, "ID3D11DeviceContext::CSGetShaderResources");
}

void Context::CSGetUnorderedAccessViews(UINT, UINT, ID3D11UnorderedAccessView**)
{
    unmodelled(this, "ID3D11DeviceContext::CSGetUnorderedAccessViews");
}

void Context::CSGetShader(ID3D11ComputeShader**, ID3D11ClassInstance**, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext::CSGetShader");
}

void Context::CSGetSamplers(UINT, UINT, ID3D11SamplerState**)
{
    unmodelled(this, "ID3D11DeviceContext::CSGetSamplers");
}

void Context::CSGetConstantBuffers(UINT, UINT, ID3D11Buffer**)
{
    unmodelled(this, "ID3D11DeviceContext::CSGetConstantBuffers");
}

D3D11_DEVICE_CONTEXT_TYPE Context::GetType()
{
    unmodelled(this, "ID3D11DeviceContext::GetType");
    return {};
}

UINT Context::GetContextFlags()
{
    unmodelled(this, "ID3D11DeviceContext::GetContextFlags");
    return {};
}

HRESULT Context::FinishCommandList(BOOL, ID3D11CommandList**)
{
    return unmodelled(this, "ID3D11DeviceContext::FinishCommandList");
}

void Context::CopySubresourceRegion1(ID3D11Resource*, UINT, UINT, UINT, UINT, ID3D11Resource*, UINT,
                                     const D3D11_BOX*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext1::CopySubresourceRegion1");
}

void Context::UpdateSubresource1(ID3D11Resource*, UINT, const D3D11_BOX*, const void*, UINT, UINT, UINT)
{
    unmodelled(this, "ID3D11DeviceContext1::UpdateSubresource1");
}

void Context::DiscardResource(ID3D11Resource*)
{
    unmodelled(this, "ID3D11DeviceContext1::DiscardResource");
}

void Context::DiscardView(ID3D11View*)
{
    unmodelled(this, "ID3D11DeviceContext1::DiscardView");
}

void Context::VSSetConstantBuffers1(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::VSSetConstantBuffers1");
}

void Context::HSSetConstantBuffers1(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::HSSetConstantBuffers1");
}

void Context::DSSetConstantBuffers1(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::DSSetConstantBuffers1");
}

void Context::GSSetConstantBuffers1(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::GSSetConstantBuffers1");
}

void Context::PSSetConstantBuffers1(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::PSSetConstantBuffers1");
}

void Context::CSSetConstantBuffers1(UINT, UINT, ID3D11Buffer* const*, const UINT*, const UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::CSSetConstantBuffers1");
}

void Context::VSGetConstantBuffers1(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::VSGetConstantBuffers1");
}

void Context::HSGetConstantBuffers1(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::HSGetConstantBuffers1");
}

void Context::DSGetConstantBuffers1(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::DSGetConstantBuffers1");
}

void Context::GSGetConstantBuffers1(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::GSGetConstantBuffers1");
}

void Context::PSGetConstantBuffers1(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::PSGetConstantBuffers1");
}

void Context::CSGetConstantBuffers1(UINT, UINT, ID3D11Buffer**, UINT*, UINT*)
{
    unmodelled(this, "ID3D11DeviceContext1::CSGetConstantBuffers1");
}

void Context::SwapDeviceContextState(ID3DDeviceContextState*, ID3DDeviceContextState**)
{
    unmodelled(this, "ID3D11DeviceContext1::SwapDeviceContextState");
}

void Context::ClearView(ID3D11View*, const FLOAT*, const D3D11_RECT*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext1::ClearView");
}

void Context::DiscardView1(ID3D11View*, const D3D11_RECT*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext1::DiscardView1");
}

HRESULT Context::UpdateTileMappings(ID3D11Resource*, UINT, const D3D11_TILED_RESOURCE_COORDINATE*,
                                    const D3D11_TILE_REGION_SIZE*, ID3D11Buffer*, UINT, const UINT*, const UINT*,
                                    const UINT*, UINT)
{
    return unmodelled(this, "ID3D11DeviceContext2::UpdateTileMappings");
}

HRESULT Context::CopyTileMappings(ID3D11Resource*, const D3D11_TILED_RESOURCE_COORDINATE*, ID3D11Resource*,
                                  const D3D11_TILED_RESOURCE_COORDINATE*, const D3D11_TILE_REGION_SIZE*, UINT)
{
    return unmodelled(this, "ID3D11DeviceContext2::CopyTileMappings");
}

void Context::CopyTiles(ID3D11Resource*, const D3D11_TILED_RESOURCE_COORDINATE*, const D3D11_TILE_REGION_SIZE*,
                        ID3D11Buffer*, UINT64, UINT)
{
    unmodelled(this, "ID3D11DeviceContext2::CopyTiles");
}

void Context::UpdateTiles(ID3D11Resource*, const D3D11_TILED_RESOURCE_COORDINATE*, const D3D11_TILE_REGION_SIZE*,
                          const void*, UINT)
{
    unmodelled(this, "ID3D11DeviceContext2::UpdateTiles");
}

HRESULT Context::ResizeTilePool(ID3D11Buffer*, UINT64)
{
    return unmodelled(this, "ID3D11DeviceContext2::ResizeTilePool");
}

void Context::TiledResourceBarrier(ID3D11DeviceChild*, ID3D11DeviceChild*)
{
    unmodelled(this, "ID3D11DeviceContext2::TiledResourceBarrier");
}

BOOL Context::IsAnnotationEnabled()
{
    unmodelled(this, "ID3D11DeviceContext2::IsAnnotationEnabled");
    return {};
}

void Context::SetMarkerInt(LPCWSTR, INT)
{
    unmodelled(this, "ID3D11DeviceContext2::SetMarkerInt");
}

void Context::BeginEventInt(LPCWSTR, INT)
{
    unmodelled(this, "ID3D11DeviceContext2::BeginEventInt");
}

void Context::EndEvent()
{
    unmodelled(this, "ID3D11DeviceContext2::EndEvent");
}

void Context::Flush1(D3D11_CONTEXT_TYPE, HANDLE)
{
    unmodelled(this, "ID3D11DeviceContext3::Flush1");
}

void Context::SetHardwareProtectionState(BOOL)
{
    unmodelled(this, "ID3D11DeviceContext3::SetHardwareProtectionState");
}

void Context::GetHardwareProtectionState(BOOL*)
{
    unmodelled(this, "ID3D11DeviceContext3::GetHardwareProtectionState");
}

// --- ID3D11Device1 to ID3D11Device5 ---------------------------------------------------------

void Device::GetImmediateContext1(ID3D11DeviceContext1**)
{
    unmodelled(this, "ID3D11Device1::GetImmediateContext1");
}

HRESULT Device::CreateDeferredContext1(UINT, ID3D11DeviceContext1**)
{
    return unmodelled(this, "ID3D11Device1::CreateDeferredContext1");
}

HRESULT Device::CreateBlendState1(const D3D11_BLEND_DESC1*, ID3D11BlendState1**)
{
    return unmodelled(this, "ID3D11Device1::CreateBlendState1");
}

HRESULT Device::CreateRasterizerState1(const D3D11_RASTERIZER_DESC1*, ID3D11RasterizerState1**)
{
    return unmodelled(this, "ID3D11Device1::CreateRasterizerState1");
}

HRESULT Device::CreateDeviceContextState(UINT, const D3D_FEATURE_LEVEL*, UINT, UINT, REFIID, D3D_FEATURE_LEVEL*,
                                         ID3DDeviceContextState**)
{
    return unmodelled(this, "ID3D11Device1::CreateDeviceContextState");
}

HRESULT Device::OpenSharedResource1(HANDLE, REFIID, void**)
{
    return unmodelled(this, "ID3D11Device1::OpenSharedResource1");
}

HRESULT Device::OpenSharedResourceByName(LPCWSTR, DWORD, REFIID, void**)
{
    return unmodelled(this, "ID3D11Device1::OpenSharedResourceByName");
}

void Device::GetImmediateContext2(ID3D11DeviceContext2**)
{
    unmodelled(this, "ID3D11Device2::GetImmediateContext2");
}

HRESULT Device::CreateDeferredContext2(UINT, ID3D11DeviceContext2**)
{
    return unmodelled(this, "ID3D11Device2::CreateDeferredContext2");
}

void Device::GetResourceTiling(ID3D11Resource*, UINT*, D3D11_PACKED_MIP_DESC*, D3D11_TILE_SHAPE*, UINT*, UINT,
                               D3D11_SUBRESOURCE_TILING*)
{
    unmodelled(this, "ID3D11Device2::GetResourceTiling");
}

HRESULT Device::CheckMultisampleQualityLevels1(DXGI_FORMAT, UINT, UINT, UINT*)
{
    return unmodelled(this, "ID3D11Device2::CheckMultisampleQualityLevels1");
}

HRESULT Device::CreateTexture2D1(const D3D11_TEXTURE2D_DESC1*, const D3D11_SUBRESOURCE_DATA*, ID3D11Texture2D1**)
{
    return unmodelled(this, "ID3D11Device3::CreateTexture2D1");
}

HRESULT Device::CreateTexture3D1(const D3D11_TEXTURE3D_DESC1*, const D3D11_SUBRESOURCE_DATA*, ID3D11Texture3D1**)
{
    return unmodelled(this, "ID3D11Device3::CreateTexture3D1");
}

HRESULT Device::CreateRasterizerState2(const D3D11_RASTERIZER_DESC2*, ID3D11RasterizerState2**)
{
    return unmodelled(this, "ID3D11Device3::CreateRasterizerState2");
}

HRESULT Device::CreateShaderResourceView1(ID3D11Resource*, const D3D11_SHADER_RESOURCE_VIEW_DESC1*,
                                          ID3D11ShaderResourceView1**)
{
    return unmodelled(this, "ID3D11Device3::CreateShaderResourceView1");
}

HRESULT Device::CreateUnorderedAccessView1(ID3D11Resource*, const D3D11_UNORDERED_ACCESS_VIEW_DESC1*,
                                           ID3D11UnorderedAccessView1**)
{
    return unmodelled(this, "ID3D11Device3::CreateUnorderedAccessView1");
}

HRESULT Device::CreateRenderTargetView1(ID3D11Resource*, const D3D11_RENDER_TARGET_VIEW_DESC1*,
                                        ID3D11RenderTargetView1**)
{
    return unmodelled(this, "ID3D11Device3::CreateRenderTargetView1");
}

HRESULT Device::CreateQuery1(const D3D11_QUERY_DESC1*, ID3D11Query1**)
{
    return unmodelled(this, "ID3D11Device3::CreateQuery1");
}

void Device::GetImmediateContext3(ID3D11DeviceContext3**)
{
    unmodelled(this, "ID3D11Device3::GetImmediateContext3");
}

HRESULT Device::CreateDeferredContext3(UINT, ID3D11DeviceContext3**)
{
    return unmodelled(this, "ID3D11Device3::CreateDeferredContext3");
}

void Device::WriteToSubresource(ID3D11Resource*, UINT, const D3D11_BOX*, const void*, UINT, UINT)
{
    unmodelled(this, "ID3D11Device3::WriteToSubresource");
}

void Device::ReadFromSubresource(void*, UINT, UINT, ID3D11Resource*, UINT, const D3D11_BOX*)
{
    unmodelled(this, "ID3D11Device3::ReadFromSubresource");
}

HRESULT Device::RegisterDeviceRemovedEvent(HANDLE, DWORD*)
{
    return unmodelled(this, "ID3D11Device4::RegisterDeviceRemovedEvent");
}

void Device::UnregisterDeviceRemoved(DWORD)
{
    unmodelled(this, "ID3D11Device4::UnregisterDeviceRemoved");
}

} // namespace sim

// Methods that the platform's interfaces have in their method tables, in the
// platform's order, but that the simulation does not model. Each call is
// logged, recorded as a misuse and fails with E_NOTIMPL (its outputs null),
// so that a caller that reaches one, a wrong slot included, never passes
// unnoticed.
#pragma once

#include "sim_core.h"

namespace sim {

HRESULT unmodelled(const Object* object, const char* name);

} // namespace sim

#define SIM_UNMODELLED_PRIVATE_DATA                                                                      \
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT dataSize, const void* data) override;   \
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID name, const IUnknown* object) override;   \
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* dataSize, void* data) override;

// ID3D11DeviceChild's own methods.
#define SIM_UNMODELLED_DEVICE_CHILD                                                                      \
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override;                                   \
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* dataSize, void* data) override;        \
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT dataSize, const void* data) override;   \
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID name, const IUnknown* object) override;

// ID3D11Resource's own methods.
#define SIM_UNMODELLED_RESOURCE                                                                          \
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) override;                       \
    void STDMETHODCALLTYPE SetEvictionPriority(UINT priority) override;                                 \
    UINT STDMETHODCALLTYPE GetEvictionPriority() override;

#define SIM_UNMODELLED_DXGI_DEVICE                                                                       \
    HRESULT STDMETHODCALLTYPE CreateSurface(const DXGI_SURFACE_DESC* desc, UINT surfaceCount,            \
                                            DXGI_USAGE usage, const DXGI_SHARED_RESOURCE* sharedResource, \
                                            IDXGISurface** surface) override;                            \
    HRESULT STDMETHODCALLTYPE QueryResourceResidency(IUnknown* const* resources, DXGI_RESIDENCY* residency, \
                                                     UINT resourceCount) override;                        \
    HRESULT STDMETHODCALLTYPE SetGPUThreadPriority(INT priority) override;                               \
    HRESULT STDMETHODCALLTYPE GetGPUThreadPriority(INT* priority) override;

#define SIM_UNMODELLED_D3D11_DEVICE                                                                      \
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData, \
                                           ID3D11Buffer** buffer) override;                              \
    HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc,                          \
                                              const D3D11_SUBRESOURCE_DATA* initialData,                 \
                                              ID3D11Texture1D** texture) override;                       \
    HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc,                          \
                                              const D3D11_SUBRESOURCE_DATA* initialData,                 \
                                              ID3D11Texture3D** texture) override;                       \
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* resource,                        \
                                                        const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,    \
                                                        ID3D11UnorderedAccessView** view) override;      \
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* resource,                           \
                                                     const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,          \
                                                     ID3D11DepthStencilView** view) override;            \
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT elementCount, \
                                                const void* bytecode, SIZE_T bytecodeLength,             \
                                                ID3D11InputLayout** layout) override;                    \
    HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* bytecode, SIZE_T bytecodeLength,          \
                                                   ID3D11ClassLinkage* classLinkage,                     \
                                                   ID3D11GeometryShader** shader) override;              \
    HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(                                      \
        const void* bytecode, SIZE_T bytecodeLength, const D3D11_SO_DECLARATION_ENTRY* declaration, UINT entryCount, \
        const UINT* bufferStrides, UINT strideCount, UINT rasterizedStream, ID3D11ClassLinkage* classLinkage, \
        ID3D11GeometryShader** shader) override;                                                         \
    HRESULT STDMETHODCALLTYPE CreateHullShader(const void* bytecode, SIZE_T bytecodeLength,              \
                                               ID3D11ClassLinkage* classLinkage, ID3D11HullShader** shader) override; \
    HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* bytecode, SIZE_T bytecodeLength,            \
                                                 ID3D11ClassLinkage* classLinkage,                       \
                                                 ID3D11DomainShader** shader) override;                  \
    HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* bytecode, SIZE_T bytecodeLength,           \
                                                  ID3D11ClassLinkage* classLinkage,                      \
                                                  ID3D11ComputeShader** shader) override;                \
    HRESULT STDMETHODCALLTYPE CreateClassLinkage(ID3D11ClassLinkage** linkage) override;                 \
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override; \
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,              \
                                                      ID3D11DepthStencilState** state) override;         \
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,                   \
                                                    ID3D11RasterizerState** state) override;             \
    HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) override; \
    HRESULT STDMETHODCALLTYPE CreateCounter(const D3D11_COUNTER_DESC* desc, ID3D11Counter** counter) override; \
    HRESULT STDMETHODCALLTYPE CreateDeferredContext(UINT contextFlags, ID3D11DeviceContext** context) override; \
    HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT format, UINT* support) override;            \
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount,        \
                                                            UINT* qualityLevels) override;               \
    void STDMETHODCALLTYPE CheckCounterInfo(D3D11_COUNTER_INFO* info) override;                          \
    HRESULT STDMETHODCALLTYPE CheckCounter(const D3D11_COUNTER_DESC* desc, D3D11_COUNTER_TYPE* type,     \
                                           UINT* activeCounters, LPSTR name, UINT* nameLength, LPSTR units, \
                                           UINT* unitsLength, LPSTR description,                         \
                                           UINT* descriptionLength) override;                            \
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT dataSize) override; \
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override;                                      \
    UINT STDMETHODCALLTYPE GetCreationFlags() override;                                                  \
    HRESULT STDMETHODCALLTYPE SetExceptionMode(UINT raiseFlags) override;                                \
    UINT STDMETHODCALLTYPE GetExceptionMode() override;

#define SIM_UNMODELLED_DXGI_FACTORY                                                                      \
    HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND* window) override;                               \
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE module, IDXGIAdapter** adapter) override;

#define SIM_UNMODELLED_DXGI_ADAPTER                                                                      \
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID interfaceName, LARGE_INTEGER* umdVersion) override;

#define SIM_UNMODELLED_DXGI_OUTPUT                                                                       \
    HRESULT STDMETHODCALLTYPE GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* modeCount,        \
                                                 DXGI_MODE_DESC* modes) override;                        \
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest, \
                                                      IUnknown* device) override;                        \
    HRESULT STDMETHODCALLTYPE WaitForVBlank() override;                                                  \
    HRESULT STDMETHODCALLTYPE TakeOwnership(IUnknown* device, BOOL exclusive) override;                  \
    void STDMETHODCALLTYPE ReleaseOwnership() override;                                                  \
    HRESULT STDMETHODCALLTYPE GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* capabilities) override; \
    HRESULT STDMETHODCALLTYPE SetGammaControl(const DXGI_GAMMA_CONTROL* control) override;               \
    HRESULT STDMETHODCALLTYPE GetGammaControl(DXGI_GAMMA_CONTROL* control) override;                     \
    HRESULT STDMETHODCALLTYPE SetDisplaySurface(IDXGISurface* surface) override;                         \
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData(IDXGISurface* surface) override;                     \
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS* statistics) override;            \
    HRESULT STDMETHODCALLTYPE GetDisplayModeList1(DXGI_FORMAT format, UINT flags, UINT* modeCount,       \
                                                  DXGI_MODE_DESC1* modes) override;                      \
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode1(const DXGI_MODE_DESC1* mode, DXGI_MODE_DESC1* closest, \
                                                       IUnknown* device) override;                       \
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData1(IDXGIResource* destination) override;               \
    HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown* device, IDXGIOutputDuplication** duplication) override; \
    BOOL STDMETHODCALLTYPE SupportsOverlays() override;                                                  \
    HRESULT STDMETHODCALLTYPE CheckOverlaySupport(DXGI_FORMAT format, IUnknown* device, UINT* flags) override; \
    HRESULT STDMETHODCALLTYPE CheckOverlayColorSpaceSupport(DXGI_FORMAT format, DXGI_COLOR_SPACE_TYPE colorSpace, \
                                                            IUnknown* device, UINT* flags) override;     \
    HRESULT STDMETHODCALLTYPE DuplicateOutput1(IUnknown* device, UINT flags, UINT formatCount,           \
                                               const DXGI_FORMAT* formats,                               \
                                               IDXGIOutputDuplication** duplication) override;           \
    HRESULT STDMETHODCALLTYPE CheckHardwareCompositionSupport(UINT* flags) override;

#define SIM_UNMODELLED_D3D11_CONTEXT                                                                                   \
    void STDMETHODCALLTYPE VSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override; \
    void STDMETHODCALLTYPE DrawIndexed(UINT indexCount, UINT startIndexLocation, INT baseVertexLocation) override;     \
    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags, D3D11_MAPPED_SUBRESOURCE* mapped) override; \
    void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) override;                                 \
    void STDMETHODCALLTYPE PSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override; \
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* vertexBuffers, const UINT* strides, const UINT* offsets) override; \
    void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* indexBuffer, DXGI_FORMAT format, UINT offset) override;      \
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount, UINT startIndexLocation, INT baseVertexLocation, UINT startInstanceLocation) override; \
    void STDMETHODCALLTYPE DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertexLocation, UINT startInstanceLocation) override; \
    void STDMETHODCALLTYPE GSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override; \
    void STDMETHODCALLTYPE VSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override; \
    void STDMETHODCALLTYPE VSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override; \
    void STDMETHODCALLTYPE GSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override; \
    void STDMETHODCALLTYPE GSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override; \
    void STDMETHODCALLTYPE OMSetRenderTargetsAndUnorderedAccessViews(UINT numRTVs, ID3D11RenderTargetView* const* renderTargetViews, ID3D11DepthStencilView* depthStencilView, UINT uavStartSlot, UINT numUAVs, ID3D11UnorderedAccessView* const* unorderedAccessViews, const UINT* uavInitialCounts) override; \
    void STDMETHODCALLTYPE DrawAuto() override;                                                                        \
    void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) override; \
    void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) override; \
    void STDMETHODCALLTYPE Dispatch(UINT threadGroupCountX, UINT threadGroupCountY, UINT threadGroupCountZ) override;  \
    void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) override;      \
    void STDMETHODCALLTYPE RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) override;                         \
    void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* dstResource, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ, ID3D11Resource* srcResource, UINT srcSubresource, const D3D11_BOX* srcBox) override; \
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource) override;            \
    void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) override; \
    void STDMETHODCALLTYPE CopyStructureCount(ID3D11Buffer* dstBuffer, UINT dstAlignedByteOffset, ID3D11UnorderedAccessView* srcView) override; \
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* unorderedAccessView, const UINT values[4]) override; \
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* unorderedAccessView, const FLOAT values[4]) override; \
    void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* depthStencilView, UINT clearFlags, FLOAT depth, UINT8 stencil) override; \
    void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* shaderResourceView) override;                        \
    void STDMETHODCALLTYPE SetResourceMinLOD(ID3D11Resource* resource, FLOAT minLOD) override;                         \
    FLOAT STDMETHODCALLTYPE GetResourceMinLOD(ID3D11Resource* resource) override;                                      \
    void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* dstResource, UINT dstSubresource, ID3D11Resource* srcResource, UINT srcSubresource, DXGI_FORMAT format) override; \
    void STDMETHODCALLTYPE ExecuteCommandList(ID3D11CommandList* commandList, BOOL restoreContextState) override;      \
    void STDMETHODCALLTYPE HSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override; \
    void STDMETHODCALLTYPE HSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override; \
    void STDMETHODCALLTYPE HSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override; \
    void STDMETHODCALLTYPE DSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override; \
    void STDMETHODCALLTYPE DSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override; \
    void STDMETHODCALLTYPE DSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override; \
    void STDMETHODCALLTYPE CSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override; \
    void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT startSlot, UINT numUAVs, ID3D11UnorderedAccessView* const* unorderedAccessViews, const UINT* uavInitialCounts) override; \
    void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) override; \
    void STDMETHODCALLTYPE CSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override; \
    void STDMETHODCALLTYPE CSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override; \
    void STDMETHODCALLTYPE VSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;     \
    void STDMETHODCALLTYPE PSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override; \
    void STDMETHODCALLTYPE PSGetShader(ID3D11PixelShader** shader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override; \
    void STDMETHODCALLTYPE PSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;    \
    void STDMETHODCALLTYPE VSGetShader(ID3D11VertexShader** shader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override; \
    void STDMETHODCALLTYPE PSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;     \
    void STDMETHODCALLTYPE IAGetInputLayout(ID3D11InputLayout** inputLayout) override;                                 \
    void STDMETHODCALLTYPE IAGetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** vertexBuffers, UINT* strides, UINT* offsets) override; \
    void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D11Buffer** indexBuffer, DXGI_FORMAT* format, UINT* offset) override;   \
    void STDMETHODCALLTYPE GSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;     \
    void STDMETHODCALLTYPE GSGetShader(ID3D11GeometryShader** shader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override; \
    void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) override;                        \
    void STDMETHODCALLTYPE VSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override; \
    void STDMETHODCALLTYPE VSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;    \
    void STDMETHODCALLTYPE GetPredication(ID3D11Predicate** predicate, BOOL* predicateValue) override;                 \
    void STDMETHODCALLTYPE GSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override; \
    void STDMETHODCALLTYPE GSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;    \
    void STDMETHODCALLTYPE OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** renderTargetViews, ID3D11DepthStencilView** depthStencilView) override; \
    void STDMETHODCALLTYPE OMGetRenderTargetsAndUnorderedAccessViews(UINT numRTVs, ID3D11RenderTargetView** renderTargetViews, ID3D11DepthStencilView** depthStencilView, UINT uavStartSlot, UINT numUAVs, ID3D11UnorderedAccessView** unorderedAccessViews) override; \
    void STDMETHODCALLTYPE OMGetBlendState(ID3D11BlendState** blendState, FLOAT blendFactor[4], UINT* sampleMask) override; \
    void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D11DepthStencilState** depthStencilState, UINT* stencilRef) override; \
    void STDMETHODCALLTYPE SOGetTargets(UINT numBuffers, ID3D11Buffer** targets) override;                             \
    void STDMETHODCALLTYPE RSGetState(ID3D11RasterizerState** rasterizerState) override;                               \
    void STDMETHODCALLTYPE RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) override;                     \
    void STDMETHODCALLTYPE RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) override;                              \
    void STDMETHODCALLTYPE HSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override; \
    void STDMETHODCALLTYPE HSGetShader(ID3D11HullShader** shader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override; \
    void STDMETHODCALLTYPE HSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;    \
    void STDMETHODCALLTYPE HSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;     \
    void STDMETHODCALLTYPE DSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override; \
    void STDMETHODCALLTYPE DSGetShader(ID3D11DomainShader** shader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override; \
    void STDMETHODCALLTYPE DSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;    \
    void STDMETHODCALLTYPE DSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;     \
    void STDMETHODCALLTYPE CSGetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView** views) override; \
    void STDMETHODCALLTYPE CSGetUnorderedAccessViews(UINT startSlot, UINT numUAVs, ID3D11UnorderedAccessView** unorderedAccessViews) override; \
    void STDMETHODCALLTYPE CSGetShader(ID3D11ComputeShader** shader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override; \
    void STDMETHODCALLTYPE CSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;    \
    void STDMETHODCALLTYPE CSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) override;     \
    D3D11_DEVICE_CONTEXT_TYPE STDMETHODCALLTYPE GetType() override;                                                    \
    UINT STDMETHODCALLTYPE GetContextFlags() override;                                                                 \
    HRESULT STDMETHODCALLTYPE FinishCommandList(BOOL restoreDeferredContextState, ID3D11CommandList** commandList) override; \
    void STDMETHODCALLTYPE CopySubresourceRegion1(ID3D11Resource* dstResource, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ, ID3D11Resource* srcResource, UINT srcSubresource, const D3D11_BOX* srcBox, UINT copyFlags) override; \
    void STDMETHODCALLTYPE UpdateSubresource1(ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch, UINT srcDepthPitch, UINT copyFlags) override; \
    void STDMETHODCALLTYPE DiscardResource(ID3D11Resource* resource) override;                                         \
    void STDMETHODCALLTYPE DiscardView(ID3D11View* resourceView) override;                                             \
    void STDMETHODCALLTYPE VSSetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* firstConstant, const UINT* numConstants) override; \
    void STDMETHODCALLTYPE HSSetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* firstConstant, const UINT* numConstants) override; \
    void STDMETHODCALLTYPE DSSetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* firstConstant, const UINT* numConstants) override; \
    void STDMETHODCALLTYPE GSSetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* firstConstant, const UINT* numConstants) override; \
    void STDMETHODCALLTYPE PSSetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* firstConstant, const UINT* numConstants) override; \
    void STDMETHODCALLTYPE CSSetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers, const UINT* firstConstant, const UINT* numConstants) override; \
    void STDMETHODCALLTYPE VSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* firstConstant, UINT* numConstants) override; \
    void STDMETHODCALLTYPE HSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* firstConstant, UINT* numConstants) override; \
    void STDMETHODCALLTYPE DSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* firstConstant, UINT* numConstants) override; \
    void STDMETHODCALLTYPE GSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* firstConstant, UINT* numConstants) override; \
    void STDMETHODCALLTYPE PSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* firstConstant, UINT* numConstants) override; \
    void STDMETHODCALLTYPE CSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers, UINT* firstConstant, UINT* numConstants) override; \
    void STDMETHODCALLTYPE SwapDeviceContextState(ID3DDeviceContextState* state, ID3DDeviceContextState** previousState) override; \
    void STDMETHODCALLTYPE ClearView(ID3D11View* view, const FLOAT color[4], const D3D11_RECT* rects, UINT numRects) override; \
    void STDMETHODCALLTYPE DiscardView1(ID3D11View* resourceView, const D3D11_RECT* rects, UINT numRects) override;    \
    HRESULT STDMETHODCALLTYPE UpdateTileMappings(ID3D11Resource* tiledResource, UINT numTiledResourceRegions, const D3D11_TILED_RESOURCE_COORDINATE* tiledResourceRegionStartCoordinates, const D3D11_TILE_REGION_SIZE* tiledResourceRegionSizes, ID3D11Buffer* tilePool, UINT numRanges, const UINT* rangeFlags, const UINT* tilePoolStartOffsets, const UINT* rangeTileCounts, UINT flags) override; \
    HRESULT STDMETHODCALLTYPE CopyTileMappings(ID3D11Resource* destTiledResource, const D3D11_TILED_RESOURCE_COORDINATE* destRegionStartCoordinate, ID3D11Resource* sourceTiledResource, const D3D11_TILED_RESOURCE_COORDINATE* sourceRegionStartCoordinate, const D3D11_TILE_REGION_SIZE* tileRegionSize, UINT flags) override; \
    void STDMETHODCALLTYPE CopyTiles(ID3D11Resource* tiledResource, const D3D11_TILED_RESOURCE_COORDINATE* tileRegionStartCoordinate, const D3D11_TILE_REGION_SIZE* tileRegionSize, ID3D11Buffer* buffer, UINT64 bufferStartOffsetInBytes, UINT flags) override; \
    void STDMETHODCALLTYPE UpdateTiles(ID3D11Resource* destTiledResource, const D3D11_TILED_RESOURCE_COORDINATE* destTileRegionStartCoordinate, const D3D11_TILE_REGION_SIZE* destTileRegionSize, const void* sourceTileData, UINT flags) override; \
    HRESULT STDMETHODCALLTYPE ResizeTilePool(ID3D11Buffer* tilePool, UINT64 newSizeInBytes) override;                  \
    void STDMETHODCALLTYPE TiledResourceBarrier(ID3D11DeviceChild* tiledResourceOrViewAccessBeforeBarrier, ID3D11DeviceChild* tiledResourceOrViewAccessAfterBarrier) override; \
    BOOL STDMETHODCALLTYPE IsAnnotationEnabled() override;                                                             \
    void STDMETHODCALLTYPE SetMarkerInt(LPCWSTR label, INT data) override;                                             \
    void STDMETHODCALLTYPE BeginEventInt(LPCWSTR label, INT data) override;                                            \
    void STDMETHODCALLTYPE EndEvent() override;                                                                        \
    void STDMETHODCALLTYPE Flush1(D3D11_CONTEXT_TYPE contextType, HANDLE event) override;                              \
    void STDMETHODCALLTYPE SetHardwareProtectionState(BOOL hwProtectionEnable) override;                               \
    void STDMETHODCALLTYPE GetHardwareProtectionState(BOOL* hwProtectionEnable) override;                             

#define SIM_UNMODELLED_D3D11_DEVICE5                                                                                   \
    void STDMETHODCALLTYPE GetImmediateContext1(ID3D11DeviceContext1** immediateContext) override;                     \
    HRESULT STDMETHODCALLTYPE CreateDeferredContext1(UINT contextFlags, ID3D11DeviceContext1** deferredContext) override; \
    HRESULT STDMETHODCALLTYPE CreateBlendState1(const D3D11_BLEND_DESC1* blendStateDesc, ID3D11BlendState1** blendState) override; \
    HRESULT STDMETHODCALLTYPE CreateRasterizerState1(const D3D11_RASTERIZER_DESC1* rasterizerDesc, ID3D11RasterizerState1** rasterizerState) override; \
    HRESULT STDMETHODCALLTYPE CreateDeviceContextState(UINT flags, const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion, REFIID emulatedInterface, D3D_FEATURE_LEVEL* chosenFeatureLevel, ID3DDeviceContextState** contextState) override; \
    HRESULT STDMETHODCALLTYPE OpenSharedResource1(HANDLE resource, REFIID returnedInterface, void** resourceOut) override; \
    HRESULT STDMETHODCALLTYPE OpenSharedResourceByName(LPCWSTR name, DWORD desiredAccess, REFIID returnedInterface, void** resourceOut) override; \
    void STDMETHODCALLTYPE GetImmediateContext2(ID3D11DeviceContext2** immediateContext) override;                     \
    HRESULT STDMETHODCALLTYPE CreateDeferredContext2(UINT contextFlags, ID3D11DeviceContext2** deferredContext) override; \
    void STDMETHODCALLTYPE GetResourceTiling(ID3D11Resource* tiledResource, UINT* numTilesForEntireResource, D3D11_PACKED_MIP_DESC* packedMipDesc, D3D11_TILE_SHAPE* standardTileShapeForNonPackedMips, UINT* numSubresourceTilings, UINT firstSubresourceTilingToGet, D3D11_SUBRESOURCE_TILING* subresourceTilingsForNonPackedMips) override; \
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels1(DXGI_FORMAT format, UINT sampleCount, UINT flags, UINT* numQualityLevels) override; \
    HRESULT STDMETHODCALLTYPE CreateTexture2D1(const D3D11_TEXTURE2D_DESC1* desc1, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture2D1** texture2D) override; \
    HRESULT STDMETHODCALLTYPE CreateTexture3D1(const D3D11_TEXTURE3D_DESC1* desc1, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture3D1** texture3D) override; \
    HRESULT STDMETHODCALLTYPE CreateRasterizerState2(const D3D11_RASTERIZER_DESC2* rasterizerDesc, ID3D11RasterizerState2** rasterizerState) override; \
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView1(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC1* desc1, ID3D11ShaderResourceView1** srView1) override; \
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView1(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC1* desc1, ID3D11UnorderedAccessView1** uaView1) override; \
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView1(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC1* desc1, ID3D11RenderTargetView1** rtView1) override; \
    HRESULT STDMETHODCALLTYPE CreateQuery1(const D3D11_QUERY_DESC1* queryDesc1, ID3D11Query1** query1) override;       \
    void STDMETHODCALLTYPE GetImmediateContext3(ID3D11DeviceContext3** immediateContext) override;                     \
    HRESULT STDMETHODCALLTYPE CreateDeferredContext3(UINT contextFlags, ID3D11DeviceContext3** deferredContext) override; \
    void STDMETHODCALLTYPE WriteToSubresource(ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) override; \
    void STDMETHODCALLTYPE ReadFromSubresource(void* dstData, UINT dstRowPitch, UINT dstDepthPitch, ID3D11Resource* srcResource, UINT srcSubresource, const D3D11_BOX* srcBox) override; \
    HRESULT STDMETHODCALLTYPE RegisterDeviceRemovedEvent(HANDLE event, DWORD* cookie) override;                        \
    void STDMETHODCALLTYPE UnregisterDeviceRemoved(DWORD cookie) override;                                            

// Linux stand-in: the Direct3D 11 types and interfaces the library calls.
// Most interfaces declare only the methods the library calls; view
// descriptions stay opaque because the library always passes null for them.
// The devices up to ID3D11Device5, the device children, the immediate
// contexts up to ID3D11DeviceContext4 and the fence are declared whole, in
// the platform's order: the Java wrapper calls them through their method
// tables by slot (GetDeviceRemovedReason, CreateFence, Signal, Wait, Flush).
#pragma once

#include <d3dcommon.h>
#include <dxgi.h>

#define D3D11_SDK_VERSION 7

enum D3D11_CREATE_DEVICE_FLAG : UINT {
    D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1,
    D3D11_CREATE_DEVICE_DEBUG = 0x2,
    D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
};

enum D3D11_USAGE : INT {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

enum D3D11_BIND_FLAG : UINT {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
};

enum D3D11_RESOURCE_MISC_FLAG : UINT {
    D3D11_RESOURCE_MISC_SHARED = 0x2,
    D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX = 0x100,
    D3D11_RESOURCE_MISC_SHARED_NTHANDLE = 0x800,
};

typedef D3D_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY;
#define D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST

#define D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION 16384
#define D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT 8
#define D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT 128
#define D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT 16
#define D3D11_SO_BUFFER_SLOT_COUNT 4
#define D3D11_FLOAT32_MAX (3.402823466e+38f)

enum D3D11_FILTER : INT {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
};

enum D3D11_TEXTURE_ADDRESS_MODE : INT {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

enum D3D11_COMPARISON_FUNC : INT {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_VIEWPORT {
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC;
struct D3D11_RENDER_TARGET_VIEW_DESC;

struct ID3D11Device;

// Every device child's methods, in the platform's order, so that a caller
// that reaches them through the method table (the Java wrapper) finds each
// at its slot.
struct ID3D11DeviceChild : IUnknown {
    virtual void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* dataSize, void* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT dataSize, const void* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID name, const IUnknown* object) = 0;
};

enum D3D11_RESOURCE_DIMENSION {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

struct ID3D11Resource : ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
    virtual void STDMETHODCALLTYPE SetEvictionPriority(UINT priority) = 0;
    virtual UINT STDMETHODCALLTYPE GetEvictionPriority() = 0;
};

struct ID3D11Texture2D : ID3D11Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11View : ID3D11DeviceChild {};
struct ID3D11ShaderResourceView : ID3D11View {};
struct ID3D11RenderTargetView : ID3D11View {};
struct ID3D11DepthStencilView : ID3D11View {};
struct ID3D11Buffer : ID3D11Resource {};
struct ID3D11VertexShader : ID3D11DeviceChild {};
struct ID3D11HullShader : ID3D11DeviceChild {};
struct ID3D11DomainShader : ID3D11DeviceChild {};
struct ID3D11GeometryShader : ID3D11DeviceChild {};
struct ID3D11PixelShader : ID3D11DeviceChild {};
struct ID3D11SamplerState : ID3D11DeviceChild {};
struct ID3D11RasterizerState : ID3D11DeviceChild {};
struct ID3D11BlendState : ID3D11DeviceChild {};
struct ID3D11DepthStencilState : ID3D11DeviceChild {};
struct ID3D11Predicate : ID3D11DeviceChild {};
struct ID3D11InputLayout : ID3D11DeviceChild {};
struct ID3D11ClassLinkage : ID3D11DeviceChild {};
struct ID3D11ClassInstance : ID3D11DeviceChild {};

// Queries: only the event query is modelled, which a host ends after its
// work and polls with GetData until the work has completed.
enum D3D11_QUERY : INT {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
};

struct D3D11_QUERY_DESC {
    D3D11_QUERY Query;
    UINT MiscFlags;
};

enum D3D11_ASYNC_GETDATA_FLAG : UINT {
    D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1,
};

struct ID3D11Asynchronous : ID3D11DeviceChild {
    virtual UINT STDMETHODCALLTYPE GetDataSize() = 0;
};

struct ID3D11Query : ID3D11Asynchronous {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC* desc) = 0;
};

enum D3D11_FENCE_FLAG : UINT {
    D3D11_FENCE_FLAG_NONE = 0x0,
    D3D11_FENCE_FLAG_SHARED = 0x2,
    D3D11_FENCE_FLAG_SHARED_CROSS_ADAPTER = 0x4,
    D3D11_FENCE_FLAG_NON_MONITORED = 0x8,
};

struct ID3D11Fence : ID3D11DeviceChild {
    virtual HRESULT STDMETHODCALLTYPE CreateSharedHandle(const SECURITY_ATTRIBUTES* attributes, DWORD access,
                                                         LPCWSTR name, HANDLE* handle) = 0;
    virtual UINT64 STDMETHODCALLTYPE GetCompletedValue() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) = 0;
};

// Passed to methods of the contexts that the simulation does not model.
typedef RECT D3D11_RECT;
enum D3D11_MAP : INT;
enum D3D11_CONTEXT_TYPE : INT;
struct D3D11_MAPPED_SUBRESOURCE;
struct D3D11_BOX;
struct D3D11_TILED_RESOURCE_COORDINATE;
struct D3D11_TILE_REGION_SIZE;
struct ID3D11UnorderedAccessView;
struct ID3D11ComputeShader;
struct ID3D11CommandList;
struct ID3DDeviceContextState;

enum D3D11_DEVICE_CONTEXT_TYPE : INT {
    D3D11_DEVICE_CONTEXT_IMMEDIATE = 0,
    D3D11_DEVICE_CONTEXT_DEFERRED = 1,
};

struct ID3D11DeviceContext : ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE VSSetConstantBuffers(UINT startSlot, UINT numBuffers,
                                                        ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE PSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE PSSetSamplers(UINT startSlot, UINT numSamplers,
                                                 ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* shader,
                                               ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexed(UINT indexCount, UINT startIndexLocation, INT baseVertexLocation) = 0;
    virtual void STDMETHODCALLTYPE Draw(UINT vertexCount, UINT startVertexLocation) = 0;
    virtual HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType,
                                          UINT mapFlags, D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    virtual void STDMETHODCALLTYPE PSSetConstantBuffers(UINT startSlot, UINT numBuffers,
                                                        ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* inputLayout) = 0;
    virtual void STDMETHODCALLTYPE IASetVertexBuffers(UINT startSlot, UINT numBuffers,
                                                      ID3D11Buffer* const* vertexBuffers, const UINT* strides,
                                                      const UINT* offsets) = 0;
    virtual void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* indexBuffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount,
                                                        UINT startIndexLocation, INT baseVertexLocation,
                                                        UINT startInstanceLocation) = 0;
    virtual void STDMETHODCALLTYPE DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount,
                                                 UINT startVertexLocation, UINT startInstanceLocation) = 0;
    virtual void STDMETHODCALLTYPE GSSetConstantBuffers(UINT startSlot, UINT numBuffers,
                                                        ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* shader,
                                               ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void STDMETHODCALLTYPE VSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE VSSetSamplers(UINT startSlot, UINT numSamplers,
                                                 ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* async) = 0;
    virtual void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT dataSize,
                                              UINT getDataFlags) = 0;
    virtual void STDMETHODCALLTYPE SetPredication(ID3D11Predicate* predicate, BOOL predicateValue) = 0;
    virtual void STDMETHODCALLTYPE GSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE GSSetSamplers(UINT startSlot, UINT numSamplers,
                                                 ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE OMSetRenderTargets(UINT numViews,
                                                      ID3D11RenderTargetView* const* renderTargetViews,
                                                      ID3D11DepthStencilView* depthStencilView) = 0;
    virtual void STDMETHODCALLTYPE OMSetRenderTargetsAndUnorderedAccessViews(UINT numRTVs,
                                                                             ID3D11RenderTargetView* const* renderTargetViews,
                                                                             ID3D11DepthStencilView* depthStencilView,
                                                                             UINT uavStartSlot, UINT numUAVs,
                                                                             ID3D11UnorderedAccessView* const* unorderedAccessViews,
                                                                             const UINT* uavInitialCounts) = 0;
    virtual void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* blendState, const FLOAT blendFactor[4],
                                                   UINT sampleMask) = 0;
    virtual void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* depthStencilState,
                                                          UINT stencilRef) = 0;
    virtual void STDMETHODCALLTYPE SOSetTargets(UINT numBuffers, ID3D11Buffer* const* targets,
                                                const UINT* offsets) = 0;
    virtual void STDMETHODCALLTYPE DrawAuto() = 0;
    virtual void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* bufferForArgs,
                                                                UINT alignedByteOffsetForArgs) = 0;
    virtual void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* bufferForArgs,
                                                         UINT alignedByteOffsetForArgs) = 0;
    virtual void STDMETHODCALLTYPE Dispatch(UINT threadGroupCountX, UINT threadGroupCountY,
                                            UINT threadGroupCountZ) = 0;
    virtual void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) = 0;
    virtual void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* rasterizerState) = 0;
    virtual void STDMETHODCALLTYPE RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) = 0;
    virtual void STDMETHODCALLTYPE RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) = 0;
    virtual void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* dstResource, UINT dstSubresource, UINT dstX,
                                                         UINT dstY, UINT dstZ, ID3D11Resource* srcResource,
                                                         UINT srcSubresource, const D3D11_BOX* srcBox) = 0;
    virtual void STDMETHODCALLTYPE CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource) = 0;
    virtual void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* dstResource, UINT dstSubresource,
                                                     const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch,
                                                     UINT srcDepthPitch) = 0;
    virtual void STDMETHODCALLTYPE CopyStructureCount(ID3D11Buffer* dstBuffer, UINT dstAlignedByteOffset,
                                                      ID3D11UnorderedAccessView* srcView) = 0;
    virtual void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* renderTargetView,
                                                         const FLOAT colorRGBA[4]) = 0;
    virtual void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* unorderedAccessView,
                                                                const UINT values[4]) = 0;
    virtual void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* unorderedAccessView,
                                                                 const FLOAT values[4]) = 0;
    virtual void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* depthStencilView, UINT clearFlags,
                                                         FLOAT depth, UINT8 stencil) = 0;
    virtual void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* shaderResourceView) = 0;
    virtual void STDMETHODCALLTYPE SetResourceMinLOD(ID3D11Resource* resource, FLOAT minLOD) = 0;
    virtual FLOAT STDMETHODCALLTYPE GetResourceMinLOD(ID3D11Resource* resource) = 0;
    virtual void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* dstResource, UINT dstSubresource,
                                                      ID3D11Resource* srcResource, UINT srcSubresource,
                                                      DXGI_FORMAT format) = 0;
    virtual void STDMETHODCALLTYPE ExecuteCommandList(ID3D11CommandList* commandList, BOOL restoreContextState) = 0;
    virtual void STDMETHODCALLTYPE HSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE HSSetSamplers(UINT startSlot, UINT numSamplers,
                                                 ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE HSSetConstantBuffers(UINT startSlot, UINT numBuffers,
                                                        ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE DSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* shader,
                                               ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE DSSetSamplers(UINT startSlot, UINT numSamplers,
                                                 ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE DSSetConstantBuffers(UINT startSlot, UINT numBuffers,
                                                        ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE CSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT startSlot, UINT numUAVs,
                                                             ID3D11UnorderedAccessView* const* unorderedAccessViews,
                                                             const UINT* uavInitialCounts) = 0;
    virtual void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* shader,
                                               ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE CSSetSamplers(UINT startSlot, UINT numSamplers,
                                                 ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE CSSetConstantBuffers(UINT startSlot, UINT numBuffers,
                                                        ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE VSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;
    virtual void STDMETHODCALLTYPE PSGetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView** views) = 0;
    virtual void STDMETHODCALLTYPE PSGetShader(ID3D11PixelShader** shader, ID3D11ClassInstance** classInstances,
                                               UINT* numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE PSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;
    virtual void STDMETHODCALLTYPE VSGetShader(ID3D11VertexShader** shader, ID3D11ClassInstance** classInstances,
                                               UINT* numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE PSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;
    virtual void STDMETHODCALLTYPE IAGetInputLayout(ID3D11InputLayout** inputLayout) = 0;
    virtual void STDMETHODCALLTYPE IAGetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** vertexBuffers,
                                                      UINT* strides, UINT* offsets) = 0;
    virtual void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D11Buffer** indexBuffer, DXGI_FORMAT* format,
                                                    UINT* offset) = 0;
    virtual void STDMETHODCALLTYPE GSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;
    virtual void STDMETHODCALLTYPE GSGetShader(ID3D11GeometryShader** shader, ID3D11ClassInstance** classInstances,
                                               UINT* numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) = 0;
    virtual void STDMETHODCALLTYPE VSGetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView** views) = 0;
    virtual void STDMETHODCALLTYPE VSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;
    virtual void STDMETHODCALLTYPE GetPredication(ID3D11Predicate** predicate, BOOL* predicateValue) = 0;
    virtual void STDMETHODCALLTYPE GSGetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView** views) = 0;
    virtual void STDMETHODCALLTYPE GSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;
    virtual void STDMETHODCALLTYPE OMGetRenderTargets(UINT numViews, ID3D11RenderTargetView** renderTargetViews,
                                                      ID3D11DepthStencilView** depthStencilView) = 0;
    virtual void STDMETHODCALLTYPE OMGetRenderTargetsAndUnorderedAccessViews(UINT numRTVs,
                                                                             ID3D11RenderTargetView** renderTargetViews,
                                                                             ID3D11DepthStencilView** depthStencilView,
                                                                             UINT uavStartSlot, UINT numUAVs,
                                                                             ID3D11UnorderedAccessView** unorderedAccessViews) = 0;
    virtual void STDMETHODCALLTYPE OMGetBlendState(ID3D11BlendState** blendState, FLOAT blendFactor[4],
                                                   UINT* sampleMask) = 0;
    virtual void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D11DepthStencilState** depthStencilState,
                                                          UINT* stencilRef) = 0;
    virtual void STDMETHODCALLTYPE SOGetTargets(UINT numBuffers, ID3D11Buffer** targets) = 0;
    virtual void STDMETHODCALLTYPE RSGetState(ID3D11RasterizerState** rasterizerState) = 0;
    virtual void STDMETHODCALLTYPE RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) = 0;
    virtual void STDMETHODCALLTYPE RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) = 0;
    virtual void STDMETHODCALLTYPE HSGetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView** views) = 0;
    virtual void STDMETHODCALLTYPE HSGetShader(ID3D11HullShader** shader, ID3D11ClassInstance** classInstances,
                                               UINT* numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE HSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;
    virtual void STDMETHODCALLTYPE HSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;
    virtual void STDMETHODCALLTYPE DSGetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView** views) = 0;
    virtual void STDMETHODCALLTYPE DSGetShader(ID3D11DomainShader** shader, ID3D11ClassInstance** classInstances,
                                               UINT* numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE DSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;
    virtual void STDMETHODCALLTYPE DSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;
    virtual void STDMETHODCALLTYPE CSGetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView** views) = 0;
    virtual void STDMETHODCALLTYPE CSGetUnorderedAccessViews(UINT startSlot, UINT numUAVs,
                                                             ID3D11UnorderedAccessView** unorderedAccessViews) = 0;
    virtual void STDMETHODCALLTYPE CSGetShader(ID3D11ComputeShader** shader, ID3D11ClassInstance** classInstances,
                                               UINT* numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE CSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) = 0;
    virtual void STDMETHODCALLTYPE CSGetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers) = 0;
    virtual void STDMETHODCALLTYPE ClearState() = 0;
    virtual void STDMETHODCALLTYPE Flush() = 0;
    virtual D3D11_DEVICE_CONTEXT_TYPE STDMETHODCALLTYPE GetType() = 0;
    virtual UINT STDMETHODCALLTYPE GetContextFlags() = 0;
    virtual HRESULT STDMETHODCALLTYPE FinishCommandList(BOOL restoreDeferredContextState,
                                                        ID3D11CommandList** commandList) = 0;
};

struct ID3D11DeviceContext1 : ID3D11DeviceContext {
    virtual void STDMETHODCALLTYPE CopySubresourceRegion1(ID3D11Resource* dstResource, UINT dstSubresource,
                                                          UINT dstX, UINT dstY, UINT dstZ,
                                                          ID3D11Resource* srcResource, UINT srcSubresource,
                                                          const D3D11_BOX* srcBox, UINT copyFlags) = 0;
    virtual void STDMETHODCALLTYPE UpdateSubresource1(ID3D11Resource* dstResource, UINT dstSubresource,
                                                      const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch,
                                                      UINT srcDepthPitch, UINT copyFlags) = 0;
    virtual void STDMETHODCALLTYPE DiscardResource(ID3D11Resource* resource) = 0;
    virtual void STDMETHODCALLTYPE DiscardView(ID3D11View* resourceView) = 0;
    virtual void STDMETHODCALLTYPE VSSetConstantBuffers1(UINT startSlot, UINT numBuffers,
                                                         ID3D11Buffer* const* buffers, const UINT* firstConstant,
                                                         const UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE HSSetConstantBuffers1(UINT startSlot, UINT numBuffers,
                                                         ID3D11Buffer* const* buffers, const UINT* firstConstant,
                                                         const UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE DSSetConstantBuffers1(UINT startSlot, UINT numBuffers,
                                                         ID3D11Buffer* const* buffers, const UINT* firstConstant,
                                                         const UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE GSSetConstantBuffers1(UINT startSlot, UINT numBuffers,
                                                         ID3D11Buffer* const* buffers, const UINT* firstConstant,
                                                         const UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE PSSetConstantBuffers1(UINT startSlot, UINT numBuffers,
                                                         ID3D11Buffer* const* buffers, const UINT* firstConstant,
                                                         const UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE CSSetConstantBuffers1(UINT startSlot, UINT numBuffers,
                                                         ID3D11Buffer* const* buffers, const UINT* firstConstant,
                                                         const UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE VSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers,
                                                         UINT* firstConstant, UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE HSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers,
                                                         UINT* firstConstant, UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE DSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers,
                                                         UINT* firstConstant, UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE GSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers,
                                                         UINT* firstConstant, UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE PSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers,
                                                         UINT* firstConstant, UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE CSGetConstantBuffers1(UINT startSlot, UINT numBuffers, ID3D11Buffer** buffers,
                                                         UINT* firstConstant, UINT* numConstants) = 0;
    virtual void STDMETHODCALLTYPE SwapDeviceContextState(ID3DDeviceContextState* state,
                                                          ID3DDeviceContextState** previousState) = 0;
    virtual void STDMETHODCALLTYPE ClearView(ID3D11View* view, const FLOAT color[4], const D3D11_RECT* rects,
                                             UINT numRects) = 0;
    virtual void STDMETHODCALLTYPE DiscardView1(ID3D11View* resourceView, const D3D11_RECT* rects, UINT numRects) = 0;
};

struct ID3D11DeviceContext2 : ID3D11DeviceContext1 {
    virtual HRESULT STDMETHODCALLTYPE UpdateTileMappings(ID3D11Resource* tiledResource, UINT numTiledResourceRegions,
                                                         const D3D11_TILED_RESOURCE_COORDINATE* tiledResourceRegionStartCoordinates,
                                                         const D3D11_TILE_REGION_SIZE* tiledResourceRegionSizes,
                                                         ID3D11Buffer* tilePool, UINT numRanges,
                                                         const UINT* rangeFlags, const UINT* tilePoolStartOffsets,
                                                         const UINT* rangeTileCounts, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTileMappings(ID3D11Resource* destTiledResource,
                                                       const D3D11_TILED_RESOURCE_COORDINATE* destRegionStartCoordinate,
                                                       ID3D11Resource* sourceTiledResource,
                                                       const D3D11_TILED_RESOURCE_COORDINATE* sourceRegionStartCoordinate,
                                                       const D3D11_TILE_REGION_SIZE* tileRegionSize, UINT flags) = 0;
    virtual void STDMETHODCALLTYPE CopyTiles(ID3D11Resource* tiledResource,
                                             const D3D11_TILED_RESOURCE_COORDINATE* tileRegionStartCoordinate,
                                             const D3D11_TILE_REGION_SIZE* tileRegionSize, ID3D11Buffer* buffer,
                                             UINT64 bufferStartOffsetInBytes, UINT flags) = 0;
    virtual void STDMETHODCALLTYPE UpdateTiles(ID3D11Resource* destTiledResource,
                                               const D3D11_TILED_RESOURCE_COORDINATE* destTileRegionStartCoordinate,
                                               const D3D11_TILE_REGION_SIZE* destTileRegionSize,
                                               const void* sourceTileData, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeTilePool(ID3D11Buffer* tilePool, UINT64 newSizeInBytes) = 0;
    virtual void STDMETHODCALLTYPE TiledResourceBarrier(ID3D11DeviceChild* tiledResourceOrViewAccessBeforeBarrier,
                                                        ID3D11DeviceChild* tiledResourceOrViewAccessAfterBarrier) = 0;
    virtual BOOL STDMETHODCALLTYPE IsAnnotationEnabled() = 0;
    virtual void STDMETHODCALLTYPE SetMarkerInt(LPCWSTR label, INT data) = 0;
    virtual void STDMETHODCALLTYPE BeginEventInt(LPCWSTR label, INT data) = 0;
    virtual void STDMETHODCALLTYPE EndEvent() = 0;
};

struct ID3D11DeviceContext3 : ID3D11DeviceContext2 {
    virtual void STDMETHODCALLTYPE Flush1(D3D11_CONTEXT_TYPE contextType, HANDLE event) = 0;
    virtual void STDMETHODCALLTYPE SetHardwareProtectionState(BOOL hwProtectionEnable) = 0;
    virtual void STDMETHODCALLTYPE GetHardwareProtectionState(BOOL* hwProtectionEnable) = 0;
};

struct ID3D11DeviceContext4 : ID3D11DeviceContext3 {
    virtual HRESULT STDMETHODCALLTYPE Signal(ID3D11Fence* fence, UINT64 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Wait(ID3D11Fence* fence, UINT64 value) = 0;
};

// Passed by pointer to methods the simulation does not model.
struct D3D11_BUFFER_DESC;
struct D3D11_TEXTURE1D_DESC;
struct D3D11_TEXTURE3D_DESC;
struct D3D11_UNORDERED_ACCESS_VIEW_DESC;
struct D3D11_DEPTH_STENCIL_VIEW_DESC;
struct D3D11_INPUT_ELEMENT_DESC;
struct D3D11_SO_DECLARATION_ENTRY;
struct D3D11_BLEND_DESC;
struct D3D11_DEPTH_STENCIL_DESC;
struct D3D11_RASTERIZER_DESC;
struct D3D11_COUNTER_DESC;
struct D3D11_COUNTER_INFO;
enum D3D11_COUNTER_TYPE : INT;
enum D3D11_FEATURE : INT;
struct ID3D11Texture1D;
struct ID3D11Texture3D;
struct ID3D11Counter;

struct ID3D11Device : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc,
                                                   const D3D11_SUBRESOURCE_DATA* initialData,
                                                   ID3D11Buffer** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* initialData,
                                                      ID3D11Texture1D** texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* initialData,
                                                      ID3D11Texture2D** texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* initialData,
                                                      ID3D11Texture3D** texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                               const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                               ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* resource,
                                                                const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                                ID3D11UnorderedAccessView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* resource,
                                                             const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                             ID3D11RenderTargetView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* resource,
                                                             const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                                             ID3D11DepthStencilView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT elementCount,
                                                        const void* bytecode, SIZE_T bytecodeLength,
                                                        ID3D11InputLayout** layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* bytecode, SIZE_T bytecodeLength,
                                                         ID3D11ClassLinkage* classLinkage,
                                                         ID3D11VertexShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* bytecode, SIZE_T bytecodeLength,
                                                           ID3D11ClassLinkage* classLinkage,
                                                           ID3D11GeometryShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(
        const void* bytecode, SIZE_T bytecodeLength, const D3D11_SO_DECLARATION_ENTRY* declaration, UINT entryCount,
        const UINT* bufferStrides, UINT strideCount, UINT rasterizedStream, ID3D11ClassLinkage* classLinkage,
        ID3D11GeometryShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* bytecode, SIZE_T bytecodeLength,
                                                        ID3D11ClassLinkage* classLinkage,
                                                        ID3D11PixelShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateHullShader(const void* bytecode, SIZE_T bytecodeLength,
                                                       ID3D11ClassLinkage* classLinkage,
                                                       ID3D11HullShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* bytecode, SIZE_T bytecodeLength,
                                                         ID3D11ClassLinkage* classLinkage,
                                                         ID3D11DomainShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* bytecode, SIZE_T bytecodeLength,
                                                          ID3D11ClassLinkage* classLinkage,
                                                          ID3D11ComputeShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateClassLinkage(ID3D11ClassLinkage** linkage) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                                              ID3D11DepthStencilState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                                            ID3D11RasterizerState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* desc,
                                                         ID3D11SamplerState** samplerState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCounter(const D3D11_COUNTER_DESC* desc, ID3D11Counter** counter) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeferredContext(UINT contextFlags, ID3D11DeviceContext** context) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE resource, REFIID riid, void** opened) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT format, UINT* support) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount,
                                                                    UINT* qualityLevels) = 0;
    virtual void STDMETHODCALLTYPE CheckCounterInfo(D3D11_COUNTER_INFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckCounter(const D3D11_COUNTER_DESC* desc, D3D11_COUNTER_TYPE* type,
                                                   UINT* activeCounters, LPSTR name, UINT* nameLength, LPSTR units,
                                                   UINT* unitsLength, LPSTR description,
                                                   UINT* descriptionLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT dataSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* dataSize, void* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT dataSize, const void* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID name, const IUnknown* object) = 0;
    virtual D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() = 0;
    virtual UINT STDMETHODCALLTYPE GetCreationFlags() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() = 0;
    virtual void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExceptionMode(UINT raiseFlags) = 0;
    virtual UINT STDMETHODCALLTYPE GetExceptionMode() = 0;
};

// Passed to methods of the devices that the simulation does not model.
struct D3D11_BLEND_DESC1;
struct D3D11_RASTERIZER_DESC1;
struct D3D11_RASTERIZER_DESC2;
struct D3D11_PACKED_MIP_DESC;
struct D3D11_TILE_SHAPE;
struct D3D11_SUBRESOURCE_TILING;
struct D3D11_TEXTURE2D_DESC1;
struct D3D11_TEXTURE3D_DESC1;
struct D3D11_SHADER_RESOURCE_VIEW_DESC1;
struct D3D11_UNORDERED_ACCESS_VIEW_DESC1;
struct D3D11_RENDER_TARGET_VIEW_DESC1;
struct D3D11_QUERY_DESC1;
struct ID3D11BlendState1;
struct ID3D11RasterizerState1;
struct ID3D11RasterizerState2;
struct ID3D11Texture2D1;
struct ID3D11Texture3D1;
struct ID3D11ShaderResourceView1;
struct ID3D11UnorderedAccessView1;
struct ID3D11RenderTargetView1;
struct ID3D11Query1;

struct ID3D11Device1 : ID3D11Device {
    virtual void STDMETHODCALLTYPE GetImmediateContext1(ID3D11DeviceContext1** immediateContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeferredContext1(UINT contextFlags,
                                                             ID3D11DeviceContext1** deferredContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateBlendState1(const D3D11_BLEND_DESC1* blendStateDesc,
                                                        ID3D11BlendState1** blendState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRasterizerState1(const D3D11_RASTERIZER_DESC1* rasterizerDesc,
                                                             ID3D11RasterizerState1** rasterizerState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceContextState(UINT flags, const D3D_FEATURE_LEVEL* featureLevels,
                                                               UINT featureLevelCount, UINT sdkVersion,
                                                               REFIID emulatedInterface,
                                                               D3D_FEATURE_LEVEL* chosenFeatureLevel,
                                                               ID3DDeviceContextState** contextState) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenSharedResource1(HANDLE resource, REFIID returnedInterface,
                                                          void** resourceOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenSharedResourceByName(LPCWSTR name, DWORD desiredAccess,
                                                               REFIID returnedInterface, void** resourceOut) = 0;
};

struct ID3D11Device2 : ID3D11Device1 {
    virtual void STDMETHODCALLTYPE GetImmediateContext2(ID3D11DeviceContext2** immediateContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeferredContext2(UINT contextFlags,
                                                             ID3D11DeviceContext2** deferredContext) = 0;
    virtual void STDMETHODCALLTYPE GetResourceTiling(ID3D11Resource* tiledResource, UINT* numTilesForEntireResource,
                                                     D3D11_PACKED_MIP_DESC* packedMipDesc,
                                                     D3D11_TILE_SHAPE* standardTileShapeForNonPackedMips,
                                                     UINT* numSubresourceTilings, UINT firstSubresourceTilingToGet,
                                                     D3D11_SUBRESOURCE_TILING* subresourceTilingsForNonPackedMips) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels1(DXGI_FORMAT format, UINT sampleCount,
                                                                     UINT flags, UINT* numQualityLevels) = 0;
};

struct ID3D11Device3 : ID3D11Device2 {
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D1(const D3D11_TEXTURE2D_DESC1* desc1,
                                                       const D3D11_SUBRESOURCE_DATA* initialData,
                                                       ID3D11Texture2D1** texture2D) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture3D1(const D3D11_TEXTURE3D_DESC1* desc1,
                                                       const D3D11_SUBRESOURCE_DATA* initialData,
                                                       ID3D11Texture3D1** texture3D) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRasterizerState2(const D3D11_RASTERIZER_DESC2* rasterizerDesc,
                                                             ID3D11RasterizerState2** rasterizerState) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView1(ID3D11Resource* resource,
                                                                const D3D11_SHADER_RESOURCE_VIEW_DESC1* desc1,
                                                                ID3D11ShaderResourceView1** srView1) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView1(ID3D11Resource* resource,
                                                                 const D3D11_UNORDERED_ACCESS_VIEW_DESC1* desc1,
                                                                 ID3D11UnorderedAccessView1** uaView1) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTargetView1(ID3D11Resource* resource,
                                                              const D3D11_RENDER_TARGET_VIEW_DESC1* desc1,
                                                              ID3D11RenderTargetView1** rtView1) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateQuery1(const D3D11_QUERY_DESC1* queryDesc1, ID3D11Query1** query1) = 0;
    virtual void STDMETHODCALLTYPE GetImmediateContext3(ID3D11DeviceContext3** immediateContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeferredContext3(UINT contextFlags,
                                                             ID3D11DeviceContext3** deferredContext) = 0;
    virtual void STDMETHODCALLTYPE WriteToSubresource(ID3D11Resource* dstResource, UINT dstSubresource,
                                                      const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch,
                                                      UINT srcDepthPitch) = 0;
    virtual void STDMETHODCALLTYPE ReadFromSubresource(void* dstData, UINT dstRowPitch, UINT dstDepthPitch,
                                                       ID3D11Resource* srcResource, UINT srcSubresource,
                                                       const D3D11_BOX* srcBox) = 0;
};

struct ID3D11Device4 : ID3D11Device3 {
    virtual HRESULT STDMETHODCALLTYPE RegisterDeviceRemovedEvent(HANDLE event, DWORD* cookie) = 0;
    virtual void STDMETHODCALLTYPE UnregisterDeviceRemoved(DWORD cookie) = 0;
};

struct ID3D11Device5 : ID3D11Device4 {
    virtual HRESULT STDMETHODCALLTYPE OpenSharedFence(HANDLE fence, REFIID returnedInterface, void** fenceOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initialValue, D3D11_FENCE_FLAG flags,
                                                  REFIID returnedInterface, void** fence) = 0;
};

PLATFORM_API HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType,
                                              HMODULE software, UINT flags,
                                              const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                              UINT sdkVersion, ID3D11Device** device,
                                              D3D_FEATURE_LEVEL* featureLevel,
                                              ID3D11DeviceContext** immediateContext);

PLATFORM_API const IID IID_ID3D11DeviceChild;
PLATFORM_API const IID IID_ID3D11Device;
PLATFORM_API const IID IID_ID3D11DeviceContext;
PLATFORM_API const IID IID_ID3D11Resource;
PLATFORM_API const IID IID_ID3D11Texture2D;
PLATFORM_API const IID IID_ID3D11View;
PLATFORM_API const IID IID_ID3D11ShaderResourceView;
PLATFORM_API const IID IID_ID3D11RenderTargetView;
PLATFORM_API const IID IID_ID3D11VertexShader;
PLATFORM_API const IID IID_ID3D11PixelShader;
PLATFORM_API const IID IID_ID3D11SamplerState;
PLATFORM_API const IID IID_ID3D11Device1;
PLATFORM_API const IID IID_ID3D11Device2;
PLATFORM_API const IID IID_ID3D11Device3;
PLATFORM_API const IID IID_ID3D11Device4;
PLATFORM_API const IID IID_ID3D11Device5;
PLATFORM_API const IID IID_ID3D11DeviceContext1;
PLATFORM_API const IID IID_ID3D11DeviceContext2;
PLATFORM_API const IID IID_ID3D11DeviceContext3;
PLATFORM_API const IID IID_ID3D11DeviceContext4;
PLATFORM_API const IID IID_ID3D11Asynchronous;
PLATFORM_API const IID IID_ID3D11Query;
PLATFORM_API const IID IID_ID3D11Fence;

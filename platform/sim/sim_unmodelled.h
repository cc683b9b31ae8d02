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
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) override;   \
    HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) override; \
    HRESULT STDMETHODCALLTYPE CreateCounter(const D3D11_COUNTER_DESC* desc, ID3D11Counter** counter) override; \
    HRESULT STDMETHODCALLTYPE CreateDeferredContext(UINT contextFlags, ID3D11DeviceContext** context) override; \
    HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE resource, REFIID riid, void** opened) override;  \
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
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) override;                  \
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

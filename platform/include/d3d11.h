// Linux stand-in: the Direct3D 11 types and interfaces the library calls.
// Only the methods the library calls are declared; view descriptions stay
// opaque because the library always passes null for them.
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

struct ID3D11DeviceChild : IUnknown {};
struct ID3D11Resource : ID3D11DeviceChild {};

struct ID3D11Texture2D : ID3D11Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11View : ID3D11DeviceChild {};
struct ID3D11ShaderResourceView : ID3D11View {};
struct ID3D11RenderTargetView : ID3D11View {};
struct ID3D11DepthStencilView : ID3D11View {};
struct ID3D11VertexShader : ID3D11DeviceChild {};
struct ID3D11PixelShader : ID3D11DeviceChild {};
struct ID3D11InputLayout : ID3D11DeviceChild {};
struct ID3D11ClassLinkage : ID3D11DeviceChild {};
struct ID3D11ClassInstance : ID3D11DeviceChild {};

struct ID3D11DeviceContext : ID3D11DeviceChild {
    virtual void STDMETHODCALLTYPE PSSetShaderResources(UINT startSlot, UINT numViews,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* shader,
                                               ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* shader,
                                               ID3D11ClassInstance* const* classInstances,
                                               UINT numClassInstances) = 0;
    virtual void STDMETHODCALLTYPE Draw(UINT vertexCount, UINT startVertexLocation) = 0;
    virtual void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* inputLayout) = 0;
    virtual void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void STDMETHODCALLTYPE OMSetRenderTargets(UINT numViews,
                                                      ID3D11RenderTargetView* const* renderTargetViews,
                                                      ID3D11DepthStencilView* depthStencilView) = 0;
    virtual void STDMETHODCALLTYPE RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) = 0;
    virtual void STDMETHODCALLTYPE ClearState() = 0;
    virtual void STDMETHODCALLTYPE Flush() = 0;
};

struct ID3D11Device : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* initialData,
                                                      ID3D11Texture2D** texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                               const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                               ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* resource,
                                                             const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                             ID3D11RenderTargetView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* bytecode, SIZE_T bytecodeLength,
                                                         ID3D11ClassLinkage* classLinkage,
                                                         ID3D11VertexShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* bytecode, SIZE_T bytecodeLength,
                                                        ID3D11ClassLinkage* classLinkage,
                                                        ID3D11PixelShader** shader) = 0;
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

// Interface identities of the simulated platform. They only need to be
// distinct from one another; nothing outside the simulation compares them.
#include <windows.h>
#include <d3d11.h>
#include <d3dcommon.h>
#include <dxgi1_5.h>

#define SIM_IID(name, n) const IID name = {0x51A00000u + (n), 0x5111, 0x0f0f, {0x8e, 0x5a, 0, 0, 0, 0, 0, (n)}}

SIM_IID(IID_IUnknown, 1);
SIM_IID(IID_ID3D10Blob, 2);
SIM_IID(IID_IDXGIObject, 10);
SIM_IID(IID_IDXGIDeviceSubObject, 11);
SIM_IID(IID_IDXGIResource, 12);
SIM_IID(IID_IDXGIAdapter, 13);
SIM_IID(IID_IDXGIDevice, 14);
SIM_IID(IID_IDXGISwapChain, 15);
SIM_IID(IID_IDXGIFactory, 16);
SIM_IID(IID_IDXGIFactory1, 17);
SIM_IID(IID_IDXGIFactory2, 18);
SIM_IID(IID_IDXGISwapChain3, 19);
SIM_IID(IID_IDXGIFactory5, 20);
SIM_IID(IID_ID3D11DeviceChild, 30);
SIM_IID(IID_ID3D11Device, 31);
SIM_IID(IID_ID3D11DeviceContext, 32);
SIM_IID(IID_ID3D11Resource, 33);
SIM_IID(IID_ID3D11Texture2D, 34);
SIM_IID(IID_ID3D11View, 35);
SIM_IID(IID_ID3D11ShaderResourceView, 36);
SIM_IID(IID_ID3D11RenderTargetView, 37);
SIM_IID(IID_ID3D11VertexShader, 38);
SIM_IID(IID_ID3D11PixelShader, 39);
SIM_IID(IID_ID3D11SamplerState, 40);

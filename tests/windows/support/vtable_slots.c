/* Method slots taken from the installed headers' C layout of the interfaces,
 * so a stand-in goes exactly where the platform's method sits. */
#define CINTERFACE
#include <stddef.h>

#include <d3d11.h>
#include <d3d11_4.h>
#include <dxgi1_6.h>

#include "vtable_slots.h"

const size_t kAdapterGetDescSlot = offsetof(IDXGIAdapterVtbl, GetDesc) / sizeof(void*);
const size_t kAdapterGetDesc1Slot = offsetof(IDXGIAdapter1Vtbl, GetDesc1) / sizeof(void*);
const size_t kCheckColorSpaceSupportSlot = offsetof(IDXGISwapChain3Vtbl, CheckColorSpaceSupport) / sizeof(void*);
const size_t kCheckFeatureSupportSlot = offsetof(IDXGIFactory5Vtbl, CheckFeatureSupport) / sizeof(void*);
const size_t kClearRenderTargetViewSlot = offsetof(ID3D11DeviceContextVtbl, ClearRenderTargetView) / sizeof(void*);
const size_t kClearStateSlot = offsetof(ID3D11DeviceContextVtbl, ClearState) / sizeof(void*);
const size_t kCreateRenderTargetViewSlot = offsetof(ID3D11DeviceVtbl, CreateRenderTargetView) / sizeof(void*);
const size_t kCreateSwapChainSlot = offsetof(IDXGIFactoryVtbl, CreateSwapChain) / sizeof(void*);
const size_t kDrawSlot = offsetof(ID3D11DeviceContextVtbl, Draw) / sizeof(void*);
const size_t kEnumAdapters1Slot = offsetof(IDXGIFactory1Vtbl, EnumAdapters1) / sizeof(void*);
const size_t kEnumOutputsSlot = offsetof(IDXGIAdapterVtbl, EnumOutputs) / sizeof(void*);
const size_t kFlushSlot = offsetof(ID3D11DeviceContextVtbl, Flush) / sizeof(void*);
const size_t kGetAdapterSlot = offsetof(IDXGIDeviceVtbl, GetAdapter) / sizeof(void*);
const size_t kGetParentSlot = offsetof(IDXGIAdapterVtbl, GetParent) / sizeof(void*);
const size_t kGetDeviceRemovedReasonSlot = offsetof(ID3D11DeviceVtbl, GetDeviceRemovedReason) / sizeof(void*);
const size_t kGetSharedHandleSlot = offsetof(IDXGIResourceVtbl, GetSharedHandle) / sizeof(void*);
const size_t kIsCurrentSlot = offsetof(IDXGIFactory1Vtbl, IsCurrent) / sizeof(void*);
const size_t kMakeWindowAssociationSlot = offsetof(IDXGIFactoryVtbl, MakeWindowAssociation) / sizeof(void*);
const size_t kOutputGetDescSlot = offsetof(IDXGIOutputVtbl, GetDesc) / sizeof(void*);
const size_t kOutputGetDesc1Slot = offsetof(IDXGIOutput6Vtbl, GetDesc1) / sizeof(void*);
const size_t kPresentSlot = offsetof(IDXGISwapChainVtbl, Present) / sizeof(void*);
const size_t kQueryInterfaceSlot = offsetof(IUnknownVtbl, QueryInterface) / sizeof(void*);
const size_t kReleaseSlot = offsetof(IUnknownVtbl, Release) / sizeof(void*);
const size_t kReleaseViewSlot = offsetof(ID3D11RenderTargetViewVtbl, Release) / sizeof(void*);
const size_t kResizeBuffersSlot = offsetof(IDXGISwapChainVtbl, ResizeBuffers) / sizeof(void*);
const size_t kSetColorSpace1Slot = offsetof(IDXGISwapChain3Vtbl, SetColorSpace1) / sizeof(void*);
const size_t kSetPredicationSlot = offsetof(ID3D11DeviceContextVtbl, SetPredication) / sizeof(void*);
const size_t kCreateFenceSlot = offsetof(ID3D11Device5Vtbl, CreateFence) / sizeof(void*);
const size_t kFenceCreateSharedHandleSlot = offsetof(ID3D11FenceVtbl, CreateSharedHandle) / sizeof(void*);
const size_t kGetImmediateContextSlot = offsetof(ID3D11DeviceVtbl, GetImmediateContext) / sizeof(void*);
const size_t kSignalSlot = offsetof(ID3D11DeviceContext4Vtbl, Signal) / sizeof(void*);
const size_t kWaitSlot = offsetof(ID3D11DeviceContext4Vtbl, Wait) / sizeof(void*);
const size_t kGetPrivateDataSlot = offsetof(ID3D11Texture2DVtbl, GetPrivateData) / sizeof(void*);

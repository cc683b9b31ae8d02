/* Positions of platform methods in their interfaces' method tables. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const size_t kAdapterGetDescSlot;          /* IDXGIAdapter::GetDesc */
extern const size_t kAdapterGetDesc1Slot;         /* IDXGIAdapter1::GetDesc1 */
extern const size_t kCheckColorSpaceSupportSlot;  /* IDXGISwapChain3::CheckColorSpaceSupport */
extern const size_t kCheckFeatureSupportSlot;     /* IDXGIFactory5::CheckFeatureSupport */
extern const size_t kClearRenderTargetViewSlot;   /* ID3D11DeviceContext::ClearRenderTargetView */
extern const size_t kClearStateSlot;              /* ID3D11DeviceContext::ClearState */
extern const size_t kCreateRenderTargetViewSlot;  /* ID3D11Device::CreateRenderTargetView */
extern const size_t kCreateSwapChainSlot;         /* IDXGIFactory::CreateSwapChain */
extern const size_t kDrawSlot;                    /* ID3D11DeviceContext::Draw */
extern const size_t kEnumAdapters1Slot;           /* IDXGIFactory1::EnumAdapters1 */
extern const size_t kEnumOutputsSlot;             /* IDXGIAdapter::EnumOutputs */
extern const size_t kFlushSlot;                   /* ID3D11DeviceContext::Flush */
extern const size_t kGetAdapterSlot;              /* IDXGIDevice::GetAdapter */
extern const size_t kGetParentSlot;               /* IDXGIAdapter's IDXGIObject::GetParent */
extern const size_t kGetDeviceRemovedReasonSlot;  /* ID3D11Device::GetDeviceRemovedReason */
extern const size_t kGetSharedHandleSlot;         /* IDXGIResource::GetSharedHandle */
extern const size_t kIsCurrentSlot;               /* IDXGIFactory1::IsCurrent */
extern const size_t kMakeWindowAssociationSlot;  /* IDXGIFactory::MakeWindowAssociation */
extern const size_t kOutputGetDescSlot;           /* IDXGIOutput::GetDesc */
extern const size_t kOutputGetDesc1Slot;          /* IDXGIOutput6::GetDesc1 */
extern const size_t kPresentSlot;                 /* IDXGISwapChain::Present */
extern const size_t kQueryInterfaceSlot;          /* IUnknown::QueryInterface */
extern const size_t kReleaseSlot;                 /* IUnknown::Release */
extern const size_t kReleaseViewSlot;             /* ID3D11RenderTargetView::Release */
extern const size_t kResizeBuffersSlot;           /* IDXGISwapChain::ResizeBuffers */
extern const size_t kSetColorSpace1Slot;          /* IDXGISwapChain3::SetColorSpace1 */
extern const size_t kSetPredicationSlot;          /* ID3D11DeviceContext::SetPredication */
extern const size_t kCreateFenceSlot;             /* ID3D11Device5::CreateFence */
extern const size_t kFenceCreateSharedHandleSlot; /* ID3D11Fence::CreateSharedHandle */
extern const size_t kGetImmediateContextSlot;     /* ID3D11Device::GetImmediateContext */
extern const size_t kSignalSlot;                  /* ID3D11DeviceContext4::Signal */
extern const size_t kWaitSlot;                    /* ID3D11DeviceContext4::Wait */
extern const size_t kGetPrivateDataSlot;          /* ID3D11Texture2D's ID3D11DeviceChild::GetPrivateData */

#ifdef __cplusplus
}
#endif

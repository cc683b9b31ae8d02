/* Positions of platform methods in their interfaces' method tables. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const size_t kCreateSwapChainSlot; /* IDXGIFactory::CreateSwapChain */
extern const size_t kGetSharedHandleSlot; /* IDXGIResource::GetSharedHandle */
extern const size_t kPresentSlot;         /* IDXGISwapChain::Present */
extern const size_t kResizeBuffersSlot;   /* IDXGISwapChain::ResizeBuffers */

#ifdef __cplusplus
}
#endif

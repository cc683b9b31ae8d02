// The Direct3D presentation routines, one source file per concern.
#pragma once

#include "host/interop_context.h"

// Colour codes carried by the record; only these values occur.
enum ColorPrimaries : int32_t { Bt709 = 1, Bt2020 = 6 };
enum TransferFunction : int32_t { Linear = 5, Srgb = 10, Pq = 11 };

// Sizes from the host are raised to at least 1 before they reach the platform.
inline int32_t atLeastOne(int32_t size)
{
    return size < 1 ? 1 : size;
}

// device_swap_chain.cpp
bool createDeviceAndSwapChain(InteropContext* ctx);

// blit_shaders.cpp
extern const char blitShaderSource[];
bool createBlitShaders(InteropContext* ctx);
void releaseBlitShaders(InteropContext* ctx);

// interop_surface.cpp
int32_t createInteropSurface(InteropContext* ctx, int32_t width, int32_t height);
void releaseInteropSurface(InteropContext* ctx);

// color_space.cpp: the colour space the swap chain was left in is recorded
// as a 32-bit DXGI_COLOR_SPACE_TYPE in the interop texture's private data
// under this GUID, and missing where it is not known.
extern const GUID kPresentedColorSpaceGuid;
DXGI_COLOR_SPACE_TYPE colorSpaceFor(int32_t primaries, int32_t transfer);
DXGI_COLOR_SPACE_TYPE defaultColorSpaceFor(DXGI_FORMAT format);
void applyColorSpace(InteropContext* ctx);

// frame.cpp
bool presentFrame(InteropContext* ctx);

// resize.cpp
bool resizeContext(InteropContext* ctx, int32_t width, int32_t height);

// teardown.cpp: releases every object of the record in the fixed teardown
// order and frees the record itself.
void destroyContext(InteropContext* ctx);

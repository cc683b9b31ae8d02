// What the native benchmark programs share: windows, the sizes and format of
// their contexts, and the library's entry points under short names.
#pragma once

#include <stdint.h>

#include "ferrowin.h"
#include "host/interop_context.h"
#include "platform_floor.h"

constexpr jint kBenchWidth = 800;
constexpr jint kBenchHeight = 600;
// The other size of the resize benchmarks, which go back and forth between
// the two as a window being dragged does.
constexpr jint kResizedWidth = 640;
constexpr jint kResizedHeight = 480;

// The platform allows one swap chain per window: the context that lives for
// the whole run and the ones made per iteration need windows of their own.
inline HWND benchWindow(uintptr_t n)
{
    return reinterpret_cast<HWND>(0x10000 + n * 0x10);
}

inline jlong libraryCreate(HWND window)
{
    return Java_qev_tolvek_Kestrane_util_Ferrowin_nCreate(nullptr, nullptr,
                                                          static_cast<jlong>(reinterpret_cast<intptr_t>(window)),
                                                          kBenchWidth, kBenchHeight, kFloorFormat, JNI_FALSE);
}

inline void libraryDestroy(jlong handle)
{
    Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(nullptr, nullptr, handle);
}

inline jboolean libraryPresent(jlong handle)
{
    return Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(nullptr, nullptr, handle);
}

inline jboolean libraryResize(jlong handle, jint width, jint height)
{
    return Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(nullptr, nullptr, handle, width, height);
}

inline InteropContext* recordOf(jlong handle)
{
    return reinterpret_cast<InteropContext*>(static_cast<intptr_t>(handle));
}

#include "ferrowin.h"

#include <stdlib.h>

#include "host/admission.h"
#include "host/interop_context.h"
#include "host/last_error.h"
#include "present/present.h"

namespace {

InteropContext* contextOf(jlong handle)
{
    return reinterpret_cast<InteropContext*>(static_cast<intptr_t>(handle));
}

void fillFromArguments(InteropContext* ctx, jlong hwnd, jint format, jboolean allowTearing)
{
    ctx->hwnd = reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd));
    ctx->swapInterval = 1;
    ctx->format = static_cast<DXGI_FORMAT>(format);
    ctx->allowTearing = allowTearing ? 1 : 0;
    if (format == DXGI_FORMAT_R16G16B16A16_FLOAT) {
        ctx->primaries = Bt709;
        ctx->transfer = Linear;
    } else if (format == DXGI_FORMAT_R10G10B10A2_UNORM) {
        ctx->primaries = Bt2020;
        ctx->transfer = Pq;
    } else {
        ctx->primaries = Bt709;
        ctx->transfer = Srgb;
    }
    ctx->colorSpace = defaultColorSpaceFor(ctx->format);
}

bool runCreationStages(InteropContext* ctx, int32_t width, int32_t height)
{
    if (!createDeviceAndSwapChain(ctx) || !createBlitShaders(ctx))
        return false;
    if (!createInteropSurface(ctx, width, height)) {
        writeLastError("createInteropSurface(w=%d,h=%d) failed", width, height);
        return false;
    }
    applyColorSpace(ctx);
    return true;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nCreate(JNIEnv*, jclass, jlong hwnd, jint width,
                                                                       jint height, jint format,
                                                                       jboolean allowTearing)
{
    width = atLeastOne(width);
    height = atLeastOne(height);
    if (!admitContext(reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd)), format))
        return 0;

    InteropContext* ctx = static_cast<InteropContext*>(calloc(1, sizeof(InteropContext)));
    if (!ctx) {
        writeLastError("calloc failed: out of memory");
        return 0;
    }
    fillFromArguments(ctx, hwnd, format, allowTearing);

    if (!runCreationStages(ctx, width, height)) {
        destroyContext(ctx);
        return 0;
    }
    rememberContext(ctx);
    emptyLastError();
    return static_cast<jlong>(reinterpret_cast<intptr_t>(ctx));
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(JNIEnv*, jclass, jlong handle)
{
    if (!handle)
        return;
    forgetContext(contextOf(handle));
    destroyContext(contextOf(handle));
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(JNIEnv*, jclass, jlong handle)
{
    return handle ? static_cast<jlong>(reinterpret_cast<intptr_t>(contextOf(handle)->device)) : 0;
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(JNIEnv*, jclass, jlong handle)
{
    return handle ? static_cast<jlong>(reinterpret_cast<intptr_t>(contextOf(handle)->interopTexture)) : 0;
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(JNIEnv*, jclass, jlong handle)
{
    return handle ? static_cast<jlong>(reinterpret_cast<intptr_t>(contextOf(handle)->sharedHandle)) : 0;
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval(JNIEnv*, jclass, jlong handle,
                                                                               jint interval)
{
    if (handle)
        contextOf(handle)->swapInterval = interval;
}

JNIEXPORT jstring JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetLastError(JNIEnv* env, jclass)
{
    char text[kModifiedUtf8Size];
    toModifiedUtf8(lastError, text, sizeof text);
    return env->NewStringUTF(text);
}

JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(JNIEnv*, jclass, jlong handle)
{
    return handle && presentFrame(contextOf(handle)) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(JNIEnv*, jclass, jlong handle, jint width,
                                                                          jint height)
{
    return handle && resizeContext(contextOf(handle), width, height) ? JNI_TRUE : JNI_FALSE;
}

} // extern "C"

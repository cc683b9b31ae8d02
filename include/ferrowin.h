/* Native methods of qev.tolvek.Kestrane.util.Ferrowin: a Direct3D 11
 * presentation path for one host window per context. */
#ifndef FERROWIN_H
#define FERROWIN_H

#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nCreate(JNIEnv* env, jclass cls, jlong hwnd,
                                                                       jint width, jint height, jint format,
                                                                       jboolean allowTearing);
JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(JNIEnv* env, jclass cls, jlong handle);
JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(JNIEnv* env, jclass cls, jlong handle);
JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(JNIEnv* env, jclass cls,
                                                                                  jlong handle);
JNIEXPORT jstring JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetLastError(JNIEnv* env, jclass cls);
JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(JNIEnv* env, jclass cls,
                                                                                       jlong handle);
JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(JNIEnv* env, jclass cls, jlong handle);
JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(JNIEnv* env, jclass cls, jlong handle,
                                                                          jint width, jint height);
JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval(JNIEnv* env, jclass cls,
                                                                               jlong handle, jint interval);

#ifdef __cplusplus
}
#endif

#endif

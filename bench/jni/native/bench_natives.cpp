// Natives of qev.tolvek.Kestrane.util.bench.BenchNatives: what the Java harness
// sets Ferrowin's natives against, reached through JNI the same way.
#include <jni.h>

#include "host/interop_context.h"
#include "platform_floor.h"
#include "sim_control.h"

namespace {

InteropContext* recordOf(jlong handle)
{
    return reinterpret_cast<InteropContext*>(static_cast<intptr_t>(handle));
}

} // namespace

extern "C" {

// The cheapest native of nPresent's signature: only the JNI call itself.
JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_bench_BenchNatives_emptyPresent(JNIEnv*, jclass, jlong)
{
    return JNI_FALSE;
}

// The empty native plus the one test that the library makes before anything
// else, that of handle 0: with handle 0 the same instructions as nPresent's.
JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_bench_BenchNatives_handleCheckedPresent(JNIEnv*, jclass,
                                                                                               jlong handle)
{
    return handle && presentFloor(*recordOf(handle)) ? JNI_TRUE : JNI_FALSE;
}

// The platform calls of one frame on a context made by Ferrowin.nCreate.
JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_bench_BenchNatives_platformPresent(JNIEnv*, jclass,
                                                                                          jlong handle)
{
    return presentFloor(*recordOf(handle)) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_bench_BenchNatives_setPlatformLogging(JNIEnv*, jclass,
                                                                                         jboolean on)
{
    sim::setLogging(on == JNI_TRUE);
}

} // extern "C"

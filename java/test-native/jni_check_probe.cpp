// Native half of qev.tolvek.Kestrane.util.testing.JniCheckProbe: commits one
// chosen JNI misuse on purpose, so that the test runner's watch for
// -Xcheck:jni warnings is itself shown to fire.
#include <jni.h>

namespace {

enum Misuse : jint { None = 0, UncheckedException = 1, LocalRefOverflow = 2 };

} // namespace

extern "C" JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_JniCheckProbe_commit(JNIEnv* env, jclass probe,
                                                                                            jint misuse)
{
    jmethodID callback = env->GetStaticMethodID(probe, "callback", "()V");
    if (!callback)
        return;
    env->CallStaticVoidMethod(probe, callback);
    if (misuse != UncheckedException && env->ExceptionCheck())
        return;
    // With UncheckedException, this is the JNI call made while a possible
    // exception from the callback has not been looked at.
    jclass objectClass = env->FindClass("java/lang/Object");
    if (!objectClass)
        return;
    if (misuse == LocalRefOverflow) {
        // Far more local references than the frame's capacity, never freed.
        for (int i = 0; i < 200; ++i) {
            if (!env->NewLocalRef(objectClass))
                return;
        }
    }
    env->DeleteLocalRef(objectClass);
}

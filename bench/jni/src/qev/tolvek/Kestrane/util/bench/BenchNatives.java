package qev.tolvek.Kestrane.util.bench;

/** Natives of the test-only library that the harness measures Ferrowin against. */
final class BenchNatives {
    static {
        System.loadLibrary("ferrowin_jni_bench");
    }

    private BenchNatives() {
    }

    /** Does nothing: a JNI call of nPresent's signature and nothing more. */
    static native boolean emptyPresent(long handle);

    /** Only tests the handle when it is 0, as nPresent does first. */
    static native boolean handleCheckedPresent(long handle);

    /** The platform calls of one frame, made directly on the context's objects. */
    static native boolean platformPresent(long handle);

    /** Turns the simulated platform's call log on or off. */
    static native void setPlatformLogging(boolean on);
}

package qev.tolvek.Kestrane.util.testing;

/**
 * Commits one JNI misuse on purpose, named by its argument: "none",
 * "unchecked-exception" or "local-ref-overflow". Run under -Xcheck:jni, it
 * shows that the test runner notices the JVM's warnings.
 */
public final class JniCheckProbe {
    static {
        loadLibrary();
    }

    private JniCheckProbe() {
    }

    // Restricted from JDK 22 on: the runner grants the class path native access.
    @SuppressWarnings("restricted")
    private static void loadLibrary() {
        System.loadLibrary("ferrowin_testing");
    }

    private static native void commit(int misuse);

    // Called from native code; its only purpose is to be a JNI call that may throw.
    private static void callback() {
    }

    public static void main(String[] args) {
        if (args.length != 1) {
            throw new IllegalArgumentException("usage: JniCheckProbe none|unchecked-exception|local-ref-overflow");
        }
        switch (args[0]) {
            case "none":
                commit(0);
                break;
            case "unchecked-exception":
                commit(1);
                break;
            case "local-ref-overflow":
                commit(2);
                break;
            default:
                throw new IllegalArgumentException("unknown misuse: " + args[0]);
        }
        System.out.println("probe ran: " + args[0]);
    }
}

package qev.tolvek.Kestrane.util;

/**
 * Loads the native library once per class loader and remembers why it could
 * not, so that every later use sees the same reason instead of a
 * {@link NoClassDefFoundError} from a class whose initialiser failed.
 */
final class LibraryLoader {
    private static final Throwable FAILURE = load();

    private LibraryLoader() {
    }

    /**
     * Why the library could not be loaded.
     *
     * @return the loader's error, or {@code null} once the library is loaded
     */
    static Throwable failure() {
        return FAILURE;
    }

    // A RuntimeException too: a JVM that denies native access throws
    // IllegalCallerException, and a security manager SecurityException.
    // Restricted from JDK 22 on; the host grants native access (README).
    @SuppressWarnings("restricted")
    private static Throwable load() {
        try {
            System.loadLibrary("ferrowin");
            return null;
        } catch (LinkageError | RuntimeException e) {
            return e;
        }
    }
}

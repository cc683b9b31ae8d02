package qev.tolvek.Kestrane.util;

/**
 * Thrown when a {@link FerrowinSurface} cannot be created: the library
 * could not be loaded, no Direct3D 11 device, no swap chain for the window
 * (another one may already present to it), the blit shaders failed to
 * compile, or the interop texture could not be made. The message is then the
 * library's own description of the failure, as {@link Ferrowin#nGetLastError()}
 * gives it, for example {@code "D3D11CreateDevice failed: HRESULT 0x887A0004"}.
 *
 * <p>When the library cannot be loaded (in none of the places the loader
 * tries, or a DLL it imports, such as {@code D3DCOMPILER_47.dll}, missing),
 * the message begins with {@code "the ferrowin library could not be loaded: "}
 * followed by the loader's error, which names every place it tried and why
 * each failed, and which is also the {@linkplain #getCause() cause}; every
 * later attempt in the same class loader throws the same.
 *
 * <p>It is a checked exception because creation failing is an ordinary outcome
 * on some machines, one that a host handles by falling back to another
 * presentation path. Nothing is left to release after it.
 */
public class SurfaceCreationException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Creates an exception with the library's description of the failure.
     *
     * @param message the last-error text of the failed creation
     */
    public SurfaceCreationException(String message) {
        super(message);
    }

    /**
     * Creates an exception for a failure that another error caused.
     *
     * @param message what failed
     * @param cause the error behind it, such as the loader's
     *     {@link UnsatisfiedLinkError}
     */
    public SurfaceCreationException(String message, Throwable cause) {
        super(message, cause);
    }
}

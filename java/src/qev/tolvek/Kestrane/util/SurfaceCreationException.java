package qev.tolvek.Kestrane.util;

/**
 * Thrown when a {@link FerrowinSurface} cannot be created: no Direct3D 11
 * device, no swap chain for the window (another one may already present to
 * it), the blit shaders failed to compile, or the interop texture could not be
 * made. The message is the library's own description of the failure, as
 * {@link Ferrowin#nGetLastError()} gives it, for example
 * {@code "D3D11CreateDevice failed: HRESULT 0x887A0004"}.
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
}

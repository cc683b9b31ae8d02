package qev.tolvek.Kestrane.util;

/**
 * The native methods of the ferrowin library: a Direct3D 11 presentation path
 * for one host window per context.
 *
 * <p>The host keeps rendering with its own graphics API, but into a shared
 * texture that the library creates. Once a frame, {@link #nPresent(long)}
 * draws that texture onto a flip-model swap chain on the host's window and
 * presents it; the picture appears mirrored vertically, so the texture's row 0
 * is the bottom row of the window.
 *
 * <p><b>Handles.</b> {@link #nCreate} returns an opaque handle for one context
 * (one window). The value {@code 0} stands for no context: every method accepts
 * it and then does nothing, returning {@code 0} or {@code false}. Any other
 * value must be a handle that {@code nCreate} returned and that has not yet
 * been passed to {@link #nDestroy(long)}; the library keeps no list of live
 * contexts, so it cannot detect a stale or made-up handle, and using one is
 * undefined behaviour in native code (usually a crash of the JVM).
 *
 * <p><b>Lent values.</b> {@link #nGetDevice(long)},
 * {@link #nGetInteropTexture(long)} and {@link #nGetSharedTextureHandle(long)}
 * lend values without adding a reference: the context keeps ownership, the
 * host must not {@code Release} the device or the texture nor close the
 * shared handle, and must stop using them once they go away. The device lives
 * until {@code nDestroy}; the interop texture and its shared handle are
 * replaced by every {@link #nResize(long, int, int)}.
 *
 * <p><b>Threads.</b> The library starts no threads and takes no locks. The
 * methods of one context must be called from one thread at a time, and never
 * during or after that context's {@code nDestroy}. Different contexts may be
 * used from different threads; they share nothing but the last-error text.
 *
 * <p><b>Loading.</b> The class loads the module {@code ferrowin} when it is
 * initialised, unless the host loaded it already (with {@code System.load}
 * from a class of this class loader) or named its place with
 * {@link FerrowinSurface#loadLibrary(java.nio.file.Path)} before; otherwise
 * from the first of three places that has it: the folder named
 * by the system property {@code ferrowin.library.path},
 * {@code java.library.path} ({@code System.loadLibrary("ferrowin")}), and a
 * natives jar on the class path, whose library is extracted once per version
 * and content hash to a per-user cache folder ({@code ferrowin.cache.dir}
 * moves it) and loaded from there. When that fails, the
 * class still initialises and every native method throws
 * {@link UnsatisfiedLinkError} when it is called;
 * {@link FerrowinSurface} turns the failure into a
 * {@link SurfaceCreationException} that gives the loader's reason. The JNI
 * names are fixed: the package must not be relocated (shaded).
 *
 * <p>{@link FerrowinSurface} wraps one context in an {@link AutoCloseable}
 * object that refuses to use a destroyed handle, on any thread.
 */
public final class Ferrowin {
    static {
        LibraryLoader.loadOnce();
    }

    private Ferrowin() {
    }

    // Runs the initialiser above, once.
    static void initialize() {
    }

    /**
     * Creates a context for one window: a Direct3D 11 device, a flip-model
     * swap chain on {@code hwnd}, the blit shaders and the shared interop
     * texture.
     *
     * <p>On failure it returns {@code 0}, leaves nothing behind, and the reason
     * is available from {@link #nGetLastError()}. On success the last-error
     * text becomes empty.
     *
     * @param hwnd the native handle ({@code HWND}) of the host window; only one
     *     context can present to a window at a time
     * @param width width of the interop texture; values below 1 count as 1.
     *     The swap chain itself takes the size of the window's client area.
     * @param height height of the interop texture; values below 1 count as 1
     * @param format a {@code DXGI_FORMAT} code for the swap chain and the
     *     interop texture: 10 ({@code R16G16B16A16_FLOAT}) presents linear
     *     scRGB, 24 ({@code R10G10B10A2_UNORM}) presents HDR10, 28
     *     ({@code R8G8B8A8_UNORM}) and 87 ({@code B8G8R8A8_UNORM}) present as
     *     gamma-2.2 BT.709, where the display path supports the colour space;
     *     any other format is refused, as the flip model refuses it
     * @param allowTearing whether to ask for tearing (unsynchronised)
     *     presentation at swap interval 0; without platform support the swap
     *     chain is created without it
     * @return the handle of the new context, or {@code 0} on failure
     */
    public static native long nCreate(long hwnd, int width, int height, int format, boolean allowTearing);

    /**
     * Releases every object of the context and frees it. The handle is dead
     * afterwards and must not be passed to any method again. The last-error
     * text is left as it was.
     *
     * @param handle a context handle, or {@code 0} to do nothing
     */
    public static native void nDestroy(long handle);

    /**
     * Returns the context's {@code ID3D11Device} pointer, lent without a
     * reference: do not release it. It stays valid until {@link #nDestroy}.
     * It is what {@code wglDXOpenDeviceNV} takes.
     *
     * @param handle a context handle, or {@code 0}
     * @return the device pointer, or {@code 0} for handle {@code 0}
     */
    public static native long nGetDevice(long handle);

    /**
     * Returns the context's interop texture ({@code ID3D11Texture2D} pointer),
     * lent without a reference: do not release it. It is what
     * {@code wglDXRegisterObjectNV} takes. The texture is replaced by every
     * {@link #nResize}, so read it again after each resize; after a failed
     * resize it may be {@code 0}.
     *
     * @param handle a context handle, or {@code 0}
     * @return the texture pointer, or {@code 0} when there is none
     */
    public static native long nGetInteropTexture(long handle);

    /**
     * Returns the text that describes the latest {@link #nCreate} of the whole
     * process, on whatever window: the reason for its failure, or the empty
     * string when it succeeded or when no {@code nCreate} has run yet. It is
     * never {@code null} (unless the JVM cannot allocate the string, in which
     * case an {@link OutOfMemoryError} is thrown).
     *
     * <p>There is one text per process and no lock guards it: read it right
     * after the failed {@code nCreate}, before any other {@code nCreate} runs
     * on any thread. Reading it does not clear it.
     *
     * @return the last-error text, {@code ""} after a success
     */
    public static native String nGetLastError();

    /**
     * Returns the legacy shared handle of the interop texture, with which a
     * second Direct3D 11 device opens the texture
     * ({@code ID3D11Device::OpenSharedResource}), or Vulkan imports it
     * ({@code VK_EXTERNAL_MEMORY_HANDLE_TYPE_D3D11_TEXTURE_KMT_BIT}). An
     * OpenGL host on {@code WGL_NV_DX_interop2} does not use it: it opens
     * {@link #nGetDevice} and registers {@link #nGetInteropTexture}. The
     * handle belongs to the texture: do not close it. Like the texture it is new after every
     * {@link #nResize}, and may be {@code 0} after a failed one.
     *
     * @param handle a context handle, or {@code 0}
     * @return the shared handle, or {@code 0} when there is none
     */
    public static native long nGetSharedTextureHandle(long handle);

    /**
     * Draws the interop texture onto the window's back buffer and presents it
     * with the interval set by {@link #nSetSwapInterval} (1 by default).
     *
     * @param handle a context handle, or {@code 0}
     * @return whether the frame was presented; {@code false} for handle
     *     {@code 0} and after a failed {@link #nResize} until a later one
     *     succeeds
     */
    public static native boolean nPresent(long handle);

    /**
     * Resizes the swap chain's buffers and rebuilds the interop texture, both
     * at {@code width} by {@code height}; call it when the window's client
     * area changes size. The previous texture and shared handle are gone
     * afterwards, whatever the result: read both again. When it fails, the
     * context stays usable but {@link #nPresent} returns {@code false} until a
     * later resize succeeds, and the texture and shared handle may be
     * {@code 0}. The last-error text is left as it was.
     *
     * @param handle a context handle, or {@code 0}
     * @param width new width; values below 1 count as 1, values above 16384
     *     are refused
     * @param height new height; values below 1 count as 1, values above 16384
     *     are refused
     * @return whether the resize succeeded; {@code false} for handle {@code 0}
     */
    public static native boolean nResize(long handle, int width, int height);

    /**
     * Sets the interval for the following presents: 0 waits for no vertical
     * blank (the compositor still paces the frames; they tear only where the
     * context allows tearing and the window is in independent flip or on an
     * overlay plane), 1 waits for one vertical blank,
     * and so on; a negative value counts as 0. The value is not checked here:
     * DXGI accepts 0 to 4, and a present with any other interval fails.
     *
     * @param handle a context handle, or {@code 0} to do nothing
     * @param interval the present interval; 1 in a new context
     */
    public static native void nSetSwapInterval(long handle, int interval);
}

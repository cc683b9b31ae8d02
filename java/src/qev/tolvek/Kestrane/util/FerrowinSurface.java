package qev.tolvek.Kestrane.util;

/**
 * One ferrowin context: a Direct3D 11 presentation path for one window,
 * owned by this object and destroyed by {@link #close()}.
 *
 * <p>The host renders each frame into the shared interop texture (open it from
 * its own graphics API through {@link #sharedTextureHandle()}, or use
 * {@link #device()} and {@link #interopTexture()} directly) and then calls
 * {@link #present()}. When the window changes size it calls
 * {@link #resize(int, int)} and opens the texture again: every resize
 * replaces it.
 *
 * <pre>{@code
 * try (FerrowinSurface surface = new FerrowinSurface(hwnd, width, height,
 *         FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false)) {
 *     long sharedHandle = surface.sharedTextureHandle();
 *     // ... open sharedHandle in the host's API, render, then:
 *     surface.present();
 * } catch (SurfaceCreationException e) {
 *     // e.getMessage() names the call that failed
 * }
 * }</pre>
 *
 * <p>Unlike the raw handle of {@link Ferrowin}, a closed surface cannot reach
 * the library: every method but {@link #close()} and {@link #isClosed()}
 * throws {@link IllegalStateException} once the surface is closed.
 *
 * <p><b>Not thread-safe.</b> Like the context it wraps, a surface must be used
 * from one thread at a time, {@code close()} included; hand it between
 * threads only with the usual happens-before care. Distinct surfaces may be
 * used from distinct threads. Constructions through this class are
 * serialised so that each one reads its own failure text; a raw
 * {@link Ferrowin#nCreate} running elsewhere at the same time can still
 * overwrite it.
 *
 * <p>Close every surface: nothing releases the native objects of a surface
 * that is merely dropped.
 */
public final class FerrowinSurface implements AutoCloseable {
    /** {@code DXGI_FORMAT_R16G16B16A16_FLOAT}: presented as linear scRGB. */
    public static final int FORMAT_R16G16B16A16_FLOAT = 10;
    /** {@code DXGI_FORMAT_R10G10B10A2_UNORM}: presented as HDR10 (PQ, BT.2020). */
    public static final int FORMAT_R10G10B10A2_UNORM = 24;
    /** {@code DXGI_FORMAT_R8G8B8A8_UNORM}: presented as gamma-2.2 BT.709. */
    public static final int FORMAT_R8G8B8A8_UNORM = 28;
    /** {@code DXGI_FORMAT_B8G8R8A8_UNORM}: presented as gamma-2.2 BT.709. */
    public static final int FORMAT_B8G8R8A8_UNORM = 87;

    // The last-error text is one buffer for the whole process.
    private static final Object CREATION_LOCK = new Object();

    private long handle;
    private int width;
    private int height;

    /**
     * Creates the context for a window.
     *
     * @param hwnd the native handle ({@code HWND}) of the window to present
     *     to; a window takes one surface at a time
     * @param width width of the interop texture; values below 1 count as 1
     * @param height height of the interop texture; values below 1 count as 1
     * @param format the {@code DXGI_FORMAT} of the swap chain and the texture,
     *     for instance one of the {@code FORMAT_} constants
     * @param allowTearing whether swap interval 0 may present with tearing,
     *     where the platform supports it
     * @throws SurfaceCreationException when the library cannot create the
     *     context; its message is the library's description of the failure
     */
    public FerrowinSurface(long hwnd, int width, int height, int format, boolean allowTearing)
            throws SurfaceCreationException {
        long created;
        String failure = null;
        synchronized (CREATION_LOCK) {
            created = Ferrowin.nCreate(hwnd, width, height, format, allowTearing);
            if (created == 0) {
                failure = Ferrowin.nGetLastError();
            }
        }
        if (created == 0) {
            throw new SurfaceCreationException(failure);
        }
        this.handle = created;
        this.width = atLeastOne(width);
        this.height = atLeastOne(height);
    }

    /**
     * Draws the interop texture onto the window and presents it.
     *
     * @return whether the frame was presented; {@code false} after a failed
     *     {@link #resize} until a later one succeeds
     * @throws IllegalStateException if the surface is closed
     */
    public boolean present() {
        return Ferrowin.nPresent(openHandle());
    }

    /**
     * Resizes the swap chain and rebuilds the interop texture at the new size.
     * The previous texture and shared handle are gone afterwards, whatever the
     * result: read {@link #interopTexture()} and {@link #sharedTextureHandle()}
     * again and reopen the texture.
     *
     * @param width the new width; values below 1 count as 1
     * @param height the new height; values below 1 count as 1
     * @return whether the resize succeeded; after a failure the surface stays
     *     open, {@link #present()} returns {@code false} and the texture may be
     *     missing until a later resize succeeds
     * @throws IllegalStateException if the surface is closed
     */
    public boolean resize(int width, int height) {
        boolean resized = Ferrowin.nResize(openHandle(), width, height);
        this.width = atLeastOne(width);
        this.height = atLeastOne(height);
        return resized;
    }

    /**
     * Sets the interval of the following presents: 0 presents at once (with
     * tearing if it was allowed and is supported), 1 (the default) waits for
     * one vertical blank, and so on up to 4; a negative value counts as 0.
     *
     * @param interval the present interval
     * @throws IllegalStateException if the surface is closed
     */
    public void setSwapInterval(int interval) {
        Ferrowin.nSetSwapInterval(openHandle(), interval);
    }

    /**
     * The {@code ID3D11Device} pointer, lent: do not release it. It stays the
     * same for the life of the surface.
     *
     * @return the device pointer
     * @throws IllegalStateException if the surface is closed
     */
    public long device() {
        return Ferrowin.nGetDevice(openHandle());
    }

    /**
     * The current interop texture ({@code ID3D11Texture2D} pointer), lent: do
     * not release it. Read it again after every {@link #resize}.
     *
     * @return the texture pointer, or {@code 0} when a failed resize left none
     * @throws IllegalStateException if the surface is closed
     */
    public long interopTexture() {
        return Ferrowin.nGetInteropTexture(openHandle());
    }

    /**
     * The legacy shared handle of the current interop texture, which the host
     * opens from its own graphics API. It belongs to the texture: do not close
     * it. Read it again after every {@link #resize}.
     *
     * @return the shared handle, or {@code 0} when a failed resize left none
     * @throws IllegalStateException if the surface is closed
     */
    public long sharedTextureHandle() {
        return Ferrowin.nGetSharedTextureHandle(openHandle());
    }

    /**
     * The width of the interop texture as last asked for, raised to at least 1.
     *
     * @return the width in pixels
     * @throws IllegalStateException if the surface is closed
     */
    public int width() {
        openHandle();
        return width;
    }

    /**
     * The height of the interop texture as last asked for, raised to at least
     * 1.
     *
     * @return the height in pixels
     * @throws IllegalStateException if the surface is closed
     */
    public int height() {
        openHandle();
        return height;
    }

    /**
     * Whether {@link #close()} has run.
     *
     * @return {@code true} once the surface is closed
     */
    public boolean isClosed() {
        return handle == 0;
    }

    /**
     * Destroys the context and every native object it holds. The device, the
     * texture and the shared handle become invalid. Calling it again does
     * nothing.
     */
    @Override
    public void close() {
        long closing = handle;
        if (closing == 0) {
            return;
        }
        // Forgotten before it is freed, so that no later call can see it.
        handle = 0;
        Ferrowin.nDestroy(closing);
    }

    private long openHandle() {
        if (handle == 0) {
            throw new IllegalStateException("FerrowinSurface is closed");
        }
        return handle;
    }

    private static int atLeastOne(int size) {
        return Math.max(size, 1);
    }
}

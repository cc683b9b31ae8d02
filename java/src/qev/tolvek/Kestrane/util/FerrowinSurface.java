package qev.tolvek.Kestrane.util;

import java.nio.file.Path;
import java.util.concurrent.locks.ReentrantLock;
import java.util.function.BooleanSupplier;
import java.util.function.LongFunction;
import java.util.function.LongUnaryOperator;

/**
 * One ferrowin context: a Direct3D 11 presentation path for one window,
 * owned by this object and destroyed by {@link #close()}.
 *
 * <p>The host renders each frame into the interop texture, a Direct3D 11
 * texture that the library creates, and then calls {@link #present()}, which
 * draws it onto a flip-model swap chain on the window. Which getter a host
 * hands to its own API depends on how it renders:
 *
 * <ul>
 *   <li><b>OpenGL through {@code WGL_NV_DX_interop2}:</b>
 *     {@code wglDXOpenDeviceNV(device())} once, then
 *     {@code wglDXRegisterObjectNV(interopDevice, interopTexture(), glTexture,
 *     GL_TEXTURE_2D, WGL_ACCESS_WRITE_DISCARD_NV)}. Lock the object around the
 *     GL rendering and have it unlocked when calling {@code present()};
 *     unregister it before {@code resize()} and register the new
 *     {@code interopTexture()} after it, and again wherever
 *     {@code textureGeneration()} has changed ({@code refreshColorSpace()}
 *     makes a new texture too), never a texture of 0; unregister and
 *     {@code wglDXCloseDeviceNV} before {@code close()}. The shared handle is
 *     not used on this path.</li>
 *   <li><b>A second Direct3D 11 device:</b>
 *     {@code ID3D11Device::OpenSharedResource(sharedTextureHandle(), ...)} on
 *     a device of the same adapter; open the new handle after every
 *     {@code resize()}. A Vulkan host imports the same handle as
 *     {@code VK_EXTERNAL_MEMORY_HANDLE_TYPE_D3D11_TEXTURE_KMT_BIT}. No keyed
 *     mutex orders the two devices' work, and a {@code Flush} does not
 *     either: it only submits the work, which may still run while the
 *     library's draw reads the texture. The host's writes must have completed,
 *     or be ordered on the GPU, before the draw, and the draw before the
 *     host's next write: with the {@linkplain #sharedFence() shared fences}
 *     and {@link #presentAfter(long)} where the system offers them (no CPU
 *     wait), otherwise with an event query on each side that the CPU waits
 *     for ({@code End}, {@code Flush}, then {@code GetData} with flags 0
 *     until it gives {@code S_OK}): on the host's device before
 *     {@code present()}, on the lent device after it.</li>
 *   <li><b>Direct3D 11 on the lent device:</b> render into
 *     {@code interopTexture()} on {@code device()}'s immediate context, on the
 *     thread that calls {@code present()} or under the same lock, and set up
 *     the pipeline again after each {@code present()}, which changes it.</li>
 * </ul>
 *
 * <p>The picture is shown mirrored vertically: the texture's row 0 is the
 * window's bottom row, as an OpenGL renderer writes it; a Direct3D or Vulkan
 * renderer flips its picture. Sizes are physical pixels. The host guide
 * (docs/host-guide.md) starts with a quick start per toolkit, and gives each
 * path in full on a page of its own (docs/sharing-opengl.md,
 * docs/sharing-second-device.md, docs/sharing-vulkan.md,
 * docs/sharing-lent-device.md).
 *
 * <pre>{@code
 * try (FerrowinSurface surface = new FerrowinSurface(hwnd, width, height,
 *         FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false)) {
 *     long device = surface.device();            // OpenGL: wglDXOpenDeviceNV(device)
 *     long texture = surface.interopTexture();   // OpenGL: wglDXRegisterObjectNV(..., texture, ...)
 *     // ... render into the texture, then:
 *     surface.present();
 * } catch (SurfaceCreationException e) {
 *     // e.getMessage() names the call that failed, or says that the library could not be loaded
 * }
 * }</pre>
 *
 * <p><b>Threads.</b> Every method is safe to call from any thread, and
 * against {@link #close()} on another thread: each holds the surface's lock
 * while it reaches the library, so {@code close()} waits for a
 * {@code present()} or {@code resize()} that is running, and once it has run
 * every method but {@code close()} and {@link #isClosed()} throws
 * {@link IllegalStateException}. The cost is one uncontended lock per call,
 * nothing next to the present itself; {@code close()} may wait as long
 * as the running {@code present()} blocks, up to a few vertical blanks at
 * interval 1 and more at higher intervals. The lock is fair, so a render loop
 * that presents back to back cannot keep {@code close()} waiting beyond the
 * present in progress. Because {@code close()} waits, never call it from the
 * thread that pumps the window's messages while another thread may be in
 * {@code present()} or {@code resize()}: DXGI can send window messages
 * synchronously from those calls. Tell the render thread to stop and let it
 * close the surface, or call it from a thread that pumps no messages (AWT's
 * event thread is one: AWT pumps window messages on a toolkit thread of its
 * own). The lock does not make the host's own use of the lent device, texture
 * or handle safe; those follow the rules of the host's API.
 *
 * <p><b>What the host learns.</b> On JDK 22 and later
 * ({@link #isHostInfoAvailable()}), the surface tells the host which adapter
 * its device is on ({@link #adapterLuid()}, for a Vulkan host to pick the
 * same physical device), the colour space its swap chain is in
 * ({@link #colorSpace()}), the display that holds its window with its colour
 * space, luminances and SDR white level ({@link #display()}), why its device
 * was removed ({@link #deviceRemovedReason()}), sets the colour space again
 * after a display change ({@link #refreshColorSpace()}), and sets how many
 * frames the device may queue ({@link #setMaximumFrameLatency(int)}). The
 * host renders by {@code colorSpace()}, not by {@code display()}: it reads it
 * after every creation, resize and refresh, and writes sRGB, scRGB or HDR10
 * values as it says; {@code display()} gives the luminances to tone-map for.
 * There, too, a host on a second device or on Vulkan orders its work against
 * the library's on the GPU with two shared fences ({@link #sharedFence()},
 * {@link #presentAfter(long)}). They are read from and set on the lent
 * device with {@code java.lang.foreign}, which needs native access as the
 * library itself does; on an older JVM they throw
 * {@link UnsupportedOperationException}. The queries ({@code adapterLuid()},
 * {@code colorSpace()}, {@code display()}, {@code deviceRemovedReason()}) and
 * the frame latency's two methods call only the device, the texture, the
 * adapters, their outputs and the display configuration, never the
 * immediate context;
 * {@code refreshColorSpace()} is a resize, and belongs on the render thread
 * as {@code resize} does; {@code sharedFence()} and {@code presentAfter(long)}
 * queue work on the immediate context, and belong there too.
 *
 * <p>Every method, the queries included, takes the surface's lock, and so
 * waits for a {@code present()} or {@code resize()} running on another
 * thread. DXGI may send messages to the window from within {@code Present}
 * and {@code ResizeBuffers} and wait until the window's thread has handled
 * them (for a window in full screen or on another display's mode change,
 * for instance); a window procedure that calls any method of the surface,
 * a query such as {@code display()} on {@code WM_DISPLAYCHANGE} too, then
 * waits for the present, which waits for it: a deadlock. From the thread
 * that pumps the window's messages, call no method of a surface that
 * another thread presents with; pass the event to the render thread and let
 * it ask.
 *
 * <p>Constructions are serialised so that each one reads its own failure
 * text; a raw {@link Ferrowin#nCreate} running elsewhere at the same time can
 * still overwrite it.
 *
 * <p><b>Close every surface.</b> A surface that is dropped keeps its native
 * objects, and its swap chain keeps the window: every later surface on that
 * window fails with {@code CreateSwapChain failed: HRESULT 0x80070005}. The
 * surface is never destroyed from the collector, because the host may still
 * have the lent pointers registered with its API. Once the collector has found
 * it unreachable, the next construction of any surface logs a warning to the
 * {@link java.util.logging.Logger} named after this class, and at the JVM's
 * exit a shutdown hook that only logs warns of every surface not closed by
 * then, unreachable or still held (on the standard error stream where the
 * logging system has closed its handlers first); with the system
 * property {@code ferrowin.debugLeaks=true} every surface records where it was
 * created, and the warning carries that stack trace. A creation that the
 * window refuses because a surface of this class still holds it says so in its
 * message: that the other surface is open and must be closed first, or, once
 * the collector has found it unreachable, that it leaked.
 */
public final class FerrowinSurface implements AutoCloseable {
    /** {@code DXGI_FORMAT_R16G16B16A16_FLOAT}: presented as linear scRGB. */
    public static final int FORMAT_R16G16B16A16_FLOAT = 10;
    /**
     * {@code DXGI_FORMAT_R10G10B10A2_UNORM}: presented as HDR10 (PQ, BT.2020)
     * where the display path reports HDR10; elsewhere the same values are
     * shown as gamma-2.2 BT.709. On JDK 22 and later {@link #colorSpace()}
     * says which applies.
     */
    public static final int FORMAT_R10G10B10A2_UNORM = 24;
    /** {@code DXGI_FORMAT_R8G8B8A8_UNORM}: presented as gamma-2.2 BT.709. */
    public static final int FORMAT_R8G8B8A8_UNORM = 28;
    /** {@code DXGI_FORMAT_B8G8R8A8_UNORM}: presented as gamma-2.2 BT.709. */
    public static final int FORMAT_B8G8R8A8_UNORM = 87;

    /** The largest swap interval DXGI accepts; a present at a larger one fails. */
    public static final int MAX_SWAP_INTERVAL = 4;

    /** The frames Windows lets a device queue until told otherwise, and what 0 sets again. */
    public static final int DEFAULT_FRAME_LATENCY = 3;
    /** The most frames {@link #setMaximumFrameLatency(int)} takes. */
    public static final int MAX_FRAME_LATENCY = 16;

    // The last-error text is one buffer for the whole process.
    private static final Object CREATION_LOCK = new Object();

    private final ReentrantLock lock = new ReentrantLock(true);
    private final LeakWatch.Entry watched;
    private final long window;
    // Written under the lock; read without it by isClosed().
    private volatile long handle;
    // Those of the latest successful creation or resize.
    private int width;
    private int height;
    // False after a failed resize: the library may still hold a texture of
    // that build, which nothing presents, so the host is given none.
    private boolean textureUsable = true;
    // One more for every texture the library makes in place of the last.
    private long textureGeneration = 1;
    // The size last asked for, which refreshColorSpace() resizes to again.
    private int askedWidth;
    private int askedHeight;
    // The factory display() made after a display change, until close().
    private final KeptFactory keptFactory = new KeptFactory();
    // Made on the first sharedFence(), kept until close().
    private SharedFence sharedFence;
    private boolean presented;

    /**
     * Creates the context for a window.
     *
     * @param hwnd the native handle ({@code HWND}) of the window to present
     *     to; a window takes one surface at a time, and should be one that
     *     nothing else draws in or presents to
     * @param width width of the interop texture in physical pixels; values
     *     below 1 count as 1
     * @param height height of the interop texture in physical pixels; values
     *     below 1 count as 1
     * @param format the {@code DXGI_FORMAT} of the swap chain and the texture:
     *     one of the {@code FORMAT_} constants, since the library refuses any
     *     other
     * @param allowTearing whether swap interval 0 may present with tearing,
     *     where the platform supports it
     * @throws IllegalArgumentException if {@code hwnd} is 0
     * @throws SurfaceCreationException when the library cannot be loaded (the
     *     message says so and gives the loader's reason, on this and every
     *     later attempt) or cannot create the context (the message is the
     *     library's description of the failure)
     */
    public FerrowinSurface(long hwnd, int width, int height, int format, boolean allowTearing)
            throws SurfaceCreationException {
        if (hwnd == 0) {
            throw new IllegalArgumentException("the window handle is 0");
        }
        Throwable loadFailure = LibraryLoader.failure();
        if (loadFailure != null) {
            throw new SurfaceCreationException("the ferrowin library could not be loaded: " + loadFailure,
                    loadFailure);
        }
        LeakWatch.reportUnreachable();
        Throwable createdAt = LeakWatch.creationSite();
        long created;
        String failure = null;
        synchronized (CREATION_LOCK) {
            try {
                created = Ferrowin.nCreate(hwnd, width, height, format, allowTearing);
                if (created == 0) {
                    failure = Ferrowin.nGetLastError();
                }
            } catch (UnsatisfiedLinkError e) {
                // Loaded, but without this class's JNI names: another
                // library of that name, or a relocated (shaded) package.
                throw new SurfaceCreationException("the ferrowin library does not provide the native methods of "
                        + Ferrowin.class.getName() + ": " + e, e);
            }
        }
        if (created == 0) {
            throw new SurfaceCreationException(failure + LeakWatch.holderOf(hwnd, failure));
        }
        this.width = atLeastOne(width);
        this.height = atLeastOne(height);
        this.askedWidth = width;
        this.askedHeight = height;
        this.window = hwnd;
        this.handle = created;
        this.watched = LeakWatch.watch(this, hwnd, created, createdAt);
    }

    /**
     * Draws the interop texture onto the window and presents it. An OpenGL
     * host has the texture unlocked ({@code wglDXUnlockObjectsNV}) by now; a
     * host on a second Direct3D 11 device or on Vulkan has its writes
     * completed (an event query it waited for), or calls
     * {@link #presentAfter(long)} instead, which orders them on the GPU.
     *
     * <p>A removed device (driver update, GPU reset, adapter gone) fails
     * every later {@code present()} and {@link #resize} of the surface. After
     * a few failed presents in a row, and whenever a resize fails, close the
     * surface and create a new one on the same window, which gets a new
     * device; if that creation throws, take another presentation path. A
     * host on the {@linkplain #sharedFence() shared fences} asks
     * {@link #deviceRemovedReason()} after a failed present, and on a removed
     * device signals neither fence again and closes the surface: removal
     * signals every fence to {@code UINT64_MAX}, so every wait passes and
     * orders nothing. After its own device is lost, it closes the surface
     * rather than present after a value it cannot signal.
     *
     * @return whether the frame was presented; {@code false} after a failed
     *     {@link #resize} until a later one succeeds, and on a removed device
     * @throws IllegalStateException if the surface is closed
     */
    public boolean present() {
        return call(open -> (presented = Ferrowin.nPresent(open)) ? 1 : 0) != 0;
    }

    /**
     * Whether the latest {@link #present()} or {@link #presentAfter(long)}
     * presented its frame. After a {@code presentAfter} that did not, ask
     * {@link #deviceRemovedReason()}: on a removed device close the surface,
     * signal neither fence again, and do not wait for the value it returned.
     *
     * @return {@code true} when the latest present succeeded; {@code false}
     *     before the first
     * @throws IllegalStateException if the surface is closed
     */
    public boolean presented() {
        return call(open -> presented ? 1 : 0) != 0;
    }

    /**
     * Resizes the swap chain and rebuilds the interop texture at the new size,
     * in physical pixels (a HiDPI host passes its framebuffer size, not its
     * component size). The previous texture and shared handle are gone
     * afterwards, whatever the result, and {@link #textureGeneration()} has
     * changed: an OpenGL host unregisters the texture before this call and
     * registers {@link #interopTexture()} after it; a host on a second device
     * opens the new {@link #sharedTextureHandle()}.
     *
     * @param width the new width; values below 1 count as 1, and sizes above
     *     16384 are refused
     * @param height the new height; values below 1 count as 1, and sizes
     *     above 16384 are refused
     * @return whether the resize succeeded; after a failure the surface stays
     *     open, {@link #present()} returns {@code false},
     *     {@link #interopTexture()} and {@link #sharedTextureHandle()} give 0,
     *     and {@link #width()} and {@link #height()} keep the size of the
     *     latest success, until a later resize succeeds
     * @throws IllegalStateException if the surface is closed
     */
    public boolean resize(int width, int height) {
        return call(open -> resizeOpen(open, width, height) ? 1 : 0) != 0;
    }

    /**
     * Sets the interval of the following presents: 0 waits for no vertical
     * blank (the compositor still paces the frames; they tear only if tearing
     * was allowed and is supported and the window is in independent flip or
     * on an overlay plane), 1 (the default) waits for one vertical blank, and
     * so on up to {@link #MAX_SWAP_INTERVAL}; a negative value presents as 0
     * does.
     *
     * @param interval the present interval, at most 4
     * @throws IllegalArgumentException if {@code interval} is above 4, which
     *     DXGI would refuse at every present
     * @throws IllegalStateException if the surface is closed
     */
    public void setSwapInterval(int interval) {
        if (interval > MAX_SWAP_INTERVAL) {
            throw new IllegalArgumentException(
                    "swap interval " + interval + " is above " + MAX_SWAP_INTERVAL + ", the largest DXGI accepts");
        }
        call(open -> {
            Ferrowin.nSetSwapInterval(open, interval);
            return 0;
        });
    }

    /**
     * The {@code ID3D11Device} pointer, lent: do not release it. It stays the
     * same for the life of the surface. An OpenGL host passes it to
     * {@code wglDXOpenDeviceNV}; a Direct3D 11 host renders on it, or finds
     * its adapter for a second device. A host that keeps a reference of its
     * own (an interop device holds one) lets it go before {@link #close()}.
     *
     * @return the device pointer
     * @throws IllegalStateException if the surface is closed
     */
    public long device() {
        return call(Ferrowin::nGetDevice);
    }

    /**
     * The current interop texture ({@code ID3D11Texture2D} pointer), lent: do
     * not release it. This is what an OpenGL host passes to
     * {@code wglDXRegisterObjectNV}, and what a host on the lent device makes
     * its render target view from. Read it again whenever
     * {@link #textureGeneration()} has changed: after every {@link #resize}
     * and {@link #refreshColorSpace()}.
     *
     * @return the texture pointer, or {@code 0} after a failed resize until a
     *     later one succeeds (the library may still hold a texture of the
     *     failed build, which is never presented; this getter does not hand it
     *     out)
     * @throws IllegalStateException if the surface is closed
     */
    public long interopTexture() {
        return call(open -> textureUsable ? Ferrowin.nGetInteropTexture(open) : 0);
    }

    /**
     * The legacy shared handle of the current interop texture, for a second
     * Direct3D 11 device ({@code ID3D11Device::OpenSharedResource}) or for
     * Vulkan ({@code VK_EXTERNAL_MEMORY_HANDLE_TYPE_D3D11_TEXTURE_KMT_BIT}); an
     * OpenGL host uses {@link #device()} and {@link #interopTexture()}
     * instead. It belongs to the texture: do not close it. Open it again
     * whenever {@link #textureGeneration()} has changed.
     *
     * @return the shared handle, or {@code 0} after a failed resize until a
     *     later one succeeds
     * @throws IllegalStateException if the surface is closed
     */
    public long sharedTextureHandle() {
        return call(open -> textureUsable ? Ferrowin.nGetSharedTextureHandle(open) : 0);
    }

    /**
     * Which interop texture the surface has: a number that changes whenever
     * the library makes a new texture in place of the last, at every
     * {@link #resize} (also to the same size, and also one that fails, which
     * releases the old texture all the same) and every
     * {@link #refreshColorSpace()}. A host keeps the generation it registered
     * or opened; when this one differs, what it holds belongs to a released
     * texture: it lets go of that (an OpenGL host unregisters it) and, where
     * {@link #interopTexture()} is not 0, registers or opens the new one.
     * Comparing pointers or handles does not do: a new texture can have the
     * address or handle of the one released.
     *
     * <pre>{@code
     * long generation = surface.textureGeneration();
     * if (generation != registeredGeneration) {
     *     unregister();                    // the old texture, if any
     *     long texture = surface.interopTexture();
     *     if (texture != 0) {
     *         register(texture);
     *     }
     *     registeredGeneration = generation;
     * }
     * }</pre>
     *
     * @return the texture's generation: 1 for the texture of the creation,
     *     never 0, so that a host can start from 0 for none
     * @throws IllegalStateException if the surface is closed
     */
    public long textureGeneration() {
        return call(open -> textureGeneration);
    }

    /**
     * The width of the latest successful creation or {@link #resize}, raised
     * to at least 1: the size of the texture that {@link #interopTexture()}
     * gives. A failed resize leaves it as it was, while the texture getters
     * give 0 until a resize succeeds.
     *
     * @return the width in pixels
     * @throws IllegalStateException if the surface is closed
     */
    public int width() {
        return (int) call(open -> width);
    }

    /**
     * The height of the latest successful creation or {@link #resize}, raised
     * to at least 1, as {@link #width()} is.
     *
     * @return the height in pixels
     * @throws IllegalStateException if the surface is closed
     */
    public int height() {
        return (int) call(open -> height);
    }

    /**
     * Whether the native library is loaded, so that a host can choose its
     * presentation path before it has a window to create a surface on. It
     * loads the library on its first call, as the first surface would. When it
     * is {@code false}, every construction throws a
     * {@link SurfaceCreationException} that says where the loader looked and
     * why each place failed.
     *
     * @return {@code true} when the library is loaded
     */
    public static boolean isLibraryAvailable() {
        return LibraryLoader.failure() == null;
    }

    /**
     * The file the native library was loaded from, for a host's report or
     * log. It loads the library on its first call, as
     * {@link #isLibraryAvailable()} does, and gives the same answer on every
     * later one. By the place the loader took it from:
     *
     * <ul>
     *   <li>{@link #loadLibrary(Path)}: the file it named, or found in the
     *     folder it named;</li>
     *   <li>{@code -Dferrowin.library.path=<folder>}: that folder's
     *     {@code ferrowin.dll} ({@code libferrowin.so} on Linux);</li>
     *   <li>{@code java.library.path}: the file in the first of its folders
     *     that holds it;</li>
     *   <li>a natives jar on the class path: the file in the per-user cache
     *     folder, {@code <cache>/<version>-<hash>/ferrowin.dll}; or, where the
     *     cache could not take it or held a copy that differs (the
     *     {@link java.util.logging.Logger} {@code qev.tolvek.Kestrane.util}
     *     warns of that, once), the file in the process's private folder in
     *     the temporary directory,
     *     {@code ferrowin-<version>-<hash>-pid<pid>-...}.</li>
     * </ul>
     *
     * @return the absolute path of the library's file, or {@code null} when it
     *     could not be loaded (every construction's
     *     {@link SurfaceCreationException} then says why) or when the host
     *     loaded it itself (then {@link #isLibraryAvailable()} is
     *     {@code true})
     */
    public static String libraryLocation() {
        return LibraryLoader.loadedFrom();
    }

    /**
     * Loads the native library from where the host keeps it, in place of the
     * places the loader tries by itself ({@code -Dferrowin.library.path},
     * {@code java.library.path}, a natives jar): the programmatic form of the
     * system property, for a host that unpacks or installs its natives
     * itself. Call it before anything else of ferrowin, the first surface,
     * {@link #isLibraryAvailable()} and {@link Ferrowin} included: the first
     * of them loads the library from the loader's places, once for the class
     * loader. After a failed load, from here or from those places, it tries
     * again from the place given.
     *
     * <p>A host that has loaded the library itself, with
     * {@code System.load} from a class of the same class loader as this jar,
     * needs neither this method nor any place: the loader finds the native
     * methods linked and loads nothing more, whenever the host loaded it.
     * Passing the file it loaded is accepted too.
     *
     * @param folderOrFile a folder that holds {@code ferrowin.dll}
     *     ({@code System.mapLibraryName("ferrowin")}), or the library's file,
     *     under any name
     * @return the absolute path loaded from, as {@link #libraryLocation()}
     *     gives it: {@code null} where the host had loaded the library itself
     * @throws SurfaceCreationException when the library cannot be loaded from
     *     there; the message gives the reason, as every construction's will
     * @throws IllegalStateException when the library is loaded from another
     *     file already
     */
    public static String loadLibrary(Path folderOrFile) throws SurfaceCreationException {
        if (folderOrFile == null) {
            throw new NullPointerException("folderOrFile");
        }
        return LibraryLoader.loadFrom(folderOrFile);
    }

    /**
     * The version of this jar, as its build wrote it: the same as the
     * manifest's {@code Implementation-Version}, which
     * {@link Package#getImplementationVersion()} does not give on the module
     * path. It loads nothing.
     *
     * @return the version, for instance {@code "0.1.0"}
     */
    public static String version() {
        return BuildInfo.VERSION;
    }

    /**
     * Whether {@link #adapterLuid()}, {@link #deviceRemovedReason()},
     * {@link #colorSpace()}, {@link #display()}, {@link #refreshColorSpace()},
     * {@link #setMaximumFrameLatency(int)}, {@link #maximumFrameLatency()},
     * {@link #sharedFence()} and {@link #presentAfter(long)} work in this JVM:
     * they need JDK 22 or later, where {@code java.lang.foreign} is final, and
     * the jar's part for it ({@code META-INF/versions/22}). Where this is
     * {@code false}, each of them throws
     * {@link UnsupportedOperationException}, whose message names the JDK
     * needed and the one running.
     *
     * @return {@code true} on JDK 22 and later
     */
    public static boolean isHostInfoAvailable() {
        return HostInfo.available();
    }

    /**
     * The adapter the surface's device is on: its LUID
     * ({@code IDXGIDevice::GetAdapter}, {@code DXGI_ADAPTER_DESC::AdapterLuid}),
     * which compares directly with Vulkan's
     * {@code VkPhysicalDeviceIDProperties::deviceLUID}
     * ({@link AdapterLuid#matches(byte[])}), its description, and whether it
     * is a software adapter ({@code DXGI_ADAPTER_FLAG_SOFTWARE}). A Vulkan
     * host creates its device on that physical device: the shared handle
     * opens on no other.
     *
     * @return the adapter, read now
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed, or a platform
     *     call fails (the message names it and its HRESULT)
     */
    public AdapterLuid adapterLuid() {
        HostInfo.requireAvailable("adapterLuid()");
        return query(open -> HostInfo.adapterLuid(Ferrowin.nGetDevice(open)));
    }

    /**
     * Why the surface's device was removed
     * ({@code ID3D11Device::GetDeviceRemovedReason}). After a failed
     * {@link #present()}: a removed device fails every later present and
     * resize, so close the surface and create a new one on the same window;
     * a device that is not removed means the failure was something else.
     *
     * @return the reason; while the device works, one whose
     *     {@link DeviceRemovedReason#isRemoved()} is {@code false} and whose
     *     {@link DeviceRemovedReason#name()} is the string
     *     {@value DeviceRemovedReason#NOT_REMOVED}
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed
     */
    public DeviceRemovedReason deviceRemovedReason() {
        HostInfo.requireAvailable("deviceRemovedReason()");
        return query(open -> HostInfo.deviceRemovedReason(Ferrowin.nGetDevice(open)));
    }

    /**
     * The colour space the swap chain is in, which says what the values the
     * host writes into the interop texture mean: sRGB gamma
     * ({@link ColorSpace#GAMMA_22_BT709}), linear scRGB
     * ({@link ColorSpace#LINEAR_SCRGB}) or HDR10 ({@link ColorSpace#HDR10}).
     * The library records it on the texture it lends (private data under
     * {@code {11cf90aa-d7e2-4a06-9f6b-ecb76a09dac4}},
     * {@code ID3D11DeviceChild::GetPrivateData}) at every creation and
     * resize; this reads it there. A format-24 surface is in HDR10 only while
     * its display path presents HDR10 and in sRGB gamma otherwise, whatever
     * {@link #display()} says of the display; format 10 is linear scRGB on any
     * display. Read it after every creation, {@link #resize} and
     * {@link #refreshColorSpace()}, and render by it.
     *
     * @return the colour space in effect, or {@link ColorSpace#UNKNOWN} where
     *     the texture carries no record (after a failed resize, when the
     *     texture getters give 0), the call fails or the record is of
     *     another size
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed
     */
    public ColorSpace colorSpace() {
        HostInfo.requireAvailable("colorSpace()");
        return query(open -> textureUsable ? HostInfo.colorSpace(Ferrowin.nGetInteropTexture(open))
                : ColorSpace.UNKNOWN);
    }

    /**
     * The display that holds the larger part of the window: the output, of
     * any adapter, whose monitor ({@code DXGI_OUTPUT_DESC::Monitor}) is the
     * one {@code MonitorFromWindow} gives for the window, with its colour
     * space (HDR on or off), bits per colour, primaries, white point and
     * luminances from {@code IDXGIOutput6::GetDesc1}, and its SDR white level
     * from the display configuration ({@link DisplayInfo#sdrWhiteLevel()}).
     * An output of another adapter than the device's is described and said
     * to be one ({@link DisplayInfo#isOnOtherAdapter()}); where the output has
     * no {@code IDXGIOutput6}, or no adapter has the window's monitor, the
     * {@link DisplayInfo#status()} says so. It gives the luminances to
     * tone-map for; what the texture's values mean is
     * {@link #colorSpace()}.
     *
     * <p>DXGI keeps the outputs a factory enumerated, and the device's own
     * factory never sees a display change: once it is no longer current
     * ({@code IDXGIFactory1::IsCurrent}), the surface makes a factory of its
     * own, keeps it while it stays current, makes another only when it too
     * is not, and releases it in {@link #close()}.
     *
     * @return the display, read now
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed, or a platform
     *     call fails (the message names it and its HRESULT)
     */
    public DisplayInfo display() {
        HostInfo.requireAvailable("display()");
        return query(open -> HostInfo.display(Ferrowin.nGetDevice(open), window, keptFactory));
    }

    /**
     * Asks the display path again for the surface's colour space and sets it
     * where it is supported, or puts the swap chain back in its format's
     * default where it no longer is: after the window moved to another
     * display, or HDR was switched on or off in the system's settings
     * (Windows sends {@code WM_DISPLAYCHANGE} for both). It follows the
     * display both ways: a format-24 surface goes to HDR10 when the display
     * enters HDR and back to sRGB gamma when it leaves. Read
     * {@link #colorSpace()} afterwards. It resizes at the size last asked
     * for, so, as after every {@link #resize}, the interop texture and its
     * shared handle are new afterwards and {@link #textureGeneration()} has
     * changed: the host registers or opens them again.
     *
     * <p>Unlike the other methods that need JDK 22, it is a resize: it
     * releases the views that {@link #present()} leaves bound on the device's
     * immediate context and rebuilds the texture. Call it where the host calls
     * {@code resize}: on the render thread, between frames, never while the
     * host renders on the lent device's immediate context on another thread;
     * on {@code WM_DISPLAYCHANGE}, have the message thread tell the render
     * thread, rather than call it there.
     *
     * @return whether the resize succeeded; after a failure it is as after a
     *     failed {@link #resize}
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed
     */
    public boolean refreshColorSpace() {
        HostInfo.requireAvailable("refreshColorSpace()");
        return call(open -> resizeOpen(open, askedWidth, askedHeight) ? 1 : 0) != 0;
    }

    /**
     * The surface's two shared fences, made on the first call on the lent
     * device and kept across resizes until {@link #close()}, or why the
     * system offers none. The host's fence only the host signals, the
     * library's only the library; each comes with an NT handle that a second
     * Direct3D 11 device opens with {@code ID3D11Device5::OpenSharedFence}
     * and Vulkan imports into a timeline semaphore
     * ({@code VK_EXTERNAL_SEMAPHORE_HANDLE_TYPE_D3D11_FENCE_BIT}, a permanent
     * import with flags 0 and no name). The surface closes both handles with
     * {@code CloseHandle} and releases both fences at {@code close()}; an
     * importer never closes them.
     *
     * <p>They are offered only where {@code ID3D11Device5::CreateFence} with
     * {@code D3D11_FENCE_FLAG_SHARED}, {@code ID3D11Fence::CreateSharedHandle},
     * {@code ID3D11DeviceContext4::Wait} and {@code Signal} all succeed: an
     * {@code ID3D11Device5} alone proves nothing, since WDDM 1.x drivers
     * refuse {@code CreateFence} and some implementations answer
     * {@code E_NOTIMPL} to {@code Wait}. Otherwise
     * {@link SharedFence#status()} and {@link SharedFence#reason()} say which
     * step failed, and the host takes the recipe of CPU waits with event
     * queries, on every later call too.
     *
     * <p>It queues a wait and a signal on the immediate context the first
     * time: call it on the render thread, as {@link #present()}.
     *
     * @return the fences, or why there are none
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed
     */
    public SharedFence sharedFence() {
        HostInfo.requireAvailable("sharedFence()");
        return query(this::sharedFenceOf);
    }

    /**
     * Presents once the host's fence has reached {@code hostValue}, ordered on
     * the GPU and without a CPU wait: it queues
     * {@code Wait(hostFence, hostValue)} on the lent device's immediate
     * context, draws and presents as {@link #present()} does, then, whatever
     * the present gave, queues {@code Signal(libraryFence, n)} with a new
     * value {@code n}, greater than every earlier one, and flushes the
     * context, since a signal left in the context's command buffer never
     * reaches the GPU and a wait for it would never end. It returns
     * {@code n}.
     *
     * <p>The recipe, with the fences of {@link #sharedFence()} opened or
     * imported once on the host's device:
     *
     * <ol>
     *   <li>Before writing into the interop texture, the host's queue waits
     *     for the library's fence to reach the {@code n} of the previous
     *     frame (a second Direct3D 11 device: {@code Wait} on its immediate
     *     context; Vulkan: a submit's wait on the timeline semaphore); on the
     *     first frame there is none.</li>
     *   <li>It renders, then signals its own fence with a value greater than
     *     the last one, and submits and flushes that signal before this call
     *     (a second device: render, {@code Signal}, {@code Flush}; Vulkan: the
     *     submit that signals).</li>
     *   <li>{@code n = surface.presentAfter(value)}.</li>
     * </ol>
     *
     * <p>A value the host never signals, or signals without flushing, stalls
     * the lent device's queue: the frame is never shown, and {@code Present}
     * blocks once the frame-latency limit is reached. A value that is not
     * greater than the previous one is refused before anything is queued.
     *
     * <p>Once the host takes this recipe, every frame goes through it: a
     * {@link #present()} in between draws the texture with nothing signalled
     * after the draw, so the host's next write, which waits for the value of
     * an earlier draw, is not ordered after it. To show the same picture
     * again, signal the host's fence with its next value (no write is
     * needed) and present after that.
     *
     * <p>A removed device signals every fence to {@code UINT64_MAX}, so every
     * wait passes and a passed wait no longer means that the draw finished.
     * After a frame that was not {@linkplain #presented() presented}, ask
     * {@link #deviceRemovedReason()}; on a removed device signal neither fence
     * again and close the surface. After the host's own device is lost, close
     * the surface rather than present after a value it cannot signal.
     *
     * <p>It touches the immediate context: call it on the render thread, as
     * {@code present()}.
     *
     * @param hostValue the value of the host's fence that the draw waits
     *     for, greater than the one of the previous call (the fence starts at
     *     0); compared as an unsigned 64-bit value
     * @return the value of the library's fence that the host waits for
     *     before its next write into the texture
     * @throws IllegalArgumentException if {@code hostValue} is not greater
     *     than the previous one
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed, or
     *     {@link #sharedFence()} was never called on it, or the system
     *     offers no shared fences ({@link SharedFence#reason()} is the message),
     *     or the library's {@code Signal} fails on a device that is not
     *     removed (the message names it and its HRESULT): its fence would
     *     never reach the value, and a host that waited for it would stall
     *     its queue for good; nothing orders that frame's draw before the
     *     host's next write, which waits on the CPU for the lent device (the
     *     event query of the recipe without fences), or the host closes the
     *     surface
     */
    public long presentAfter(long hostValue) {
        HostInfo.requireAvailable("presentAfter(long)");
        return call(open -> {
            // Without the fences opened on the host's device no host value can
            // ever be signalled, and the wait would stall the lent queue.
            if (sharedFence == null) {
                throw new IllegalStateException("FerrowinSurface.presentAfter(long): call sharedFence() first, and"
                        + " open or import its two fences on the host's device");
            }
            SharedFence fences = sharedFence;
            if (!fences.isOffered()) {
                throw new IllegalStateException(
                        "FerrowinSurface.presentAfter(long): no shared fences: " + fences.reason());
            }
            // A value refused before anything is queued leaves presented()
            // as the latest present left it.
            boolean latest = presented;
            presented = false;
            BooleanSupplier draw = () -> presented = Ferrowin.nPresent(open);
            try {
                return HostInfo.presentAfter(fences, hostValue, draw);
            } catch (IllegalArgumentException refused) {
                presented = latest;
                throw refused;
            }
        });
    }

    /**
     * Sets how many frames the system lets the surface's device queue ahead
     * of the display ({@code IDXGIDevice1::SetMaximumFrameLatency} on the lent
     * device). Windows' default is {@value #DEFAULT_FRAME_LATENCY}: a render
     * loop runs up to three frames ahead, and what it shows reflects input
     * that many frames old. A game host that wants input to reach the screen
     * sooner sets 1 (or 2): {@link #present()} then blocks sooner, waiting
     * for the queue, and the loop runs at most that many frames ahead, at the
     * cost of some throughput where frame times vary. A host that renders
     * without input (video) gains from a longer queue. The setting is the
     * device's, so it governs every present of the surface and also a host
     * that renders on the lent device itself; it is kept until changed or the
     * surface closes. (It is not {@code IDXGISwapChain2::SetMaximumFrameLatency},
     * which applies only to waitable swap chains, which these are not.)
     *
     * @param frames 1 to {@value #MAX_FRAME_LATENCY}; 0 sets Windows' default
     *     again, as the platform itself reads 0
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalArgumentException if {@code frames} is below 0 or above
     *     {@value #MAX_FRAME_LATENCY}
     * @throws IllegalStateException if the surface is closed, or the platform
     *     call fails (the message names it and its HRESULT; a removed device
     *     gives {@code DXGI_ERROR_DEVICE_REMOVED})
     */
    public void setMaximumFrameLatency(int frames) {
        HostInfo.requireAvailable("setMaximumFrameLatency(int)");
        if (frames < 0 || frames > MAX_FRAME_LATENCY) {
            throw new IllegalArgumentException("frame latency " + frames + " is not 1 to " + MAX_FRAME_LATENCY
                    + " (or 0 for the default of " + DEFAULT_FRAME_LATENCY + ")");
        }
        query(open -> {
            HostInfo.setMaximumFrameLatency(Ferrowin.nGetDevice(open), frames);
            return null;
        });
    }

    /**
     * How many frames the system lets the surface's device queue
     * ({@code IDXGIDevice1::GetMaximumFrameLatency}), read now.
     *
     * @return 1 to {@value #MAX_FRAME_LATENCY}; {@value #DEFAULT_FRAME_LATENCY}
     *     until {@link #setMaximumFrameLatency(int)} changes it
     * @throws UnsupportedOperationException before JDK 22
     *     ({@link #isHostInfoAvailable()})
     * @throws IllegalStateException if the surface is closed, or the platform
     *     call fails
     */
    public int maximumFrameLatency() {
        HostInfo.requireAvailable("maximumFrameLatency()");
        return query(open -> HostInfo.maximumFrameLatency(Ferrowin.nGetDevice(open)));
    }

    /**
     * Whether {@link #close()} has run. It does not wait for a method running
     * on another thread.
     *
     * @return {@code true} once the surface is closed
     */
    public boolean isClosed() {
        return handle == 0;
    }

    /**
     * Destroys the context and every native object it holds, after waiting
     * for a method that is running on another thread. The device, the texture
     * and the shared handle become invalid: an OpenGL host unregisters the
     * texture and closes its interop device before this call. Calling it again
     * does nothing.
     */
    @Override
    public void close() {
        lock.lock();
        try {
            long closing = handle;
            if (closing == 0) {
                return;
            }
            LeakWatch.closed(watched);
            // This volatile write cannot move above the watch's release of
            // its entry, so the surface stays reachable until the watch has
            // forgotten it and is never reported while it closes.
            handle = 0;
            HostInfo.releaseFactory(keptFactory);
            SharedFence fences = sharedFence;
            sharedFence = null;
            if (fences != null) {
                HostInfo.releaseFences(fences);
            }
            Ferrowin.nDestroy(closing);
        } finally {
            lock.unlock();
        }
    }

    // Every resize of an open context releases the texture first, whatever
    // its result, so the generation moves on either way.
    private boolean resizeOpen(long open, int width, int height) {
        boolean resized = Ferrowin.nResize(open, width, height);
        ++textureGeneration;
        textureUsable = resized;
        if (resized) {
            this.width = atLeastOne(width);
            this.height = atLeastOne(height);
        }
        this.askedWidth = width;
        this.askedHeight = height;
        return resized;
    }

    private SharedFence sharedFenceOf(long open) {
        if (sharedFence == null) {
            sharedFence = HostInfo.sharedFence(Ferrowin.nGetDevice(open));
        }
        return sharedFence;
    }

    private <T> T query(LongFunction<T> onOpenHandle) {
        lock.lock();
        try {
            long open = handle;
            if (open == 0) {
                throw new IllegalStateException("FerrowinSurface is closed");
            }
            return onOpenHandle.apply(open);
        } finally {
            lock.unlock();
        }
    }

    private long call(LongUnaryOperator onOpenHandle) {
        lock.lock();
        try {
            long open = handle;
            if (open == 0) {
                throw new IllegalStateException("FerrowinSurface is closed");
            }
            return onOpenHandle.applyAsLong(open);
        } finally {
            lock.unlock();
        }
    }

    private static int atLeastOne(int size) {
        return Math.max(size, 1);
    }
}

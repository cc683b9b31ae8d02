package qev.tolvek.Kestrane.util.testing;

import java.util.ArrayDeque;
import java.util.Deque;

/**
 * A host's own Direct3D 11 device on the simulated platform, or, for the
 * steps a host takes there, the library's lent one: it opens the shared
 * texture and fences, writes into the texture, and orders its work with
 * fences and event queries. Every object it makes is released at
 * {@link #close()}, the device last where it made it.
 */
public final class SecondDevice implements AutoCloseable {
    static {
        loadLibrary();
    }

    /** D3D11_ASYNC_GETDATA_DONOTFLUSH. */
    public static final int DONOTFLUSH = 1;
    /** S_OK. */
    public static final int S_OK = 0;
    /** S_FALSE: the query's work has not completed yet. */
    public static final int S_FALSE = 1;

    private final long device;
    private final boolean owned;
    private final Deque<Long> made = new ArrayDeque<>();

    private SecondDevice(long device, boolean owned) {
        this.device = device;
        this.owned = owned;
    }

    /** A new device of the adapter's, as a host makes its own. */
    public static SecondDevice create() {
        long device = createDevice();
        if (device == 0) {
            throw new IllegalStateException("D3D11CreateDevice failed");
        }
        return new SecondDevice(device, true);
    }

    /** The library's lent device, which is not released here. */
    public static SecondDevice lent(long device) {
        return new SecondDevice(device, false);
    }

    public long device() {
        return device;
    }

    /** The shared texture opened here, or 0. */
    public long openTexture(long sharedHandle) {
        return keep(openSharedResource(device, sharedHandle));
    }

    /** A render target view of a texture of this device's. */
    public long renderTarget(long texture) {
        return keep(createRenderTargetView(device, texture));
    }

    /** Writes into the texture of the view: a clear, as a host's rendering ends in one. */
    public void write(long renderTarget) {
        clearRenderTargetView(device, renderTarget);
    }

    /** The shared fence opened here, or 0. */
    public long openFence(long ntHandle) {
        return keep(openSharedFence(device, ntHandle));
    }

    public int signal(long fence, long value) {
        return signal(device, fence, value);
    }

    public int gpuWait(long fence, long value) {
        return gpuWait(device, fence, value);
    }

    public void flush() {
        flush(device);
    }

    /** ID3D11Fence::GetCompletedValue: what the CPU sees of the fence. */
    public static native long completedValue(long fence);

    public long eventQuery() {
        return keep(createEventQuery(device));
    }

    public void end(long query) {
        end(device, query);
    }

    public int getData(long query, int flags) {
        return getData(device, query, flags);
    }

    /** The host's CPU wait for an event query: GetData with flags 0 until it gives S_OK. */
    public void waitFor(long query) {
        for (int poll = 0; poll < 1000; ++poll) {
            int result = getData(query, 0);
            if (result == S_OK) {
                return;
            }
            if (result != S_FALSE) {
                throw new IllegalStateException(String.format("GetData failed: HRESULT 0x%08X", result));
            }
        }
        throw new IllegalStateException("the event query never completed");
    }

    /** Releases one object made here before {@link #close()}. */
    public void release(long object) {
        if (made.removeLastOccurrence(object)) {
            releaseObject(object);
        }
    }

    @Override
    public void close() {
        while (!made.isEmpty()) {
            releaseObject(made.removeLast().longValue());
        }
        if (owned) {
            releaseObject(device);
        }
    }

    // Restricted from JDK 22 on: the runner grants the class path native access.
    @SuppressWarnings("restricted")
    private static void loadLibrary() {
        System.loadLibrary("ferrowin_testing");
    }

    private long keep(long object) {
        if (object != 0) {
            made.add(object);
        }
        return object;
    }

    public static native boolean closeHandle(long handle);

    private static native long createDevice();

    private static native long openSharedResource(long device, long handle);

    private static native long createRenderTargetView(long device, long texture);

    private static native void clearRenderTargetView(long device, long view);

    private static native long openSharedFence(long device, long handle);

    private static native int signal(long device, long fence, long value);

    private static native int gpuWait(long device, long fence, long value);

    private static native void flush(long device);

    private static native long createEventQuery(long device);

    private static native void end(long device, long query);

    private static native int getData(long device, long query, int flags);

    private static native long releaseObject(long object);
}

package qev.tolvek.Kestrane.util;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;
import static qev.tolvek.Kestrane.util.Com.guid;
import static qev.tolvek.Kestrane.util.Com.method;
import static qev.tolvek.Kestrane.util.Com.queryInterface;
import static qev.tolvek.Kestrane.util.Com.release;
import static qev.tolvek.Kestrane.util.Com.unexpected;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemorySegment;
import java.lang.invoke.MethodHandle;
import java.util.function.BooleanSupplier;

/**
 * The surface's two shared fences on the lent device: the host's, which the
 * library waits for before its draw, and the library's, which it signals
 * after. Unlike the rest of the host information they are kept, with the
 * immediate context's {@code ID3D11DeviceContext4}, until the surface closes,
 * and every method runs under the surface's lock.
 */
final class Fences {
    // ID3D11Device has 43 slots with IUnknown's; ID3D11Device1 to
    // ID3D11Device4 add 7, 4, 11 and 2, and ID3D11Device5 has
    // OpenSharedFence, then CreateFence. ID3D11DeviceContext has 115 with
    // ID3D11DeviceChild's; ID3D11DeviceContext1 to 3 add 19, 10 and 3, and
    // ID3D11DeviceContext4 has Signal, then Wait. ID3D11Fence's own methods
    // follow ID3D11DeviceChild's 7.
    private static final int DEVICE_GET_IMMEDIATE_CONTEXT = 40;
    private static final int DEVICE5_CREATE_FENCE = 68;
    private static final int CONTEXT_FLUSH = 111;
    private static final int CONTEXT4_SIGNAL = 147;
    private static final int CONTEXT4_WAIT = 148;
    private static final int FENCE_CREATE_SHARED_HANDLE = 7;

    private static final byte[] IID_ID3D11_DEVICE5 = guid("8ffde202-a0e7-45df-9e01-e837801b5ea0");
    private static final byte[] IID_ID3D11_DEVICE_CONTEXT4 = guid("917600da-f58c-4c33-98d8-3e15b390fa24");
    private static final byte[] IID_ID3D11_FENCE = guid("affde9d1-1df7-4bb7-8a34-0f46251dab80");

    private static final int D3D11_FENCE_FLAG_SHARED = 0x2;
    private static final int GENERIC_ALL = 0x10000000;

    private static final MethodHandle CREATE_FENCE = Com.downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_LONG, JAVA_INT, ADDRESS, ADDRESS));
    private static final MethodHandle CREATE_SHARED_HANDLE = Com.downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, JAVA_INT, ADDRESS, ADDRESS));
    private static final MethodHandle WITH_FENCE_AND_VALUE = Com.downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, JAVA_LONG));
    private static final MethodHandle RETURNS_NOTHING = Com.downcall(FunctionDescriptor.ofVoid(ADDRESS));
    private static final MethodHandle WITH_OUTPUT = Com.downcall(FunctionDescriptor.ofVoid(ADDRESS, ADDRESS));
    // In kernel32.dll on Windows.
    private static final Com.PlatformFunction CLOSE_HANDLE = new Com.PlatformFunction("CloseHandle", "kernel32",
            FunctionDescriptor.of(JAVA_INT, ADDRESS));

    // What a surface keeps of its fences.
    private static final class Kept {
        long device;
        MemorySegment context4 = MemorySegment.NULL;
        MemorySegment hostFence = MemorySegment.NULL;
        MemorySegment libraryFence = MemorySegment.NULL;
        long hostHandle;
        long libraryHandle;
        long hostValue;
        long libraryValue;
    }

    private static final class Refused extends Exception {
        private static final long serialVersionUID = 1L;

        final SharedFence.Status status;
        final int hresult;

        Refused(SharedFence.Status status, String call, int hresult) {
            super(String.format("%s failed: HRESULT 0x%08X", call, hresult), null, false, false);
            this.status = status;
            this.hresult = hresult;
        }
    }

    private Fences() {
    }

    /*
     * Both fences, their handles, and one wait and one signal queued on the
     * immediate context: only all of them together show that the system
     * offers the recipe. The library's fence goes to 1 there, so the host's
     * first wait is for 2.
     */
    static SharedFence make(long device) {
        Kept kept = new Kept();
        kept.device = device;
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment lent = MemorySegment.ofAddress(device);
            MemorySegment device5 = queryInterface(arena, lent, IID_ID3D11_DEVICE5);
            if (device5.address() == 0) {
                return SharedFence.refused(SharedFence.Status.NO_INTERFACE,
                        "the device has no ID3D11Device5 (Direct3D 11.4, Windows 10 1703 or later)", 0);
            }
            try {
                kept.context4 = immediateContext4(arena, lent);
                if (kept.context4.address() == 0) {
                    return SharedFence.refused(SharedFence.Status.NO_INTERFACE,
                            "the immediate context has no ID3D11DeviceContext4 (Direct3D 11.4, Windows 10 1703 or "
                                    + "later)", 0);
                }
                kept.hostFence = createFence(arena, device5);
                kept.libraryFence = createFence(arena, device5);
                kept.hostHandle = createSharedHandle(arena, kept.hostFence);
                kept.libraryHandle = createSharedHandle(arena, kept.libraryFence);
                check(fenceCall(kept.context4, CONTEXT4_WAIT, kept.hostFence, 0), SharedFence.Status.WAIT_FAILED,
                        "ID3D11DeviceContext4::Wait(hostFence, 0)");
                check(fenceCall(kept.context4, CONTEXT4_SIGNAL, kept.libraryFence, 1), SharedFence.Status.SIGNAL_FAILED,
                        "ID3D11DeviceContext4::Signal(libraryFence, 1)");
                flush(kept.context4);
                kept.libraryValue = 1;
                SharedFence offered = SharedFence.offered(kept.hostHandle, kept.libraryHandle, kept);
                kept = null;
                return offered;
            } catch (Refused e) {
                return SharedFence.refused(e.status, e.getMessage(), e.hresult);
            } finally {
                release(device5);
                if (kept != null) {
                    releaseKept(kept);
                }
            }
        }
    }

    static long presentAfter(SharedFence fences, long hostValue, BooleanSupplier present) {
        Kept kept = (Kept) fences.fences;
        if (Long.compareUnsigned(hostValue, kept.hostValue) <= 0) {
            throw new IllegalArgumentException("FerrowinSurface.presentAfter(" + Long.toUnsignedString(hostValue)
                    + "): the host's value must be greater than the previous one, "
                    + Long.toUnsignedString(kept.hostValue));
        }
        kept.hostValue = hostValue;
        long value = ++kept.libraryValue;
        // A draw that the wait does not hold back would read what the host
        // is still writing: without the wait, no present.
        if (fenceCall(kept.context4, CONTEXT4_WAIT, kept.hostFence, hostValue) >= 0) {
            present.getAsBoolean();
        }
        int signalled = fenceCall(kept.context4, CONTEXT4_SIGNAL, kept.libraryFence, value);
        flush(kept.context4);
        // Removal takes every fence to UINT64_MAX, so any value is reached.
        // On a device that works, a value the fence never reaches would hold
        // the host's queue, and with it the next frame's, for good.
        if (signalled < 0 && !DeviceRemoval.of(kept.device).isRemoved()) {
            throw new IllegalStateException(String.format("FerrowinSurface.presentAfter(%s): "
                    + "ID3D11DeviceContext4::Signal(libraryFence, %s) failed: HRESULT 0x%08X; the library's fence "
                    + "never reaches that value, and nothing orders this frame's draw before the host's next write",
                    Long.toUnsignedString(hostValue), Long.toUnsignedString(value), signalled));
        }
        return value;
    }

    static void close(SharedFence fences) {
        if (fences.fences != null) {
            releaseKept((Kept) fences.fences);
        }
    }

    private static void releaseKept(Kept kept) {
        closeHandle(kept.hostHandle);
        closeHandle(kept.libraryHandle);
        kept.hostHandle = 0;
        kept.libraryHandle = 0;
        release(kept.hostFence);
        release(kept.libraryFence);
        release(kept.context4);
        kept.hostFence = MemorySegment.NULL;
        kept.libraryFence = MemorySegment.NULL;
        kept.context4 = MemorySegment.NULL;
    }

    // The context's ID3D11DeviceContext4, the caller's to release; NULL without it.
    private static MemorySegment immediateContext4(Arena arena, MemorySegment device) {
        MemorySegment pointer = arena.allocate(ADDRESS);
        try {
            WITH_OUTPUT.invokeExact(method(device, DEVICE_GET_IMMEDIATE_CONTEXT), device, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
        MemorySegment context = pointer.get(ADDRESS, 0);
        if (context.address() == 0) {
            return MemorySegment.NULL;
        }
        try {
            return queryInterface(arena, context, IID_ID3D11_DEVICE_CONTEXT4);
        } finally {
            release(context);
        }
    }

    private static MemorySegment createFence(Arena arena, MemorySegment device5) throws Refused {
        MemorySegment pointer = arena.allocate(ADDRESS);
        MemorySegment id = arena.allocateFrom(JAVA_BYTE, IID_ID3D11_FENCE);
        int result;
        try {
            result = (int) CREATE_FENCE.invokeExact(method(device5, DEVICE5_CREATE_FENCE), device5, 0L,
                    D3D11_FENCE_FLAG_SHARED, id, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
        MemorySegment fence = result < 0 ? MemorySegment.NULL : pointer.get(ADDRESS, 0);
        if (fence.address() == 0) {
            throw new Refused(SharedFence.Status.CREATE_FENCE_FAILED,
                    "ID3D11Device5::CreateFence(0, D3D11_FENCE_FLAG_SHARED)", result < 0 ? result : 0x80004003);
        }
        return fence;
    }

    // No security attributes, so no child process inherits it; no name,
    // since names share one namespace and two processes could collide.
    private static long createSharedHandle(Arena arena, MemorySegment fence) throws Refused {
        MemorySegment pointer = arena.allocate(ADDRESS);
        int result;
        try {
            result = (int) CREATE_SHARED_HANDLE.invokeExact(method(fence, FENCE_CREATE_SHARED_HANDLE), fence,
                    MemorySegment.NULL, GENERIC_ALL, MemorySegment.NULL, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
        long handle = result < 0 ? 0 : pointer.get(ADDRESS, 0).address();
        if (handle == 0) {
            throw new Refused(SharedFence.Status.CREATE_SHARED_HANDLE_FAILED,
                    "ID3D11Fence::CreateSharedHandle(null, GENERIC_ALL, null)", result < 0 ? result : 0x80004003);
        }
        return handle;
    }

    private static void check(int result, SharedFence.Status status, String call) throws Refused {
        if (result < 0) {
            throw new Refused(status, call, result);
        }
    }

    private static int fenceCall(MemorySegment context4, int slot, MemorySegment fence, long value) {
        try {
            return (int) WITH_FENCE_AND_VALUE.invokeExact(method(context4, slot), context4, fence, value);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    private static void flush(MemorySegment context) {
        try {
            RETURNS_NOTHING.invokeExact(method(context, CONTEXT_FLUSH), context);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    // Its result changes nothing: the surface goes on closing.
    private static void closeHandle(long handle) {
        if (handle == 0) {
            return;
        }
        try {
            int ignored = (int) CLOSE_HANDLE.handle().invokeExact(MemorySegment.ofAddress(handle));
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }
}

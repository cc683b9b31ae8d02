package qev.tolvek.Kestrane.util;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static qev.tolvek.Kestrane.util.Com.callWithPointer;
import static qev.tolvek.Kestrane.util.Com.check;
import static qev.tolvek.Kestrane.util.Com.guid;
import static qev.tolvek.Kestrane.util.Com.queryInterface;
import static qev.tolvek.Kestrane.util.Com.release;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemorySegment;
import java.lang.invoke.MethodHandle;

/**
 * The frames the system lets the device queue for presentation
 * ({@code IDXGIDevice1}): the device's own setting, for every swap chain and
 * every renderer on it.
 */
final class FrameLatency {
    // IUnknown has 3 methods, IDXGIObject 4 more, IDXGIDevice 5 more.
    private static final int DEVICE1_SET_MAXIMUM_FRAME_LATENCY = 12;
    private static final int DEVICE1_GET_MAXIMUM_FRAME_LATENCY = 13;

    private static final byte[] IID_IDXGI_DEVICE1 = guid("77db970f-6276-48ba-ba28-070143b4392c");

    private static final MethodHandle WITH_UINT = Com.downcall(FunctionDescriptor.of(JAVA_INT, ADDRESS,
            JAVA_INT));

    private FrameLatency() {
    }

    static void set(long device, int frames) {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment device1 = device1Of(arena, device);
            try {
                int result;
                try {
                    result = (int) WITH_UINT.invokeExact(Com.method(device1, DEVICE1_SET_MAXIMUM_FRAME_LATENCY), device1,
                            frames);
                } catch (Throwable e) {
                    throw Com.unexpected(e);
                }
                check(result, "IDXGIDevice1::SetMaximumFrameLatency");
            } finally {
                release(device1);
            }
        }
    }

    static int get(long device) {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment device1 = device1Of(arena, device);
            try {
                MemorySegment frames = arena.allocate(JAVA_INT);
                check(callWithPointer(device1, DEVICE1_GET_MAXIMUM_FRAME_LATENCY, frames),
                        "IDXGIDevice1::GetMaximumFrameLatency");
                return frames.get(JAVA_INT, 0);
            } finally {
                release(device1);
            }
        }
    }

    // DXGI 1.0 (Windows Vista without its update) has no IDXGIDevice1.
    private static MemorySegment device1Of(Arena arena, long device) {
        MemorySegment device1 = queryInterface(arena, MemorySegment.ofAddress(device), IID_IDXGI_DEVICE1);
        if (device1.address() == 0) {
            throw new IllegalStateException("the device has no IDXGIDevice1 (DXGI 1.1), which sets the frame latency");
        }
        return device1;
    }
}

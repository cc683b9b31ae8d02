package qev.tolvek.Kestrane.util;

import static java.lang.foreign.MemoryLayout.PathElement.groupElement;
import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_FLOAT;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;
import static qev.tolvek.Kestrane.util.AdapterIdentity.ADAPTER_GET_DESC;
import static qev.tolvek.Kestrane.util.AdapterIdentity.adapterOf;
import static qev.tolvek.Kestrane.util.Com.ADAPTER_DESC1;
import static qev.tolvek.Kestrane.util.Com.DXGI_ERROR_NOT_FOUND;
import static qev.tolvek.Kestrane.util.Com.LUID_LOW_PART;
import static qev.tolvek.Kestrane.util.Com.OUTPUT_DESC1;
import static qev.tolvek.Kestrane.util.Com.callReturningInt;
import static qev.tolvek.Kestrane.util.Com.callWithIndexAndPointer;
import static qev.tolvek.Kestrane.util.Com.callWithPointer;
import static qev.tolvek.Kestrane.util.Com.callWithTwoPointers;
import static qev.tolvek.Kestrane.util.Com.check;
import static qev.tolvek.Kestrane.util.Com.guid;
import static qev.tolvek.Kestrane.util.Com.queryInterface;
import static qev.tolvek.Kestrane.util.Com.release;
import static qev.tolvek.Kestrane.util.Com.unexpected;
import static qev.tolvek.Kestrane.util.Com.utf16;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemorySegment;
import java.lang.invoke.MethodHandle;

/**
 * The display the host's window is on, as an output of any adapter, read
 * through a DXGI factory that is current: the device's own while it is, else
 * one the surface keeps for itself.
 */
final class Displays {
    // IUnknown has 3 methods, IDXGIObject 4 more, IDXGIFactory 5 more,
    // IDXGIOutput 12 more, and IDXGIOutput1 to IDXGIOutput5 add 4, 1, 1, 1
    // and 1.
    private static final int ADD_REF = 1;
    private static final int OBJECT_GET_PARENT = 6;
    private static final int FACTORY1_ENUM_ADAPTERS1 = 12;
    private static final int FACTORY1_IS_CURRENT = 13;
    private static final int ADAPTER_ENUM_OUTPUTS = 7;
    private static final int OUTPUT_GET_DESC = 7;
    private static final int OUTPUT6_GET_DESC1 = 27;

    private static final byte[] IID_IDXGI_FACTORY1 = guid("770aae78-f26f-4dba-a829-253c83d1b387");
    private static final byte[] IID_IDXGI_OUTPUT6 = guid("068346e8-aaec-4b84-add7-137f513f77a1");

    private static final int MONITOR_DEFAULTTONEAREST = 2;

    // DXGI_OUTPUT_DESC is DXGI_OUTPUT_DESC1 up to BitsPerColor.
    private static final long OUTPUT_DESC_SIZE = OUTPUT_DESC1.byteOffset(groupElement("BitsPerColor"));
    private static final long OUTPUT_MONITOR = OUTPUT_DESC1.byteOffset(groupElement("Monitor"));
    private static final long OUTPUT_BITS_PER_COLOR = OUTPUT_DESC1.byteOffset(groupElement("BitsPerColor"));
    private static final long OUTPUT_COLOR_SPACE = OUTPUT_DESC1.byteOffset(groupElement("ColorSpace"));
    private static final long OUTPUT_RED_PRIMARY = OUTPUT_DESC1.byteOffset(groupElement("RedPrimary"));
    private static final long OUTPUT_MIN_LUMINANCE = OUTPUT_DESC1.byteOffset(groupElement("MinLuminance"));
    private static final long OUTPUT_MAX_LUMINANCE = OUTPUT_DESC1.byteOffset(groupElement("MaxLuminance"));
    private static final long OUTPUT_MAX_FULL_FRAME_LUMINANCE = OUTPUT_DESC1.byteOffset(
            groupElement("MaxFullFrameLuminance"));

    // In user32.dll and dxgi.dll on Windows.
    private static final Com.PlatformFunction MONITOR_FROM_WINDOW = new Com.PlatformFunction("MonitorFromWindow",
            "user32", FunctionDescriptor.of(ADDRESS, ADDRESS, JAVA_INT));
    private static final Com.PlatformFunction CREATE_FACTORY = new Com.PlatformFunction("CreateDXGIFactory1", "dxgi",
            FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));

    private Displays() {
    }

    static DisplayInfo of(long device, long window, KeptFactory kept) {
        MemorySegment monitor = monitorFromWindow(window);
        if (monitor.address() == 0) {
            return DisplayInfo.of(DisplayInfo.Status.NO_MONITOR);
        }
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment deviceAdapter = adapterOf(arena, MemorySegment.ofAddress(device));
            try {
                MemorySegment desc = arena.allocate(ADAPTER_DESC1);
                check(callWithPointer(deviceAdapter, ADAPTER_GET_DESC, desc), "IDXGIAdapter::GetDesc");
                long deviceLuid = desc.get(JAVA_LONG, LUID_LOW_PART);
                MemorySegment parent = parentFactory(arena, deviceAdapter);
                // A factory that cannot be asked: its adapter's outputs are all there is.
                if (parent.address() == 0) {
                    DisplayInfo found = onAdapter(arena, deviceAdapter, monitor, utf16(desc, 0, 128), false);
                    return found != null ? found : DisplayInfo.of(DisplayInfo.Status.OTHER_ADAPTER);
                }
                return throughCurrentFactory(arena, parent, kept, monitor, deviceLuid);
            } finally {
                release(deviceAdapter);
            }
        }
    }

    // Releases the kept factory, once the surface is closed.
    static void releaseKept(KeptFactory kept) {
        if (kept.address != 0) {
            Com.release(MemorySegment.ofAddress(kept.address));
            kept.address = 0;
        }
    }

    /*
     * DXGI keeps the outputs and their descriptions in the factory that
     * enumerated them: after a display change (HDR switched, a monitor added)
     * that factory is no longer current, and only a new one sees the change.
     * The device's own factory never becomes current again, so the new one is
     * kept and replaced only once it, too, is no longer current; it becomes
     * the kept one only when the display has been read through it.
     */
    private static DisplayInfo throughCurrentFactory(Arena arena, MemorySegment parent, KeptFactory kept,
            MemorySegment monitor, long deviceLuid) {
        MemorySegment factory = parent;
        boolean fresh = false;
        try {
            if (!isCurrent(parent)) {
                release(parent);
                factory = MemorySegment.NULL;
                MemorySegment held = MemorySegment.ofAddress(kept.address);
                if (kept.address != 0 && isCurrent(held)) {
                    callReturningInt(held, ADD_REF);
                    factory = held;
                } else {
                    MemorySegment pointer = arena.allocate(ADDRESS);
                    check(createFactory(IID_IDXGI_FACTORY1, arena, pointer), "CreateDXGIFactory1");
                    factory = pointer.get(ADDRESS, 0);
                    fresh = true;
                }
            }
            DisplayInfo found = onAnyAdapter(arena, factory, monitor, deviceLuid);
            if (fresh) {
                releaseKept(kept);
                kept.address = factory.address();
                factory = MemorySegment.NULL;
            }
            return found;
        } finally {
            release(factory);
        }
    }

    // Every adapter's outputs, the device's among them.
    private static DisplayInfo onAnyAdapter(Arena arena, MemorySegment factory, MemorySegment monitor,
            long deviceLuid) {
        MemorySegment pointer = arena.allocate(ADDRESS);
        MemorySegment desc = arena.allocate(ADAPTER_DESC1);
        for (int index = 0;; ++index) {
            int result = callWithIndexAndPointer(factory, FACTORY1_ENUM_ADAPTERS1, index, pointer);
            if (result == DXGI_ERROR_NOT_FOUND) {
                return DisplayInfo.of(DisplayInfo.Status.OTHER_ADAPTER);
            }
            check(result, "IDXGIFactory1::EnumAdapters1");
            MemorySegment adapter = pointer.get(ADDRESS, 0);
            try {
                check(callWithPointer(adapter, ADAPTER_GET_DESC, desc), "IDXGIAdapter::GetDesc");
                boolean other = desc.get(JAVA_LONG, LUID_LOW_PART) != deviceLuid;
                DisplayInfo found = onAdapter(arena, adapter, monitor, utf16(desc, 0, 128), other);
                if (found != null) {
                    return found;
                }
            } finally {
                release(adapter);
            }
        }
    }

    // The output of this adapter whose monitor is the window's, or null.
    private static DisplayInfo onAdapter(Arena arena, MemorySegment adapter, MemorySegment monitor,
            String adapterDescription, boolean other) {
        MemorySegment pointer = arena.allocate(ADDRESS);
        MemorySegment desc = arena.allocate(OUTPUT_DESC_SIZE, OUTPUT_DESC1.byteAlignment());
        for (int index = 0;; ++index) {
            int result = callWithIndexAndPointer(adapter, ADAPTER_ENUM_OUTPUTS, index, pointer);
            if (result == DXGI_ERROR_NOT_FOUND) {
                return null;
            }
            check(result, "IDXGIAdapter::EnumOutputs");
            MemorySegment output = pointer.get(ADDRESS, 0);
            try {
                check(callWithPointer(output, OUTPUT_GET_DESC, desc), "IDXGIOutput::GetDesc");
                if (desc.get(ADDRESS, OUTPUT_MONITOR).address() == monitor.address()) {
                    String deviceName = utf16(desc, 0, 32);
                    DisplayInfo found = describe(arena, output, deviceName).onAdapter(adapterDescription, other);
                    return DisplayConfiguration.withSdrWhiteLevel(found, deviceName);
                }
            } finally {
                release(output);
            }
        }
    }

    private static DisplayInfo describe(Arena arena, MemorySegment output, String deviceName) {
        MemorySegment output6 = queryInterface(arena, output, IID_IDXGI_OUTPUT6);
        if (output6.address() == 0) {
            return DisplayInfo.withoutOutput6(deviceName);
        }
        try {
            MemorySegment desc = arena.allocate(OUTPUT_DESC1);
            check(callWithPointer(output6, OUTPUT6_GET_DESC1, desc), "IDXGIOutput6::GetDesc1");
            float[] primaries = new float[8];
            for (int i = 0; i < primaries.length; ++i) {
                primaries[i] = desc.get(JAVA_FLOAT, OUTPUT_RED_PRIMARY + 4L * i);
            }
            return DisplayInfo.described(deviceName, desc.get(JAVA_INT, OUTPUT_COLOR_SPACE),
                    desc.get(JAVA_INT, OUTPUT_BITS_PER_COLOR), primaries, desc.get(JAVA_FLOAT, OUTPUT_MIN_LUMINANCE),
                    desc.get(JAVA_FLOAT, OUTPUT_MAX_LUMINANCE), desc.get(JAVA_FLOAT, OUTPUT_MAX_FULL_FRAME_LUMINANCE));
        } finally {
            release(output6);
        }
    }

    // The adapter's factory with a reference of the caller's, or NULL where
    // it cannot be asked.
    private static MemorySegment parentFactory(Arena arena, MemorySegment adapter) {
        MemorySegment pointer = arena.allocate(ADDRESS);
        MemorySegment id = arena.allocateFrom(JAVA_BYTE, IID_IDXGI_FACTORY1);
        int result = callWithTwoPointers(adapter, OBJECT_GET_PARENT, id, pointer);
        return result < 0 ? MemorySegment.NULL : pointer.get(ADDRESS, 0);
    }

    private static boolean isCurrent(MemorySegment factory) {
        return callReturningInt(factory, FACTORY1_IS_CURRENT) != 0;
    }

    private static MemorySegment monitorFromWindow(long window) {
        try {
            return (MemorySegment) MONITOR_FROM_WINDOW.handle().invokeExact(MemorySegment.ofAddress(window),
                    MONITOR_DEFAULTTONEAREST);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    private static int createFactory(byte[] iid, Arena arena, MemorySegment pointer) {
        MemorySegment id = arena.allocateFrom(JAVA_BYTE, iid);
        try {
            return (int) CREATE_FACTORY.handle().invokeExact(id, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }
}

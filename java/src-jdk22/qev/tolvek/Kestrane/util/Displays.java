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
 * The display the host's window is on, as an output of the device's adapter,
 * read through a DXGI factory that is current.
 */
final class Displays {
    // IUnknown has 3 methods, IDXGIObject 4 more, IDXGIFactory 5 more,
    // IDXGIOutput 12 more, and IDXGIOutput1 to IDXGIOutput5 add 4, 1, 1, 1
    // and 1.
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

    private static volatile MethodHandle monitorFromWindowFunction;
    private static volatile MethodHandle createFactoryFunction;

    private Displays() {
    }

    static DisplayInfo of(long device, long window) {
        MemorySegment monitor = monitorFromWindow(window);
        if (monitor.address() == 0) {
            return DisplayInfo.of(DisplayInfo.Status.NO_MONITOR);
        }
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment adapter = currentAdapter(arena, MemorySegment.ofAddress(device));
            try {
                MemorySegment pointer = arena.allocate(ADDRESS);
                MemorySegment desc = arena.allocate(OUTPUT_DESC_SIZE, OUTPUT_DESC1.byteAlignment());
                for (int index = 0;; ++index) {
                    int result = callWithIndexAndPointer(adapter, ADAPTER_ENUM_OUTPUTS, index, pointer);
                    if (result == DXGI_ERROR_NOT_FOUND) {
                        return DisplayInfo.of(DisplayInfo.Status.OTHER_ADAPTER);
                    }
                    check(result, "IDXGIAdapter::EnumOutputs");
                    MemorySegment output = pointer.get(ADDRESS, 0);
                    try {
                        check(callWithPointer(output, OUTPUT_GET_DESC, desc), "IDXGIOutput::GetDesc");
                        if (desc.get(ADDRESS, OUTPUT_MONITOR).address() == monitor.address()) {
                            return describe(arena, output, utf16(desc, 0, 32));
                        }
                    } finally {
                        release(output);
                    }
                }
            } finally {
                release(adapter);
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

    /*
     * The device's adapter as a factory that is current enumerates it. DXGI
     * keeps the outputs and their descriptions in the factory that enumerated
     * them: after a display change (HDR switched, a monitor added) that
     * factory is no longer current, and only a new one, which the library
     * never makes, sees the change. The adapter of a new factory is found by
     * the device's LUID. Its reference is the caller's to release.
     */
    private static MemorySegment currentAdapter(Arena arena, MemorySegment device) {
        MemorySegment adapter = adapterOf(arena, device);
        try {
            if (factoryIsCurrent(arena, adapter)) {
                MemorySegment kept = adapter;
                adapter = MemorySegment.NULL;
                return kept;
            }
            MemorySegment desc = arena.allocate(ADAPTER_DESC1);
            check(callWithPointer(adapter, ADAPTER_GET_DESC, desc), "IDXGIAdapter::GetDesc");
            long luid = desc.get(JAVA_LONG, LUID_LOW_PART);
            MemorySegment pointer = arena.allocate(ADDRESS);
            check(createFactory(IID_IDXGI_FACTORY1, arena, pointer), "CreateDXGIFactory1");
            MemorySegment factory = pointer.get(ADDRESS, 0);
            try {
                for (int index = 0;; ++index) {
                    int result = callWithIndexAndPointer(factory, FACTORY1_ENUM_ADAPTERS1, index, pointer);
                    if (result == DXGI_ERROR_NOT_FOUND) {
                        throw new IllegalStateException(
                                "a new DXGI factory has no adapter of the device's LUID " + Long.toHexString(luid));
                    }
                    check(result, "IDXGIFactory1::EnumAdapters1");
                    MemorySegment candidate = pointer.get(ADDRESS, 0);
                    try {
                        check(callWithPointer(candidate, ADAPTER_GET_DESC, desc), "IDXGIAdapter::GetDesc");
                        if (desc.get(JAVA_LONG, LUID_LOW_PART) == luid) {
                            MemorySegment found = candidate;
                            candidate = MemorySegment.NULL;
                            return found;
                        }
                    } finally {
                        release(candidate);
                    }
                }
            } finally {
                release(factory);
            }
        } finally {
            release(adapter);
        }
    }

    // A factory that cannot be asked counts as current: its outputs are all there is.
    private static boolean factoryIsCurrent(Arena arena, MemorySegment adapter) {
        MemorySegment pointer = arena.allocate(ADDRESS);
        MemorySegment id = arena.allocateFrom(JAVA_BYTE, IID_IDXGI_FACTORY1);
        int result = callWithTwoPointers(adapter, OBJECT_GET_PARENT, id, pointer);
        MemorySegment factory = result < 0 ? MemorySegment.NULL : pointer.get(ADDRESS, 0);
        if (factory.address() == 0) {
            return true;
        }
        try {
            return callReturningInt(factory, FACTORY1_IS_CURRENT) != 0;
        } finally {
            release(factory);
        }
    }

    private static MemorySegment monitorFromWindow(long window) {
        try {
            return (MemorySegment) monitorFromWindowFunction().invokeExact(MemorySegment.ofAddress(window),
                    MONITOR_DEFAULTTONEAREST);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    // Looked up once, in user32.dll on Windows.
    private static MethodHandle monitorFromWindowFunction() {
        MethodHandle found = monitorFromWindowFunction;
        if (found == null) {
            found = Com.platformDowncall("MonitorFromWindow", "user32",
                    FunctionDescriptor.of(ADDRESS, ADDRESS, JAVA_INT));
            monitorFromWindowFunction = found;
        }
        return found;
    }

    private static int createFactory(byte[] iid, Arena arena, MemorySegment pointer) {
        MemorySegment id = arena.allocateFrom(JAVA_BYTE, iid);
        try {
            return (int) createFactoryFunction().invokeExact(id, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    // Looked up once, as MonitorFromWindow is, in dxgi.dll on Windows.
    private static MethodHandle createFactoryFunction() {
        MethodHandle found = createFactoryFunction;
        if (found == null) {
            found = Com.platformDowncall("CreateDXGIFactory1", "dxgi",
                    FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));
            createFactoryFunction = found;
        }
        return found;
    }
}

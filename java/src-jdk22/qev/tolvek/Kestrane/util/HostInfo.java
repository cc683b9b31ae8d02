package qev.tolvek.Kestrane.util;

import static java.lang.foreign.MemoryLayout.PathElement.groupElement;
import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_CHAR;
import static java.lang.foreign.ValueLayout.JAVA_FLOAT;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.Linker;
import java.lang.foreign.MemoryLayout;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.StructLayout;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.util.Optional;

/**
 * What {@link FerrowinSurface} tells the host of its adapter, display and
 * device, read with {@code java.lang.foreign} from the device the library
 * lends and the host's window. Every COM method is called through the
 * object's method table at the slot the platform's headers give it; every
 * interface obtained is released before the call returns, and nothing is
 * kept, since the device may be gone by the next call. Device, adapter and
 * output methods are free-threaded, and none touches the immediate context.
 */
final class HostInfo {
    // Method-table slots, counted through the interfaces' inheritance:
    // IUnknown has 3 methods, IDXGIObject 4 more, IDXGIFactory 5 more,
    // IDXGIOutput 12 more, and IDXGIOutput1 to IDXGIOutput5 add 4, 1, 1, 1
    // and 1.
    private static final int QUERY_INTERFACE = 0;
    private static final int RELEASE = 2;
    private static final int OBJECT_GET_PARENT = 6;
    private static final int FACTORY1_ENUM_ADAPTERS1 = 12;
    private static final int FACTORY1_IS_CURRENT = 13;
    private static final int DEVICE_GET_DEVICE_REMOVED_REASON = 39; // ID3D11Device: IUnknown + 36
    private static final int DXGI_DEVICE_GET_ADAPTER = 7;
    private static final int ADAPTER_ENUM_OUTPUTS = 7;
    private static final int ADAPTER_GET_DESC = 8;
    private static final int ADAPTER1_GET_DESC1 = 10;
    private static final int OUTPUT_GET_DESC = 7;
    private static final int OUTPUT6_GET_DESC1 = 27;

    private static final byte[] IID_IDXGI_DEVICE = guid("54ec77fa-1377-44e6-8c32-88fd5f44c84c");
    private static final byte[] IID_IDXGI_ADAPTER1 = guid("29038f61-3839-4626-91fd-086879011a05");
    private static final byte[] IID_IDXGI_FACTORY1 = guid("770aae78-f26f-4dba-a829-253c83d1b387");
    private static final byte[] IID_IDXGI_OUTPUT6 = guid("068346e8-aaec-4b84-add7-137f513f77a1");

    private static final int DXGI_ERROR_NOT_FOUND = 0x887A0002;
    private static final int DXGI_ADAPTER_FLAG_SOFTWARE = 2;
    private static final int MONITOR_DEFAULTTONEAREST = 2;

    // The Windows x64 structures: WCHAR is 16 bits, SIZE_T and handles 64.
    private static final StructLayout LUID = MemoryLayout.structLayout(
            JAVA_INT.withName("LowPart"), JAVA_INT.withName("HighPart"));
    private static final StructLayout RECT = MemoryLayout.structLayout(
            JAVA_INT.withName("left"), JAVA_INT.withName("top"), JAVA_INT.withName("right"),
            JAVA_INT.withName("bottom"));
    private static final StructLayout ADAPTER_DESC1 = MemoryLayout.structLayout(
            MemoryLayout.sequenceLayout(128, JAVA_CHAR).withName("Description"),
            JAVA_INT.withName("VendorId"), JAVA_INT.withName("DeviceId"), JAVA_INT.withName("SubSysId"),
            JAVA_INT.withName("Revision"), JAVA_LONG.withName("DedicatedVideoMemory"),
            JAVA_LONG.withName("DedicatedSystemMemory"), JAVA_LONG.withName("SharedSystemMemory"),
            LUID.withName("AdapterLuid"), JAVA_INT.withName("Flags"), MemoryLayout.paddingLayout(4));
    // DXGI_ADAPTER_DESC is DXGI_ADAPTER_DESC1 without Flags.
    private static final long ADAPTER_DESC_SIZE = ADAPTER_DESC1.byteOffset(groupElement("Flags"));
    private static final StructLayout OUTPUT_DESC1 = MemoryLayout.structLayout(
            MemoryLayout.sequenceLayout(32, JAVA_CHAR).withName("DeviceName"),
            RECT.withName("DesktopCoordinates"), JAVA_INT.withName("AttachedToDesktop"),
            JAVA_INT.withName("Rotation"), ADDRESS.withName("Monitor"), JAVA_INT.withName("BitsPerColor"),
            JAVA_INT.withName("ColorSpace"), MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("RedPrimary"),
            MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("GreenPrimary"),
            MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("BluePrimary"),
            MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("WhitePoint"),
            JAVA_FLOAT.withName("MinLuminance"), JAVA_FLOAT.withName("MaxLuminance"),
            JAVA_FLOAT.withName("MaxFullFrameLuminance"), MemoryLayout.paddingLayout(4));
    // DXGI_OUTPUT_DESC is DXGI_OUTPUT_DESC1 up to BitsPerColor.
    private static final long OUTPUT_DESC_SIZE = OUTPUT_DESC1.byteOffset(groupElement("BitsPerColor"));

    private static final long LUID_LOW_PART = ADAPTER_DESC1.byteOffset(groupElement("AdapterLuid"),
            groupElement("LowPart"));
    private static final long LUID_HIGH_PART = ADAPTER_DESC1.byteOffset(groupElement("AdapterLuid"),
            groupElement("HighPart"));
    private static final long ADAPTER_FLAGS = ADAPTER_DESC1.byteOffset(groupElement("Flags"));
    private static final long OUTPUT_MONITOR = OUTPUT_DESC1.byteOffset(groupElement("Monitor"));
    private static final long OUTPUT_BITS_PER_COLOR = OUTPUT_DESC1.byteOffset(groupElement("BitsPerColor"));
    private static final long OUTPUT_COLOR_SPACE = OUTPUT_DESC1.byteOffset(groupElement("ColorSpace"));
    private static final long OUTPUT_RED_PRIMARY = OUTPUT_DESC1.byteOffset(groupElement("RedPrimary"));
    private static final long OUTPUT_MIN_LUMINANCE = OUTPUT_DESC1.byteOffset(groupElement("MinLuminance"));
    private static final long OUTPUT_MAX_LUMINANCE = OUTPUT_DESC1.byteOffset(groupElement("MaxLuminance"));
    private static final long OUTPUT_MAX_FULL_FRAME_LUMINANCE = OUTPUT_DESC1.byteOffset(
            groupElement("MaxFullFrameLuminance"));

    // One handle per signature; the method's address is their first argument.
    private static final MethodHandle RETURNS_INT = downcall(FunctionDescriptor.of(JAVA_INT, ADDRESS));
    private static final MethodHandle WITH_POINTER = downcall(FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));
    private static final MethodHandle WITH_TWO_POINTERS = downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS));
    private static final MethodHandle WITH_INDEX_AND_POINTER = downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_INT, ADDRESS));
    private static volatile MethodHandle monitorFromWindowFunction;
    private static volatile MethodHandle createFactoryFunction;

    private HostInfo() {
    }

    static boolean available() {
        return true;
    }

    static void requireAvailable(String method) {
    }

    static AdapterLuid adapterLuid(long device) {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment adapter = adapterOf(arena, MemorySegment.ofAddress(device));
            try {
                MemorySegment desc = arena.allocate(ADAPTER_DESC1);
                check(callWithPointer(adapter, ADAPTER_GET_DESC, desc), "IDXGIAdapter::GetDesc");
                String description = utf16(desc, 0, 128);
                int lowPart = desc.get(JAVA_INT, LUID_LOW_PART);
                int highPart = desc.get(JAVA_INT, LUID_HIGH_PART);
                return new AdapterLuid(lowPart, highPart, description, isSoftware(arena, adapter));
            } finally {
                release(adapter);
            }
        }
    }

    static DeviceRemovedReason deviceRemovedReason(long device) {
        MemorySegment object = MemorySegment.ofAddress(device);
        try {
            return new DeviceRemovedReason((int) RETURNS_INT.invokeExact(
                    method(object, DEVICE_GET_DEVICE_REMOVED_REASON), object));
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    static DisplayInfo display(long device, long window) {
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

    // Without IDXGIAdapter1 (DXGI before 1.1) the flag is unknown, and taken as not set.
    private static boolean isSoftware(Arena arena, MemorySegment adapter) {
        MemorySegment adapter1 = queryInterface(arena, adapter, IID_IDXGI_ADAPTER1);
        if (adapter1.address() == 0) {
            return false;
        }
        try {
            MemorySegment desc = arena.allocate(ADAPTER_DESC1);
            check(callWithPointer(adapter1, ADAPTER1_GET_DESC1, desc), "IDXGIAdapter1::GetDesc1");
            return (desc.get(JAVA_INT, ADAPTER_FLAGS) & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
        } finally {
            release(adapter1);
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
        int result;
        try {
            result = (int) WITH_TWO_POINTERS.invokeExact(method(adapter, OBJECT_GET_PARENT), adapter, id, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
        MemorySegment factory = result < 0 ? MemorySegment.NULL : pointer.get(ADDRESS, 0);
        if (factory.address() == 0) {
            return true;
        }
        try {
            return (int) RETURNS_INT.invokeExact(method(factory, FACTORY1_IS_CURRENT), factory) != 0;
        } catch (Throwable e) {
            throw unexpected(e);
        } finally {
            release(factory);
        }
    }

    // The adapter's reference is the caller's to release.
    private static MemorySegment adapterOf(Arena arena, MemorySegment device) {
        MemorySegment dxgiDevice = queryInterface(arena, device, IID_IDXGI_DEVICE);
        if (dxgiDevice.address() == 0) {
            throw new IllegalStateException("the device has no IDXGIDevice");
        }
        try {
            MemorySegment pointer = arena.allocate(ADDRESS);
            check(callWithPointer(dxgiDevice, DXGI_DEVICE_GET_ADAPTER, pointer), "IDXGIDevice::GetAdapter");
            MemorySegment adapter = pointer.get(ADDRESS, 0);
            if (adapter.address() == 0) {
                throw new IllegalStateException("IDXGIDevice::GetAdapter gave no adapter");
            }
            return adapter;
        } finally {
            release(dxgiDevice);
        }
    }

    // The interface, or NULL where the object has none (a success with a
    // null pointer included).
    private static MemorySegment queryInterface(Arena arena, MemorySegment object, byte[] iid) {
        MemorySegment pointer = arena.allocate(ADDRESS);
        MemorySegment id = arena.allocateFrom(JAVA_BYTE, iid);
        int result;
        try {
            result = (int) WITH_TWO_POINTERS.invokeExact(method(object, QUERY_INTERFACE), object, id, pointer);
        } catch (Throwable e) {
            throw unexpected(e);
        }
        return result < 0 ? MemorySegment.NULL : pointer.get(ADDRESS, 0);
    }

    // The references left, which only the object's owner can judge.
    private static int release(MemorySegment object) {
        if (object.address() == 0) {
            return 0;
        }
        try {
            return (int) RETURNS_INT.invokeExact(method(object, RELEASE), object);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    private static int callWithPointer(MemorySegment object, int slot, MemorySegment argument) {
        try {
            return (int) WITH_POINTER.invokeExact(method(object, slot), object, argument);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    private static int callWithIndexAndPointer(MemorySegment object, int slot, int index, MemorySegment argument) {
        try {
            return (int) WITH_INDEX_AND_POINTER.invokeExact(method(object, slot), object, index, argument);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    // A COM object's first word points at its method table.
    @SuppressWarnings("restricted")
    private static MemorySegment method(MemorySegment object, int slot) {
        MemorySegment table = object.reinterpret(ADDRESS.byteSize()).get(ADDRESS, 0);
        return table.reinterpret(ADDRESS.byteSize() * (slot + 1)).getAtIndex(ADDRESS, slot);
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
    @SuppressWarnings("restricted")
    private static MethodHandle monitorFromWindowFunction() {
        MethodHandle found = monitorFromWindowFunction;
        if (found == null) {
            found = Linker.nativeLinker().downcallHandle(platformFunction("MonitorFromWindow", "user32"),
                    FunctionDescriptor.of(ADDRESS, ADDRESS, JAVA_INT));
            monitorFromWindowFunction = found;
        }
        return found;
    }

    /*
     * A function of the platform's. The library's own lookup comes first: on
     * the simulated platform the libraries loaded with it bring the one that
     * has the function. On Windows ferrowin.dll exports no platform names, and
     * the system DLL, loaded already in a process that presents (user32.dll,
     * dxgi.dll), is asked by name.
     */
    @SuppressWarnings("restricted")
    private static MemorySegment platformFunction(String name, String library) {
        Optional<MemorySegment> symbol = SymbolLookup.loaderLookup().find(name);
        if (symbol.isEmpty()) {
            try {
                symbol = SymbolLookup.libraryLookup(library, Arena.global()).find(name);
            } catch (IllegalArgumentException e) {
                throw new IllegalStateException(name + " is in neither the library's lookup nor " + library + ": " + e,
                        e);
            }
        }
        return symbol.orElseThrow(() -> new IllegalStateException(library + " has no " + name));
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
    @SuppressWarnings("restricted")
    private static MethodHandle createFactoryFunction() {
        MethodHandle found = createFactoryFunction;
        if (found == null) {
            found = Linker.nativeLinker().downcallHandle(platformFunction("CreateDXGIFactory1", "dxgi"),
                    FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));
            createFactoryFunction = found;
        }
        return found;
    }

    private static void check(int result, String call) {
        if (result < 0) {
            throw new IllegalStateException(String.format("%s failed: HRESULT 0x%08X", call, result));
        }
    }

    private static String utf16(MemorySegment segment, long offset, int capacity) {
        StringBuilder text = new StringBuilder(capacity);
        for (int i = 0; i < capacity; ++i) {
            char c = segment.get(JAVA_CHAR, offset + 2L * i);
            if (c == 0) {
                break;
            }
            text.append(c);
        }
        return text.toString();
    }

    // A GUID as it lies in memory: Data1, Data2 and Data3 little-endian,
    // Data4 as written.
    private static byte[] guid(String text) {
        String hex = text.replace("-", "");
        byte[] bytes = new byte[16];
        int[] order = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < 16; ++i) {
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * order[i], 2 * order[i] + 2), 16);
        }
        return bytes;
    }

    private static RuntimeException unexpected(Throwable e) {
        if (e instanceof RuntimeException runtime) {
            return runtime;
        }
        if (e instanceof Error error) {
            throw error;
        }
        return new IllegalStateException(e);
    }

    @SuppressWarnings("restricted")
    private static MethodHandle downcall(FunctionDescriptor descriptor) {
        return Linker.nativeLinker().downcallHandle(descriptor);
    }
}

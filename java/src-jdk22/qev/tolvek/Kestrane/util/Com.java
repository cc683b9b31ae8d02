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
 * COM called through method tables with {@code java.lang.foreign}: a
 * method's address at its slot, {@code QueryInterface} and {@code Release},
 * GUIDs as they lie in memory, the Windows x64 structures, and the platform's
 * plain functions.
 */
final class Com {
    // Method-table slots, counted through the interfaces' inheritance:
    // IUnknown has 3 methods.
    static final int QUERY_INTERFACE = 0;
    static final int RELEASE = 2;

    // The Windows x64 structures: WCHAR is 16 bits, SIZE_T and handles 64.
    static final StructLayout LUID = MemoryLayout.structLayout(
            JAVA_INT.withName("LowPart"), JAVA_INT.withName("HighPart"));
    static final StructLayout RECT = MemoryLayout.structLayout(
            JAVA_INT.withName("left"), JAVA_INT.withName("top"), JAVA_INT.withName("right"),
            JAVA_INT.withName("bottom"));
    static final StructLayout ADAPTER_DESC1 = MemoryLayout.structLayout(
            MemoryLayout.sequenceLayout(128, JAVA_CHAR).withName("Description"),
            JAVA_INT.withName("VendorId"), JAVA_INT.withName("DeviceId"), JAVA_INT.withName("SubSysId"),
            JAVA_INT.withName("Revision"), JAVA_LONG.withName("DedicatedVideoMemory"),
            JAVA_LONG.withName("DedicatedSystemMemory"), JAVA_LONG.withName("SharedSystemMemory"),
            LUID.withName("AdapterLuid"), JAVA_INT.withName("Flags"), MemoryLayout.paddingLayout(4));
    static final StructLayout OUTPUT_DESC1 = MemoryLayout.structLayout(
            MemoryLayout.sequenceLayout(32, JAVA_CHAR).withName("DeviceName"),
            RECT.withName("DesktopCoordinates"), JAVA_INT.withName("AttachedToDesktop"),
            JAVA_INT.withName("Rotation"), ADDRESS.withName("Monitor"), JAVA_INT.withName("BitsPerColor"),
            JAVA_INT.withName("ColorSpace"), MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("RedPrimary"),
            MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("GreenPrimary"),
            MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("BluePrimary"),
            MemoryLayout.sequenceLayout(2, JAVA_FLOAT).withName("WhitePoint"),
            JAVA_FLOAT.withName("MinLuminance"), JAVA_FLOAT.withName("MaxLuminance"),
            JAVA_FLOAT.withName("MaxFullFrameLuminance"), MemoryLayout.paddingLayout(4));

    // DXGI_ADAPTER_DESC is DXGI_ADAPTER_DESC1 without Flags.
    static final long ADAPTER_DESC_SIZE = ADAPTER_DESC1.byteOffset(groupElement("Flags"));
    static final long LUID_LOW_PART = ADAPTER_DESC1.byteOffset(groupElement("AdapterLuid"), groupElement("LowPart"));
    static final long LUID_HIGH_PART = ADAPTER_DESC1.byteOffset(groupElement("AdapterLuid"),
            groupElement("HighPart"));

    static final int DXGI_ERROR_NOT_FOUND = 0x887A0002;

    // One handle per signature; the method's address is their first argument.
    static final MethodHandle RETURNS_INT = downcall(FunctionDescriptor.of(JAVA_INT, ADDRESS));
    static final MethodHandle WITH_POINTER = downcall(FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));
    static final MethodHandle WITH_TWO_POINTERS = downcall(FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS));
    static final MethodHandle WITH_INDEX_AND_POINTER = downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_INT, ADDRESS));

    private Com() {
    }

    // The interface, or NULL where the object has none (a success with a
    // null pointer included).
    static MemorySegment queryInterface(Arena arena, MemorySegment object, byte[] iid) {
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
    static int release(MemorySegment object) {
        if (object.address() == 0) {
            return 0;
        }
        try {
            return (int) RETURNS_INT.invokeExact(method(object, RELEASE), object);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    static int callReturningInt(MemorySegment object, int slot) {
        try {
            return (int) RETURNS_INT.invokeExact(method(object, slot), object);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    static int callWithPointer(MemorySegment object, int slot, MemorySegment argument) {
        try {
            return (int) WITH_POINTER.invokeExact(method(object, slot), object, argument);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    static int callWithTwoPointers(MemorySegment object, int slot, MemorySegment first, MemorySegment second) {
        try {
            return (int) WITH_TWO_POINTERS.invokeExact(method(object, slot), object, first, second);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    static int callWithIndexAndPointer(MemorySegment object, int slot, int index, MemorySegment argument) {
        try {
            return (int) WITH_INDEX_AND_POINTER.invokeExact(method(object, slot), object, index, argument);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    // A COM object's first word points at its method table.
    @SuppressWarnings("restricted")
    static MemorySegment method(MemorySegment object, int slot) {
        MemorySegment table = object.reinterpret(ADDRESS.byteSize()).get(ADDRESS, 0);
        return table.reinterpret(ADDRESS.byteSize() * (slot + 1)).getAtIndex(ADDRESS, slot);
    }

    /*
     * A function of the platform's. The library's own lookup comes first: on
     * the simulated platform the libraries loaded with it bring the one that
     * has the function. On Windows ferrowin.dll exports no platform names, and
     * the system DLL, loaded already in a process that presents (user32.dll,
     * dxgi.dll), is asked by name.
     */
    @SuppressWarnings("restricted")
    static MemorySegment platformFunction(String name, String library) {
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

    // A handle for a platform function, linked on first use.
    @SuppressWarnings("restricted")
    private static MethodHandle platformDowncall(String name, String library, FunctionDescriptor descriptor) {
        return Linker.nativeLinker().downcallHandle(platformFunction(name, library), descriptor);
    }

    // A platform function looked up on its first call, and once: a JVM that
    // never calls it never needs its library.
    static final class PlatformFunction {
        private final String name;
        private final String library;
        private final FunctionDescriptor descriptor;
        private volatile MethodHandle handle;

        PlatformFunction(String name, String library, FunctionDescriptor descriptor) {
            this.name = name;
            this.library = library;
            this.descriptor = descriptor;
        }

        MethodHandle handle() {
            MethodHandle found = handle;
            if (found == null) {
                found = platformDowncall(name, library, descriptor);
                handle = found;
            }
            return found;
        }
    }

    static void check(int result, String call) {
        if (result < 0) {
            throw new IllegalStateException(String.format("%s failed: HRESULT 0x%08X", call, result));
        }
    }

    static String utf16(MemorySegment segment, long offset, int capacity) {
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
    static byte[] guid(String text) {
        String hex = text.replace("-", "");
        byte[] bytes = new byte[16];
        int[] order = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < 16; ++i) {
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * order[i], 2 * order[i] + 2), 16);
        }
        return bytes;
    }

    static RuntimeException unexpected(Throwable e) {
        if (e instanceof RuntimeException runtime) {
            return runtime;
        }
        if (e instanceof Error error) {
            throw error;
        }
        return new IllegalStateException(e);
    }

    @SuppressWarnings("restricted")
    static MethodHandle downcall(FunctionDescriptor descriptor) {
        return Linker.nativeLinker().downcallHandle(descriptor);
    }
}

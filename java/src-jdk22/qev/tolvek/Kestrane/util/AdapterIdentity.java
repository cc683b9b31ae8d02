package qev.tolvek.Kestrane.util;

import static java.lang.foreign.MemoryLayout.PathElement.groupElement;
import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static qev.tolvek.Kestrane.util.Com.ADAPTER_DESC1;
import static qev.tolvek.Kestrane.util.Com.LUID_HIGH_PART;
import static qev.tolvek.Kestrane.util.Com.LUID_LOW_PART;
import static qev.tolvek.Kestrane.util.Com.callWithPointer;
import static qev.tolvek.Kestrane.util.Com.check;
import static qev.tolvek.Kestrane.util.Com.guid;
import static qev.tolvek.Kestrane.util.Com.queryInterface;
import static qev.tolvek.Kestrane.util.Com.release;
import static qev.tolvek.Kestrane.util.Com.utf16;

import java.lang.foreign.Arena;
import java.lang.foreign.MemorySegment;

/** The device's adapter: which one it is, by LUID, name and software flag. */
final class AdapterIdentity {
    // IUnknown has 3 methods, IDXGIObject 4 more; IDXGIAdapter adds 3,
    // IDXGIAdapter1 1.
    static final int ADAPTER_GET_DESC = 8;
    private static final int ADAPTER1_GET_DESC1 = 10;
    private static final int DXGI_DEVICE_GET_ADAPTER = 7;

    private static final byte[] IID_IDXGI_DEVICE = guid("54ec77fa-1377-44e6-8c32-88fd5f44c84c");
    private static final byte[] IID_IDXGI_ADAPTER1 = guid("29038f61-3839-4626-91fd-086879011a05");

    private static final int DXGI_ADAPTER_FLAG_SOFTWARE = 2;
    private static final long ADAPTER_FLAGS = ADAPTER_DESC1.byteOffset(groupElement("Flags"));

    private AdapterIdentity() {
    }

    static AdapterLuid of(long device) {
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

    // The adapter's reference is the caller's to release.
    static MemorySegment adapterOf(Arena arena, MemorySegment device) {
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
}

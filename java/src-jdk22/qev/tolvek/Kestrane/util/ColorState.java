package qev.tolvek.Kestrane.util;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static qev.tolvek.Kestrane.util.Com.guid;
import static qev.tolvek.Kestrane.util.Com.method;
import static qev.tolvek.Kestrane.util.Com.unexpected;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemorySegment;
import java.lang.invoke.MethodHandle;

/**
 * The colour space the library left the swap chain in, as it records it on
 * the interop texture it lends: four bytes of private data, a
 * {@code DXGI_COLOR_SPACE_TYPE}, under the library's GUID.
 */
final class ColorState {
    // ID3D11DeviceChild: IUnknown's 3 methods, then GetDevice.
    private static final int DEVICE_CHILD_GET_PRIVATE_DATA = 4;
    private static final byte[] PRESENTED_COLOR_SPACE = guid("11cf90aa-d7e2-4a06-9f6b-ecb76a09dac4");
    private static final MethodHandle GET_PRIVATE_DATA = Com.downcall(
            FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS, ADDRESS));

    private ColorState() {
    }

    // No record, a call that fails (DXGI_ERROR_NOT_FOUND among them) and a
    // record of any other size are all "unknown".
    static ColorSpace of(long texture) {
        if (texture == 0) {
            return ColorSpace.UNKNOWN;
        }
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment object = MemorySegment.ofAddress(texture);
            MemorySegment name = arena.allocateFrom(JAVA_BYTE, PRESENTED_COLOR_SPACE);
            MemorySegment size = arena.allocate(JAVA_INT);
            size.set(JAVA_INT, 0, (int) JAVA_INT.byteSize());
            MemorySegment data = arena.allocate(JAVA_INT);
            int result;
            try {
                result = (int) GET_PRIVATE_DATA.invokeExact(method(object, DEVICE_CHILD_GET_PRIVATE_DATA), object, name,
                        size, data);
            } catch (Throwable e) {
                throw unexpected(e);
            }
            if (result < 0 || size.get(JAVA_INT, 0) != JAVA_INT.byteSize()) {
                return ColorSpace.UNKNOWN;
            }
            return ColorSpace.ofDxgi(data.get(JAVA_INT, 0));
        }
    }
}

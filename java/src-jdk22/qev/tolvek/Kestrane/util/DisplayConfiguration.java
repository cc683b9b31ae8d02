package qev.tolvek.Kestrane.util;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static qev.tolvek.Kestrane.util.Com.unexpected;
import static qev.tolvek.Kestrane.util.Com.utf16;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemorySegment;
import java.lang.invoke.MethodHandle;
import java.util.ArrayList;
import java.util.List;

/**
 * The SDR white level of a display, from user32's display configuration: the
 * active paths, the one whose source is the output (by its GDI device name),
 * and what its target reports. The structures are the Windows x64 ones of
 * wingdi.h, read by offset.
 */
final class DisplayConfiguration {
    private static final int QDC_ONLY_ACTIVE_PATHS = 2;
    private static final int ERROR_SUCCESS = 0;
    private static final int ERROR_INSUFFICIENT_BUFFER = 122;
    private static final int GET_SOURCE_NAME = 1;
    private static final int GET_SDR_WHITE_LEVEL = 11;
    // The paths may change between the two calls; so many tries and no more.
    private static final int QUERY_TRIES = 8;

    // DISPLAYCONFIG_PATH_INFO: the source's adapter LUID and id, then the
    // target's at 20 and 28; 72 bytes. DISPLAYCONFIG_MODE_INFO: 64.
    private static final long PATH_SIZE = 72;
    private static final long MODE_SIZE = 64;
    private static final long SOURCE_ADAPTER = 0;
    private static final long SOURCE_ID = 8;
    private static final long TARGET_ADAPTER = 20;
    private static final long TARGET_ID = 28;
    // DISPLAYCONFIG_DEVICE_INFO_HEADER: type, size, adapter LUID, id; 20
    // bytes. The source's name follows it (32 WCHARs), as does the level.
    private static final long HEADER_SIZE = 20;
    private static final long SOURCE_DEVICE_NAME_SIZE = HEADER_SIZE + 64;
    private static final long SDR_WHITE_LEVEL_SIZE = HEADER_SIZE + 4;

    // In user32.dll on Windows.
    private static final Com.PlatformFunction BUFFER_SIZES = new Com.PlatformFunction(
            "GetDisplayConfigBufferSizes", "user32", FunctionDescriptor.of(JAVA_INT, JAVA_INT, ADDRESS, ADDRESS));
    private static final Com.PlatformFunction QUERY = new Com.PlatformFunction("QueryDisplayConfig", "user32",
            FunctionDescriptor.of(JAVA_INT, JAVA_INT, ADDRESS, ADDRESS, ADDRESS, ADDRESS, ADDRESS));
    private static final Com.PlatformFunction DEVICE_INFO = new Com.PlatformFunction("DisplayConfigGetDeviceInfo",
            "user32", FunctionDescriptor.of(JAVA_INT, ADDRESS));

    private DisplayConfiguration() {
    }

    // The level in nits on the display, NaN where it cannot be read, and a
    // note that says where it came from or why not.
    static DisplayInfo withSdrWhiteLevel(DisplayInfo display, String gdiDeviceName) {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment counts = arena.allocate(JAVA_INT, 2);
            MemorySegment paths = MemorySegment.NULL;
            int pathCount = 0;
            int result = ERROR_INSUFFICIENT_BUFFER;
            for (int tries = 0; tries < QUERY_TRIES && result == ERROR_INSUFFICIENT_BUFFER; ++tries) {
                result = bufferSizes(counts);
                if (result != ERROR_SUCCESS) {
                    return display.withSdrWhiteLevel(Float.NaN, "GetDisplayConfigBufferSizes failed: error " + result);
                }
                pathCount = counts.getAtIndex(JAVA_INT, 0);
                paths = arena.allocate(PATH_SIZE * Math.max(pathCount, 1), 8);
                MemorySegment modes = arena.allocate(MODE_SIZE * Math.max(counts.getAtIndex(JAVA_INT, 1), 1), 8);
                result = query(counts, paths, modes);
                pathCount = counts.getAtIndex(JAVA_INT, 0);
            }
            if (result == ERROR_INSUFFICIENT_BUFFER) {
                return display.withSdrWhiteLevel(Float.NaN, "QueryDisplayConfig gave ERROR_INSUFFICIENT_BUFFER "
                        + QUERY_TRIES + " times: the display configuration kept changing");
            }
            if (result != ERROR_SUCCESS) {
                return display.withSdrWhiteLevel(Float.NaN, "QueryDisplayConfig failed: error " + result);
            }

            // In clone mode one source has a path to each of its targets.
            List<MemorySegment> sourcePaths = new ArrayList<>();
            MemorySegment name = arena.allocate(SOURCE_DEVICE_NAME_SIZE, 4);
            for (int i = 0; i < pathCount; ++i) {
                MemorySegment path = paths.asSlice(PATH_SIZE * i, PATH_SIZE);
                header(name, GET_SOURCE_NAME, SOURCE_DEVICE_NAME_SIZE, path, SOURCE_ADAPTER, SOURCE_ID);
                if (deviceInfo(name) == ERROR_SUCCESS && utf16(name, HEADER_SIZE, 32).equals(gdiDeviceName)) {
                    sourcePaths.add(path);
                }
            }
            if (sourcePaths.isEmpty()) {
                return display.withSdrWhiteLevel(Float.NaN,
                        "no active display path has the source " + gdiDeviceName);
            }

            MemorySegment level = arena.allocate(SDR_WHITE_LEVEL_SIZE, 4);
            float first = Float.NaN;
            StringBuilder note = new StringBuilder();
            int shown = sourcePaths.size();
            for (int t = 0; t < shown; ++t) {
                MemorySegment path = sourcePaths.get(t);
                long target = Integer.toUnsignedLong(path.get(JAVA_INT, TARGET_ID));
                header(level, GET_SDR_WHITE_LEVEL, SDR_WHITE_LEVEL_SIZE, path, TARGET_ADAPTER, TARGET_ID);
                result = deviceInfo(level);
                if (t == 0 && result != ERROR_SUCCESS) {
                    return display.withSdrWhiteLevel(Float.NaN, "DisplayConfigGetDeviceInfo"
                            + "(DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL) for target " + target + " of "
                            + gdiDeviceName + " failed: error " + result
                            + " (Windows before 10 version 1709 does not know it)");
                }
                float nits = result == ERROR_SUCCESS
                        ? Integer.toUnsignedLong(level.get(JAVA_INT, HEADER_SIZE)) / 1000f * 80f : Float.NaN;
                if (t == 0) {
                    first = nits;
                    note.append("from target ").append(target).append(" of the path from ").append(gdiDeviceName);
                    if (shown > 1) {
                        note.append(", the first of ").append(shown).append(" targets of that source (clone mode)");
                    }
                } else {
                    note.append(t == 1 ? "; the others: target " : ", target ").append(target).append(' ')
                            .append(Float.isNaN(nits) ? "unknown (error " + result + ")" : nits + " nits");
                }
            }
            return display.withSdrWhiteLevel(first, note.toString());
        } catch (IllegalStateException e) {
            // A platform without the display configuration at all.
            return display.withSdrWhiteLevel(Float.NaN, e.getMessage());
        }
    }

    // The header of a request about the path's source or target.
    private static void header(MemorySegment packet, int type, long size, MemorySegment path, long adapterAt,
            long idAt) {
        packet.set(JAVA_INT, 0, type);
        packet.set(JAVA_INT, 4, (int) size);
        packet.set(JAVA_INT, 8, path.get(JAVA_INT, adapterAt));
        packet.set(JAVA_INT, 12, path.get(JAVA_INT, adapterAt + 4));
        packet.set(JAVA_INT, 16, path.get(JAVA_INT, idAt));
        if (type == GET_SOURCE_NAME) {
            packet.asSlice(HEADER_SIZE, 64).fill((byte) 0);
        }
    }

    private static int bufferSizes(MemorySegment counts) {
        try {
            return (int) BUFFER_SIZES.handle().invokeExact(QDC_ONLY_ACTIVE_PATHS, counts,
                    counts.asSlice(JAVA_INT.byteSize()));
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    private static int query(MemorySegment counts, MemorySegment paths, MemorySegment modes) {
        try {
            return (int) QUERY.handle().invokeExact(QDC_ONLY_ACTIVE_PATHS, counts, paths,
                    counts.asSlice(JAVA_INT.byteSize()), modes, MemorySegment.NULL);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }

    private static int deviceInfo(MemorySegment packet) {
        try {
            return (int) DEVICE_INFO.handle().invokeExact(packet);
        } catch (Throwable e) {
            throw unexpected(e);
        }
    }
}

package qev.tolvek.Kestrane.util;

import java.util.function.BooleanSupplier;

/**
 * What {@link FerrowinSurface} tells the host of its adapter, display and
 * device, on a JVM before 22. The multi-release part of the jar
 * (META-INF/versions/22) holds the class that reads them with
 * {@code java.lang.foreign}; this one only says what is needed.
 */
final class HostInfo {
    private HostInfo() {
    }

    static boolean available() {
        return false;
    }

    static void requireAvailable(String method) {
        throw unavailable(method);
    }

    static AdapterLuid adapterLuid(long device) {
        throw unavailable("adapterLuid()");
    }

    static DeviceRemovedReason deviceRemovedReason(long device) {
        throw unavailable("deviceRemovedReason()");
    }

    static DisplayInfo display(long device, long window) {
        throw unavailable("display()");
    }

    static SharedFence sharedFence(long device) {
        throw unavailable("sharedFence()");
    }

    static long presentAfter(SharedFence fences, long hostValue, BooleanSupplier present) {
        throw unavailable("presentAfter()");
    }

    // No fences are ever made here.
    static void releaseFences(SharedFence fences) {
    }

    private static UnsupportedOperationException unavailable(String method) {
        String version = System.getProperty("java.specification.version", "");
        String running = "this JVM is Java " + System.getProperty("java.version", version);
        // A JDK 22 or later here means a jar built without its versioned part.
        int feature;
        try {
            feature = Integer.parseInt(version.startsWith("1.") ? version.substring(2) : version);
        } catch (NumberFormatException e) {
            feature = 0;
        }
        if (feature >= 22) {
            running += ", but this ferrowin.jar was built without its part for it (META-INF/versions/22)";
        }
        return new UnsupportedOperationException("FerrowinSurface." + method
                + " needs JDK 22 or later (java.lang.foreign); " + running);
    }
}

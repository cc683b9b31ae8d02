package qev.tolvek.Kestrane.util;

import java.io.IOException;
import java.net.JarURLConnection;
import java.net.URL;
import java.util.function.BooleanSupplier;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;

/**
 * What {@link FerrowinSurface} tells the host of its adapter, display and
 * device, on a JVM before 22. The multi-release part of the jar
 * (META-INF/versions/22) holds the class that reads them with
 * {@code java.lang.foreign}; this one only says what is needed.
 */
final class HostInfo {
    private static final String VERSIONED_CLASS = "META-INF/versions/22/qev/tolvek/Kestrane/util/HostInfo.class";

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

    static DisplayInfo display(long device, long window, KeptFactory kept) {
        throw unavailable("display()");
    }

    static ColorSpace colorSpace(long texture) {
        throw unavailable("colorSpace()");
    }

    // Nothing here ever makes a factory.
    static void releaseFactory(KeptFactory kept) {
    }

    static SharedFence sharedFence(long device) {
        throw unavailable("sharedFence()");
    }

    static long presentAfter(SharedFence fences, long hostValue, BooleanSupplier present) {
        throw unavailable("presentAfter(long)");
    }

    // No fences are ever made here.
    static void releaseFences(SharedFence fences) {
    }

    static void setMaximumFrameLatency(long device, int frames) {
        throw unavailable("setMaximumFrameLatency(int)");
    }

    static int maximumFrameLatency(long device) {
        throw unavailable("maximumFrameLatency()");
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
            running += ", but " + whyThePartIsNotSeen();
        }
        return new UnsupportedOperationException("FerrowinSurface." + method
                + " needs JDK 22 or later (java.lang.foreign); " + running);
    }

    // The JVM takes a jar's versioned classes only from a jar whose manifest
    // says Multi-Release: true. Shading into a fat jar keeps the folder and
    // drops that entry, or drops the folder too.
    private static String whyThePartIsNotSeen() {
        URL self = HostInfo.class.getResource("HostInfo.class");
        if (self == null || !"jar".equals(self.getProtocol())) {
            return "the part for it (META-INF/versions/22) is not visible: ferrowin's classes are loaded from " + self
                    + ", not from a jar, and the JVM takes versioned classes only from a multi-release jar";
        }
        String jarName;
        boolean multiRelease;
        boolean hasPart;
        boolean ferrowinJar;
        try {
            JarURLConnection connection = (JarURLConnection) self.openConnection();
            connection.setUseCaches(false);
            jarName = connection.getJarFileURL().toString();
            try (JarFile jar = connection.getJarFile()) {
                Manifest manifest = jar.getManifest();
                Attributes main = manifest == null ? new Attributes() : manifest.getMainAttributes();
                multiRelease = "true".equalsIgnoreCase(main.getValue("Multi-Release"));
                ferrowinJar = "ferrowin".equals(main.getValue(Attributes.Name.IMPLEMENTATION_TITLE));
                hasPart = jar.getEntry(VERSIONED_CLASS) != null;
            }
        } catch (IOException | RuntimeException e) {
            return "the part for it (META-INF/versions/22) is not visible, and " + self + " could not be read: " + e;
        }
        if (hasPart && !multiRelease) {
            return "the part for it (META-INF/versions/22) is not visible: " + jarName + " holds it, but its manifest"
                    + " does not say Multi-Release: true, without which the JVM ignores it; a shaded (fat) jar loses"
                    + " the entry unless the shading adds it (see the release document)";
        }
        if (!hasPart && ferrowinJar) {
            return "this ferrowin.jar (" + jarName + ") was built without its part for it (META-INF/versions/22)";
        }
        if (!hasPart) {
            return "the part for it (META-INF/versions/22) is not visible: " + jarName + ", which holds ferrowin's"
                    + " classes, has no META-INF/versions/22/; a shaded (fat) jar must keep that folder of"
                    + " ferrowin.jar and say Multi-Release: true (see the release document)";
        }
        return "the part for it (META-INF/versions/22) is not visible: " + jarName + " holds it and says"
                + " Multi-Release: true, but the class loader " + HostInfo.class.getClassLoader()
                + " does not read multi-release jars";
    }
}

package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.util.function.Function;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * Before JDK 22 the host information is not to be had: each call says which
 * JDK it needs, before it reaches the platform, and the surface goes on as
 * before. (From JDK 22 on, java.HostInfo runs HostInfoTest instead.)
 */
class HostInfoBeforeJdk22Test extends SimulatedPlatformTest {
    @BeforeEach
    void onAJvmBefore22() {
        assumeTrue(Runtime.version().feature() < 22, "this JVM has java.lang.foreign");
    }

    private static Function<FerrowinSurface, ?> call(String method) {
        switch (method) {
        case "adapterLuid":
            return FerrowinSurface::adapterLuid;
        case "deviceRemovedReason":
            return FerrowinSurface::deviceRemovedReason;
        case "display":
            return FerrowinSurface::display;
        case "colorSpace":
            return FerrowinSurface::colorSpace;
        case "sharedFence":
            return FerrowinSurface::sharedFence;
        case "presentAfter":
            return surface -> surface.presentAfter(1);
        case "setMaximumFrameLatency":
            return surface -> {
                surface.setMaximumFrameLatency(1);
                return null;
            };
        case "maximumFrameLatency":
            return FerrowinSurface::maximumFrameLatency;
        default:
            return FerrowinSurface::refreshColorSpace;
        }
    }

    @ParameterizedTest(name = "{0}()")
    @ValueSource(strings = {"adapterLuid", "deviceRemovedReason", "display", "colorSpace", "refreshColorSpace",
            "setMaximumFrameLatency", "maximumFrameLatency", "sharedFence", "presentAfter"})
    void eachCallNamesTheJdkItNeeds(String method) throws SurfaceCreationException {
        assertFalse(FerrowinSurface.isHostInfoAvailable());
        FerrowinSurface surface = new FerrowinSurface(WINDOW, 320, 240, B8G8R8A8_UNORM, false);
        try {
            long calls = SimulatedPlatform.callLogSize();
            UnsupportedOperationException thrown = assertThrows(UnsupportedOperationException.class,
                    () -> call(method).apply(surface));
            String signature = method.equals("setMaximumFrameLatency") ? "(int)"
                    : method.equals("presentAfter") ? "(long)" : "()";
            assertEquals("FerrowinSurface." + method + signature + " needs JDK 22 or later (java.lang.foreign); this JVM"
                    + " is Java " + System.getProperty("java.version"), thrown.getMessage());
            assertEquals(calls, SimulatedPlatform.callLogSize(), "the platform was not asked");
            assertTrue(surface.present());
            assertTrue(surface.resize(640, 480));
        } finally {
            surface.close();
        }
        // Closed or open, the answer is the same.
        assertThrows(UnsupportedOperationException.class, () -> call(method).apply(surface));
    }
}

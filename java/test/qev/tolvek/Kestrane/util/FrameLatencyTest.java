package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * The lent device's frame latency, set and read through IDXGIDevice1 by the
 * jar's part for JDK 22, on a platform that keeps Microsoft's rules: 1 to 16
 * frames, 0 for the default of 3.
 */
@Tag("host-info")
class FrameLatencyTest extends SimulatedPlatformTest {
    private static FerrowinSurface open() throws SurfaceCreationException {
        return new FerrowinSurface(WINDOW, 320, 240, B8G8R8A8_UNORM, false);
    }

    // What the platform is asked, and what it answers afterwards: 0 reaches
    // it as 0, and it is the platform that reads 0 as its default.
    @ParameterizedTest(name = "{0} frames")
    @CsvSource({"1, 1", "2, 2", "16, 16", "0, 3"})
    void theDeviceQueuesAsManyFramesAsSet(int frames, int read) throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            assertEquals(FerrowinSurface.DEFAULT_FRAME_LATENCY, surface.maximumFrameLatency());
            surface.setMaximumFrameLatency(frames == 0 ? 1 : 5);
            long from = SimulatedPlatform.callLogSize();
            long references = SimulatedPlatform.outstandingReferences();
            surface.setMaximumFrameLatency(frames);
            String[] calls = Arrays.stream(SimulatedPlatform.callsFrom(from))
                    .map(call -> call.replaceAll("#[0-9]+", "")).toArray(String[]::new);
            assertArrayEquals(new String[] {
                "Device ID3D11Device::QueryInterface(IID_IDXGIDevice1, out)",
                "Device IDXGIDevice1::SetMaximumFrameLatency(" + frames + ")",
                "Device Release()",
            }, calls, String.join("\n", calls));
            assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
            assertEquals(read, surface.maximumFrameLatency());
            assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
            assertTrue(surface.present());
            assertEquals(read, surface.maximumFrameLatency(), "a present changes nothing");
        }
    }

    @ParameterizedTest(name = "{0} frames")
    @ValueSource(ints = {-1, 17, Integer.MIN_VALUE, Integer.MAX_VALUE})
    void valuesOutsideTheRangeAreRefusedBeforeThePlatform(int frames) throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            surface.setMaximumFrameLatency(2);
            long calls = SimulatedPlatform.callCount("IDXGIDevice1::SetMaximumFrameLatency");
            IllegalArgumentException thrown = assertThrows(IllegalArgumentException.class,
                    () -> surface.setMaximumFrameLatency(frames));
            assertEquals("frame latency " + frames + " is not 1 to 16 (or 0 for the default of 3)", thrown.getMessage());
            assertEquals(calls, SimulatedPlatform.callCount("IDXGIDevice1::SetMaximumFrameLatency"));
            assertEquals(2, surface.maximumFrameLatency());
        }
    }

    @Test
    void aRemovedDeviceFailsTheCallByName() throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            SimulatedPlatform.removeDevice(surface.device(), SimulatedPlatform.DXGI_ERROR_DEVICE_REMOVED);
            long references = SimulatedPlatform.outstandingReferences();
            IllegalStateException thrown = assertThrows(IllegalStateException.class,
                    () -> surface.setMaximumFrameLatency(1));
            assertEquals("IDXGIDevice1::SetMaximumFrameLatency failed: HRESULT 0x887A0005", thrown.getMessage());
            assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
        }
    }

    @Test
    void aClosedSurfaceIsRefused() throws SurfaceCreationException {
        FerrowinSurface surface = open();
        surface.close();
        assertEquals("FerrowinSurface is closed",
                assertThrows(IllegalStateException.class, () -> surface.setMaximumFrameLatency(1)).getMessage());
        assertEquals("FerrowinSurface is closed",
                assertThrows(IllegalStateException.class, surface::maximumFrameLatency).getMessage());
    }
}

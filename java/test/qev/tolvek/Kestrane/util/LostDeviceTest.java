package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_DEVICE_REMOVED;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_INVALID_CALL;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_UNSUPPORTED;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * The host guide's recipe for a lost device, run as a host runs it, on a platform
 * where a removed device stays removed.
 */
class LostDeviceTest extends SimulatedPlatformTest {
    /** Failed presents in a row after which the host makes a new surface. */
    private static final int FAILED_PRESENTS_BEFORE_RECREATING = 3;

    /** The host's render loop: one frame, with the resize it asks for. */
    private static final class Host implements AutoCloseable {
        FerrowinSurface surface;
        int failedPresents;
        int recreations;

        Host() throws SurfaceCreationException {
            surface = open();
        }

        void frame(int width, int height) throws SurfaceCreationException {
            if (width != surface.width() || height != surface.height()) {
                if (!surface.resize(width, height)) {
                    recreate(width, height);
                    return;
                }
            }
            if (surface.present()) {
                failedPresents = 0;
            } else if (++failedPresents >= FAILED_PRESENTS_BEFORE_RECREATING) {
                recreate(width, height);
            }
        }

        private void recreate(int width, int height) throws SurfaceCreationException {
            surface.close();
            surface = new FerrowinSurface(WINDOW, width, height, B8G8R8A8_UNORM, false);
            failedPresents = 0;
            ++recreations;
        }

        @Override
        public void close() {
            surface.close();
        }
    }

    private static FerrowinSurface open() throws SurfaceCreationException {
        return new FerrowinSurface(WINDOW, 320, 240, B8G8R8A8_UNORM, false);
    }

    // Where no new device comes, the host learns it from the exception and
    // takes another presentation path; nothing of either surface is left.
    @Test
    void aRecreationThatFailsThrowsAndLeavesNothing() throws SurfaceCreationException {
        try (Host host = new Host()) {
            SimulatedPlatform.injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
            SimulatedPlatform.injectResult("D3D11CreateDevice", 1, DXGI_ERROR_UNSUPPORTED);
            host.frame(320, 240);
            host.frame(320, 240);
            SurfaceCreationException thrown = assertThrows(SurfaceCreationException.class, () -> host.frame(320, 240));
            assertEquals("D3D11CreateDevice failed: HRESULT 0x887A0004", thrown.getMessage());
            assertTrue(host.surface.isClosed());
        }
    }

    @Test
    void aRemovedDeviceStaysRemovedUntilTheSurfaceIsMadeAgain() throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            assertTrue(surface.present());
            SimulatedPlatform.injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
            for (int frame = 0; frame < 5; ++frame) {
                assertFalse(surface.present(), "frame " + frame);
            }
            // A resize does not bring it back, so "present() false after a
            // good resize" never happens: the resize fails as well.
            assertFalse(surface.resize(640, 480));
            assertFalse(surface.present());
            assertFalse(surface.resize(320, 240));
        }
    }

    // Removed at a present or at a resize, the device is replaced, whether the
    // window keeps its size or grows halfway (and the resize meets the
    // removal); a present that fails once is not a removal, and the surface
    // stays.
    @ParameterizedTest(name = "{0} fails with {1}, the window {2}x{3} from frame 5")
    @CsvSource({"IDXGISwapChain::Present, DEVICE_REMOVED, 320, 240, 1",
            "IDXGISwapChain::Present, DEVICE_REMOVED, 640, 480, 1",
            "IDXGISwapChain::ResizeBuffers, DEVICE_REMOVED, 640, 480, 1",
            "IDXGISwapChain::Present, INVALID_CALL, 320, 240, 0"})
    void theHostLoopComesBackOnANewDevice(String call, String error, int width, int height, int expectedRecreations)
            throws SurfaceCreationException {
        int hresult = error.equals("DEVICE_REMOVED") ? DXGI_ERROR_DEVICE_REMOVED : DXGI_ERROR_INVALID_CALL;
        try (Host host = new Host()) {
            String firstDevice = SimulatedPlatform.label(host.surface.device());
            host.frame(320, 240);
            SimulatedPlatform.injectResult(call, 1, hresult);
            for (int frame = 0; frame < 10; ++frame) {
                host.frame(frame < 5 ? 320 : width, frame < 5 ? 240 : height);
            }
            assertEquals(expectedRecreations, host.recreations);
            assertEquals(expectedRecreations != 0, !firstDevice.equals(SimulatedPlatform.label(host.surface.device())));
            assertTrue(host.surface.present());
            assertEquals(width, host.surface.width());
            assertEquals(height, host.surface.height());
        }
    }
}

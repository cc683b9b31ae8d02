package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_UNSUPPORTED;

import java.lang.reflect.Field;
import java.util.HashSet;
import java.util.Set;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

class FerrowinSurfaceTest extends SimulatedPlatformTest {
    private static FerrowinSurface open(int width, int height) throws SurfaceCreationException {
        return new FerrowinSurface(WINDOW, width, height, FerrowinSurface.FORMAT_B8G8R8A8_UNORM, true);
    }

    @Test
    void failedCreationThrowsTheLibrarysMessage() {
        SimulatedPlatform.injectResult("D3D11CreateDevice", 1, DXGI_ERROR_UNSUPPORTED);
        SurfaceCreationException thrown = assertThrows(SurfaceCreationException.class, () -> open(800, 600));
        assertEquals("D3D11CreateDevice failed: HRESULT 0x887A0004", thrown.getMessage());
    }

    @Test
    void sizesAreRaisedToOne() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(0, -5)) {
            assertEquals(1, surface.width());
            assertEquals(1, surface.height());
            assertArrayEquals(new int[] {1, 1, FerrowinSurface.FORMAT_B8G8R8A8_UNORM},
                    SimulatedPlatform.textureSize(surface.interopTexture()));
        }
    }

    @Test
    void resizeHandsOutTheNewTextureAndHandle() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(320, 240)) {
            String textureLabel = SimulatedPlatform.label(surface.interopTexture());
            long sharedHandle = surface.sharedTextureHandle();
            long device = surface.device();

            assertTrue(surface.resize(800, 600));
            assertEquals(800, surface.width());
            assertEquals(600, surface.height());
            long texture = surface.interopTexture();
            assertNotEquals(textureLabel, SimulatedPlatform.label(texture));
            assertArrayEquals(new int[] {800, 600, FerrowinSurface.FORMAT_B8G8R8A8_UNORM},
                    SimulatedPlatform.textureSize(texture));
            assertNotEquals(sharedHandle, surface.sharedTextureHandle());
            assertNotEquals(0, surface.sharedTextureHandle());
            assertEquals(device, surface.device());
            assertTrue(surface.present());
        }
    }

    // Wherever the build fails, the host gets no texture and the size of the
    // latest success; a failure at one of the views leaves the library
    // holding a new texture that nothing presents, which the wrapper must not
    // hand out. 16385 is refused by the library itself.
    @ParameterizedTest(name = "{0}")
    @CsvSource({"IDXGISwapChain::ResizeBuffers, 640, false", "ID3D11Device::CreateTexture2D, 640, false",
            "ID3D11Device::CreateShaderResourceView, 640, true", "ID3D11Device::CreateRenderTargetView, 640, true",
            "none, 16385, false"})
    void failedResizeHandsOutNoTextureUntilTheNextOne(String failing, int width, boolean libraryKeepsTexture)
            throws SurfaceCreationException {
        try (FerrowinSurface surface = open(320, 240)) {
            long generation = surface.textureGeneration();
            if (!failing.equals("none")) {
                SimulatedPlatform.injectResult(failing, 1, SimulatedPlatform.E_OUTOFMEMORY);
            }
            assertFalse(surface.resize(width, 480));
            assertEquals(libraryKeepsTexture, rawTexture(surface) != 0, "the library's own texture after the failure");
            assertEquals(0, surface.interopTexture());
            assertEquals(0, surface.sharedTextureHandle());
            assertEquals(320, surface.width());
            assertEquals(240, surface.height());
            // The texture the host had is released all the same.
            assertNotEquals(generation, surface.textureGeneration());
            long failedGeneration = surface.textureGeneration();
            assertFalse(surface.present());

            assertTrue(surface.resize(640, 480));
            assertNotEquals(failedGeneration, surface.textureGeneration());
            assertNotEquals(generation, surface.textureGeneration());
            assertNotEquals(0, surface.sharedTextureHandle());
            assertArrayEquals(new int[] {640, 480, FerrowinSurface.FORMAT_B8G8R8A8_UNORM},
                    SimulatedPlatform.textureSize(surface.interopTexture()));
            assertEquals(640, surface.width());
            assertEquals(480, surface.height());
            assertTrue(surface.present());
        }
    }

    @Test
    void everyNewTextureHasANewGeneration() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(320, 240)) {
            Set<Long> seen = new HashSet<>();
            assertNotEquals(0, surface.textureGeneration());
            assertTrue(seen.add(surface.textureGeneration()));
            assertEquals(surface.textureGeneration(), surface.textureGeneration(), "unchanged without a new texture");
            surface.present();
            surface.setSwapInterval(0);
            assertTrue(seen.contains(surface.textureGeneration()), "present and the interval make no texture");
            // The same size still makes a new texture.
            for (int i = 0; i < 3; ++i) {
                String texture = SimulatedPlatform.label(surface.interopTexture());
                assertTrue(surface.resize(320, 240));
                assertNotEquals(texture, SimulatedPlatform.label(surface.interopTexture()));
                assertTrue(seen.add(surface.textureGeneration()), "generation " + surface.textureGeneration());
            }
        }
    }

    private static long rawTexture(FerrowinSurface surface) {
        try {
            Field handle = FerrowinSurface.class.getDeclaredField("handle");
            handle.setAccessible(true);
            return Ferrowin.nGetInteropTexture(handle.getLong(surface));
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    // The other surface is open, not leaked: the message tells the host to
    // close it, and says nothing of the collector.
    @ParameterizedTest(name = "debug switch {0}")
    @CsvSource({"false", "true"})
    void aSecondSurfaceOnTheWindowIsRefusedWithTheReason(boolean debug) throws SurfaceCreationException {
        System.setProperty(LeakWatch.DEBUG_PROPERTY, Boolean.toString(debug));
        try (FerrowinSurface first = open(320, 240)) {
            SurfaceCreationException thrown = assertThrows(SurfaceCreationException.class, () -> open(320, 240));
            String expected = "CreateSwapChain failed: HRESULT 0x80070005 (window 0x10010 already has an open"
                    + " FerrowinSurface" + (debug ? ", created at " + getClass().getName() + ".open(" : ": close it");
            assertTrue(thrown.getMessage().startsWith(expected), thrown.getMessage());
            assertTrue(thrown.getMessage().endsWith(": close it before creating another on this window)"),
                    thrown.getMessage());
            assertFalse(thrown.getMessage().contains("not closed"), thrown.getMessage());
            // Refused for its format, not for the window: no word of the other surface.
            SurfaceCreationException badFormat = assertThrows(SurfaceCreationException.class,
                    () -> new FerrowinSurface(WINDOW, 320, 240, 1, false));
            assertEquals("CreateSwapChain failed: HRESULT 0x887A0001", badFormat.getMessage());
            assertTrue(first.present());
        } finally {
            System.clearProperty(LeakWatch.DEBUG_PROPERTY);
        }
        try (FerrowinSurface again = open(320, 240)) {
            assertTrue(again.present());
        }
    }

    @Test
    void swapIntervalReachesThePresent() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(320, 240)) {
            assertTrue(surface.present());
            assertEquals("IDXGISwapChain::Present(1, 0x0)", lastCall("IDXGISwapChain::Present"));
            surface.setSwapInterval(0);
            assertTrue(surface.present());
            assertEquals("IDXGISwapChain::Present(0, 0x200)", lastCall("IDXGISwapChain::Present"));
        }
    }

    @Test
    void windowHandleZeroIsRefusedBeforeThePlatform() {
        long logged = SimulatedPlatform.callLogSize();
        IllegalArgumentException thrown = assertThrows(IllegalArgumentException.class,
                () -> new FerrowinSurface(0, 320, 240, FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false));
        assertEquals("the window handle is 0", thrown.getMessage());
        assertEquals(logged, SimulatedPlatform.callLogSize(), "a 0 window reached the platform");
    }

    // Above 4 every present would fail, so the setter refuses; a negative
    // interval keeps its meaning: interval 0, with the tearing flag where allowed.
    @ParameterizedTest(name = "interval {0}")
    @CsvSource({"4, 'IDXGISwapChain::Present(4, 0x0)'", "0, 'IDXGISwapChain::Present(0, 0x200)'",
            "-1, 'IDXGISwapChain::Present(0, 0x200)'", "-2147483648, 'IDXGISwapChain::Present(0, 0x200)'",
            "5, refused", "2147483647, refused"})
    void swapIntervalsAboveFourAreRefused(int interval, String expected) throws SurfaceCreationException {
        try (FerrowinSurface surface = open(320, 240)) {
            if (expected.equals("refused")) {
                IllegalArgumentException thrown = assertThrows(IllegalArgumentException.class,
                        () -> surface.setSwapInterval(interval));
                assertTrue(thrown.getMessage().startsWith("swap interval " + interval + " is above 4"));
                // The interval in force stays the default.
                expected = "IDXGISwapChain::Present(1, 0x0)";
            } else {
                surface.setSwapInterval(interval);
            }
            assertTrue(surface.present());
            assertEquals(expected, lastCall("IDXGISwapChain::Present"));
        }
    }

    @Test
    void closeDestroysOnceAndIsSafeToRepeat() throws SurfaceCreationException {
        FerrowinSurface surface = open(320, 240);
        assertFalse(surface.isClosed());
        surface.close();
        assertTrue(surface.isClosed());
        assertEquals(0, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());

        long logged = SimulatedPlatform.callLogSize();
        surface.close();
        assertEquals(logged, SimulatedPlatform.callLogSize(), "a second close reached the platform");
    }

    static Stream<Arguments> operations() {
        return Stream.of(
                arguments("present", (Consumer<FerrowinSurface>) FerrowinSurface::present),
                arguments("resize", (Consumer<FerrowinSurface>) surface -> surface.resize(640, 480)),
                arguments("setSwapInterval", (Consumer<FerrowinSurface>) surface -> surface.setSwapInterval(0)),
                arguments("device", (Consumer<FerrowinSurface>) FerrowinSurface::device),
                arguments("interopTexture", (Consumer<FerrowinSurface>) FerrowinSurface::interopTexture),
                arguments("sharedTextureHandle", (Consumer<FerrowinSurface>) FerrowinSurface::sharedTextureHandle),
                arguments("width", (Consumer<FerrowinSurface>) FerrowinSurface::width),
                arguments("height", (Consumer<FerrowinSurface>) FerrowinSurface::height),
                arguments("textureGeneration", (Consumer<FerrowinSurface>) FerrowinSurface::textureGeneration));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("operations")
    void refusesToRunAfterClose(String name, Consumer<FerrowinSurface> operation) throws SurfaceCreationException {
        FerrowinSurface surface = open(320, 240);
        surface.close();
        long logged = SimulatedPlatform.callLogSize();
        assertThrows(IllegalStateException.class, () -> operation.accept(surface));
        assertEquals(logged, SimulatedPlatform.callLogSize(), name + " reached the platform after close");
    }
}

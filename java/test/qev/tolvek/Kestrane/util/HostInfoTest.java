package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_INVALID_CALL;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.E_FAIL;

import java.util.Arrays;
import java.util.function.Function;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * What the surface tells the host of its adapter, display and device, read by
 * the jar's part for JDK 22 through the simulated platform's method tables as
 * it reads Windows'. Every call must leave the references as it found them.
 */
@Tag("host-info")
class HostInfoTest extends SimulatedPlatformTest {
    private static final int R10G10B10A2_UNORM = 24;
    private static final int HDR10 = 12;
    private static final int G22 = 0;
    private static final long SECOND_MONITOR = 0x70002L;
    private static final float[] BT2020_D65 = {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.3290f};
    private static final float[] SRGB_D65 = {0.640f, 0.330f, 0.300f, 0.600f, 0.150f, 0.060f, 0.3127f, 0.3290f};

    @BeforeAll
    static void theJarsPartForJdk22IsInUse() {
        assertTrue(FerrowinSurface.isHostInfoAvailable(), "this JVM runs the jar's part for JDK 22");
    }

    private static FerrowinSurface open(int format) throws SurfaceCreationException {
        return new FerrowinSurface(WINDOW, 320, 240, format, false);
    }

    // The answer, with the platform's references as they were before it.
    private static <T> T leavingNoReference(FerrowinSurface surface, Function<FerrowinSurface, T> query) {
        long references = SimulatedPlatform.outstandingReferences();
        long objects = SimulatedPlatform.liveObjects();
        T answer = query.apply(surface);
        assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
        assertEquals(objects, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());
        return answer;
    }

    // LowPart 0x89ABCDEF and HighPart 0x00000123, so that swapped halves or a
    // wrong byte order show.
    @Test
    void adapterLuidIsTheAdaptersInVulkansByteOrder() throws SurfaceCreationException {
        SimulatedPlatform.setAdapter(0x89ABCDEF, 0x123, "Simulated GPU with a long enough name", 0);
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            AdapterLuid adapter = leavingNoReference(surface, FerrowinSurface::adapterLuid);
            assertEquals(0x0000012389ABCDEFL, adapter.value());
            assertEquals(0x89ABCDEF, adapter.lowPart());
            assertEquals(0x123, adapter.highPart());
            byte[] vulkan = {(byte) 0xEF, (byte) 0xCD, (byte) 0xAB, (byte) 0x89, 0x23, 0x01, 0x00, 0x00};
            assertArrayEquals(vulkan, adapter.bytes());
            assertTrue(adapter.matches(vulkan));
            assertTrue(adapter.matches(java.nio.ByteBuffer.wrap(vulkan)));
            byte[] otherAdapter = vulkan.clone();
            otherAdapter[4] = 0x24;
            assertFalse(adapter.matches(otherAdapter));
            assertFalse(adapter.matches(Arrays.copyOf(vulkan, 7)));
            assertEquals("Simulated GPU with a long enough name", adapter.description());
            assertFalse(adapter.isSoftware());
            assertEquals(adapter, surface.adapterLuid());
        }
    }

    // Every interface the wrapper obtains goes back, and nothing touches the
    // immediate context.
    @Test
    void adapterLuidWalksTheMethodTablesAndReleasesEachInterface() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            long from = SimulatedPlatform.callLogSize();
            surface.adapterLuid();
            String[] calls = Arrays.stream(SimulatedPlatform.callsFrom(from))
                    .map(call -> call.replaceAll("#[0-9]+", "")).toArray(String[]::new);
            assertArrayEquals(new String[] {
                "Device ID3D11Device::QueryInterface(IID_IDXGIDevice, out)",
                "Device IDXGIDevice::GetAdapter(out)",
                "Device Release()",
                "Adapter IDXGIAdapter::GetDesc(out)",
                "Adapter IDXGIAdapter::QueryInterface(IID_IDXGIAdapter1, out)",
                "Adapter IDXGIAdapter1::GetDesc1(out)",
                "Adapter Release()",
                "Adapter Release()",
            }, calls, String.join("\n", calls));
        }
    }

    @ParameterizedTest(name = "flags {0}: software {1}")
    @CsvSource({"0, false", "2, true", "1, false", "3, true"}) // DXGI_ADAPTER_FLAG_REMOTE 1, _SOFTWARE 2
    void theSoftwareFlagFollowsTheAdapters(int flags, boolean software) throws SurfaceCreationException {
        SimulatedPlatform.setAdapter(1, 0, "Microsoft Basic Render Driver", flags);
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            assertEquals(software, leavingNoReference(surface, FerrowinSurface::adapterLuid).isSoftware());
        }
    }

    @Test
    void deviceRemovedReasonIsNotRemovedUntilThePlatformRemovesIt() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            DeviceRemovedReason before = leavingNoReference(surface, FerrowinSurface::deviceRemovedReason);
            assertFalse(before.isRemoved());
            assertEquals(0, before.hresult());
            assertEquals(DeviceRemovedReason.NOT_REMOVED, before.name());

            // A present that fails on a live device is no removal.
            SimulatedPlatform.injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_INVALID_CALL);
            assertFalse(surface.present());
            assertEquals(DeviceRemovedReason.NOT_REMOVED, surface.deviceRemovedReason().name());

            SimulatedPlatform.injectResult("IDXGISwapChain::Present", 1, DeviceRemovedReason.DXGI_ERROR_DEVICE_HUNG);
            assertFalse(surface.present());
            DeviceRemovedReason after = surface.deviceRemovedReason();
            assertTrue(after.isRemoved());
            assertEquals("DXGI_ERROR_DEVICE_HUNG", after.name());
            assertEquals(DeviceRemovedReason.DXGI_ERROR_DEVICE_HUNG, after.hresult());
        }
    }

    @ParameterizedTest(name = "removed with 0x{0}")
    @CsvSource({"887A0005, DXGI_ERROR_DEVICE_REMOVED", "887A0006, DXGI_ERROR_DEVICE_HUNG",
            "887A0007, DXGI_ERROR_DEVICE_RESET", "887A0020, DXGI_ERROR_DRIVER_INTERNAL_ERROR",
            "80004005, HRESULT 0x80004005"})
    void deviceRemovedReasonNamesTheRemoval(String hex, String name) throws SurfaceCreationException {
        int reason = Integer.parseUnsignedInt(hex, 16);
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            SimulatedPlatform.removeDevice(surface.device(), reason);
            DeviceRemovedReason removed = leavingNoReference(surface, FerrowinSurface::deviceRemovedReason);
            assertEquals(reason, removed.hresult());
            assertEquals(name, removed.name());
            assertTrue(removed.isRemoved());
        }
    }

    @Test
    void displayFollowsTheOutputAsHdrIsSwitched() throws SurfaceCreationException {
        SimulatedPlatform.clearOutputs();
        SimulatedPlatform.addOutput("\\\\.\\DISPLAY7", SECOND_MONITOR, true, 10, BT2020_D65, 0.01f, 1000f, 600f);
        SimulatedPlatform.setHdrDisplay(true);
        try (FerrowinSurface surface = open(R10G10B10A2_UNORM)) {
            DisplayInfo hdr = leavingNoReference(surface, FerrowinSurface::display);
            assertEquals(DisplayInfo.Status.DESCRIBED, hdr.status());
            assertEquals("\\\\.\\DISPLAY7", hdr.deviceName());
            assertTrue(hdr.isHdr());
            assertEquals(HDR10, hdr.colorSpace());
            assertEquals(10, hdr.bitsPerColor());
            assertArrayEquals(new float[] {0.708f, 0.292f}, hdr.redPrimary());
            assertArrayEquals(new float[] {0.170f, 0.797f}, hdr.greenPrimary());
            assertArrayEquals(new float[] {0.131f, 0.046f}, hdr.bluePrimary());
            assertArrayEquals(new float[] {0.3127f, 0.3290f}, hdr.whitePoint());
            assertEquals(0.01f, hdr.minLuminance());
            assertEquals(1000f, hdr.maxLuminance());
            assertEquals(600f, hdr.maxFullFrameLuminance());

            SimulatedPlatform.setHdrDisplay(false);
            DisplayInfo sdr = surface.display();
            assertFalse(sdr.isHdr());
            assertEquals(DisplayInfo.COLOR_SPACE_RGB_FULL_G22_NONE_P709, sdr.colorSpace());
            assertNotEquals(hdr, sdr);
        }
    }

    // The window's monitor picks the output, not the order of the outputs.
    @ParameterizedTest(name = "window on monitor {0}")
    @ValueSource(longs = {0x70001L, SECOND_MONITOR})
    void displayIsTheOutputOfTheWindowsMonitor(long monitor) throws SurfaceCreationException {
        SimulatedPlatform.clearOutputs();
        SimulatedPlatform.addOutput("\\\\.\\DISPLAY1", 0x70001L, true, 8, SRGB_D65, 0.5f, 270f, 270f);
        SimulatedPlatform.addOutput("\\\\.\\DISPLAY2", SECOND_MONITOR, true, 10, BT2020_D65, 0.05f, 800f, 400f);
        SimulatedPlatform.setWindowMonitor(WINDOW, monitor);
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            DisplayInfo display = leavingNoReference(surface, FerrowinSurface::display);
            boolean second = monitor == SECOND_MONITOR;
            assertEquals(second ? "\\\\.\\DISPLAY2" : "\\\\.\\DISPLAY1", display.deviceName());
            assertEquals(second ? 800f : 270f, display.maxLuminance());
            assertEquals(second ? 10 : 8, display.bitsPerColor());
        }
    }

    // DXGI keeps what a factory enumerated: the library's factory no longer
    // sees a monitor added after it was made, a new one does, and only then
    // is a new one made.
    @Test
    void aDisplayChangeAfterCreationIsSeenThroughANewFactory() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            assertEquals("\\\\.\\DISPLAY1", leavingNoReference(surface, FerrowinSurface::display).deviceName());
            assertEquals(0, SimulatedPlatform.callCount("CreateDXGIFactory1"));

            SimulatedPlatform.addOutput("\\\\.\\DISPLAY2", SECOND_MONITOR, true, 10, BT2020_D65, 0.05f, 800f, 400f);
            SimulatedPlatform.setWindowMonitor(WINDOW, SECOND_MONITOR);
            DisplayInfo moved = surface.display();
            assertEquals("\\\\.\\DISPLAY2", moved.deviceName());
            assertEquals(800f, moved.maxLuminance());
            assertEquals(1, SimulatedPlatform.callCount("CreateDXGIFactory1"));
        }
    }

    // A window shown by another adapter's output, and an adapter without
    // outputs (a software one), are said, not guessed at.
    @ParameterizedTest(name = "outputs of this adapter: {0}")
    @ValueSource(booleans = {true, false})
    void aMonitorOfAnotherAdapterIsSaid(boolean adapterHasOutputs) throws SurfaceCreationException {
        if (adapterHasOutputs) {
            SimulatedPlatform.setWindowMonitor(WINDOW, 0x80001L);
        } else {
            SimulatedPlatform.clearOutputs();
        }
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            DisplayInfo display = leavingNoReference(surface, FerrowinSurface::display);
            assertEquals(DisplayInfo.Status.OTHER_ADAPTER, display.status());
            assertEquals("", display.deviceName());
            assertFalse(display.isDescribed());
            assertThrows(IllegalStateException.class, display::isHdr);
        }
    }

    @Test
    void anOutputWithoutOutput6IsSaid() throws SurfaceCreationException {
        SimulatedPlatform.clearOutputs();
        SimulatedPlatform.addOutput("\\\\.\\DISPLAY3", SECOND_MONITOR, false, 8, SRGB_D65, 0.5f, 270f, 270f);
        SimulatedPlatform.setWindowMonitor(WINDOW, SECOND_MONITOR);
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            DisplayInfo display = leavingNoReference(surface, FerrowinSurface::display);
            assertEquals(DisplayInfo.Status.NO_OUTPUT6, display.status());
            assertEquals("\\\\.\\DISPLAY3", display.deviceName());
            assertThrows(IllegalStateException.class, display::maxLuminance);
            assertEquals(0, SimulatedPlatform.callCount("IDXGIOutput6::GetDesc1"));
        }
    }

    // A platform call that fails is named, and what was obtained before it
    // still goes back; after a display change, on the way through a new
    // factory too.
    @ParameterizedTest(name = "{1} fails, display changed {2}")
    @CsvSource({"adapterLuid, IDXGIDevice::GetAdapter, false", "adapterLuid, IDXGIAdapter::GetDesc, false",
            "adapterLuid, IDXGIAdapter1::GetDesc1, false", "display, IDXGIAdapter::EnumOutputs, false",
            "display, IDXGIOutput::GetDesc, false", "display, IDXGIOutput6::GetDesc1, false",
            "display, CreateDXGIFactory1, true", "display, IDXGIFactory1::EnumAdapters1, true",
            "display, IDXGIAdapter::GetDesc, true", "display, IDXGIAdapter::EnumOutputs, true"})
    void aFailedCallIsNamedAndLeavesNoReference(String method, String call, boolean displayChanged)
            throws SurfaceCreationException {
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            if (displayChanged) {
                SimulatedPlatform.setHdrDisplay(false);
            }
            SimulatedPlatform.injectResult(call, 1, E_FAIL);
            IllegalStateException thrown = assertThrows(IllegalStateException.class,
                    () -> leavingNoReference(surface, method.equals("display") ? FerrowinSurface::display
                            : FerrowinSurface::adapterLuid));
            assertEquals(call + " failed: HRESULT 0x80004005", thrown.getMessage());
        }
    }

    @Test
    void refreshColorSpaceSetsHdr10OnceTheDisplaySupportsIt() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(R10G10B10A2_UNORM)) {
            // On an SDR display the swap chain is only put back in its default.
            assertArrayEquals(new String[] {"IDXGISwapChain3::SetColorSpace1(" + G22 + ")"},
                    SimulatedPlatform.callTexts(0, "IDXGISwapChain3::SetColorSpace1"), "an SDR display");
            assertTrue(surface.resize(640, 360));
            String texture = SimulatedPlatform.label(surface.interopTexture());

            SimulatedPlatform.setHdrDisplay(true);
            long from = SimulatedPlatform.callLogSize();
            assertTrue(surface.refreshColorSpace());
            assertArrayEquals(new String[] {"IDXGISwapChain3::SetColorSpace1(" + G22 + ")",
                "IDXGISwapChain3::SetColorSpace1(" + HDR10 + ")"},
                    SimulatedPlatform.callTexts(from, "IDXGISwapChain3::SetColorSpace1"));
            assertArrayEquals(new String[] {"IDXGISwapChain::ResizeBuffers(0, 640, 360, 0, 0x0)"},
                    SimulatedPlatform.callTexts(from, "IDXGISwapChain::ResizeBuffers"));
            // The texture is new, as after every resize, at the same size.
            assertNotEquals(texture, SimulatedPlatform.label(surface.interopTexture()));
            assertEquals(640, surface.width());
            assertEquals(360, surface.height());
            assertTrue(surface.present());
        }
    }

    // A refresh makes a new texture, which the host learns from the generation.
    @Test
    void refreshColorSpaceRenewsTheTextureGeneration() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(B8G8R8A8_UNORM)) {
            long generation = surface.textureGeneration();
            String texture = SimulatedPlatform.label(surface.interopTexture());
            assertTrue(surface.refreshColorSpace());
            assertNotEquals(generation, surface.textureGeneration());
            assertNotEquals(texture, SimulatedPlatform.label(surface.interopTexture()));

            generation = surface.textureGeneration();
            SimulatedPlatform.injectResult("ID3D11Device::CreateShaderResourceView", 1, E_FAIL);
            assertFalse(surface.refreshColorSpace());
            assertNotEquals(generation, surface.textureGeneration());
            assertEquals(0, surface.interopTexture());
            assertEquals(0, surface.sharedTextureHandle());
            assertEquals(320, surface.width());
            assertEquals(240, surface.height());
        }
    }

    @Test
    void everyHostInfoCallRefusesAClosedSurface() throws SurfaceCreationException {
        FerrowinSurface surface = open(B8G8R8A8_UNORM);
        surface.close();
        for (Function<FerrowinSurface, ?> call : Arrays.<Function<FerrowinSurface, ?>>asList(
                FerrowinSurface::adapterLuid, FerrowinSurface::deviceRemovedReason, FerrowinSurface::display,
                FerrowinSurface::colorSpace, FerrowinSurface::refreshColorSpace)) {
            assertEquals("FerrowinSurface is closed",
                    assertThrows(IllegalStateException.class, () -> call.apply(surface)).getMessage());
        }
    }
}

package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * What display() adds for an HDR host: the SDR white level from the display
 * configuration, the display of a window on another adapter's output, and
 * the one factory it keeps to see display changes.
 */
@Tag("host-info")
class DisplayConfigurationTest extends SimulatedPlatformTest {
    private static final long FIRST_MONITOR = 0x70001L;
    private static final long OTHER_ADAPTERS_MONITOR = 0x90001L;
    private static final int ERROR_INSUFFICIENT_BUFFER = 122;

    @BeforeAll
    static void theJarsPartForJdk22IsInUse() {
        assertTrue(FerrowinSurface.isHostInfoAvailable(), "this JVM runs the jar's part for JDK 22");
    }

    private static FerrowinSurface open() throws SurfaceCreationException {
        return new FerrowinSurface(WINDOW, 320, 240, FerrowinSurface.FORMAT_R10G10B10A2_UNORM, false);
    }

    private static DisplayInfo leavingNoReference(FerrowinSurface surface) {
        long references = SimulatedPlatform.outstandingReferences();
        long objects = SimulatedPlatform.liveObjects();
        DisplayInfo display = surface.display();
        assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
        assertEquals(objects, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());
        return display;
    }

    @Test
    void theSdrWhiteLevelIsTheTargetsInNits() throws SurfaceCreationException {
        SimulatedPlatform.setHdrDisplay(true);
        SimulatedPlatform.setDisplayTargets(FIRST_MONITOR, new int[] {7}, new int[] {3000});
        try (FerrowinSurface surface = open()) {
            DisplayInfo display = leavingNoReference(surface);
            assertTrue(display.isHdr());
            assertTrue(display.hasSdrWhiteLevel());
            assertEquals(240f, display.sdrWhiteLevel());
            assertEquals("from target 7 of the path from \\\\.\\DISPLAY1", display.sdrWhiteLevelNote());
            assertFalse(display.isOnOtherAdapter());
            assertEquals("Simulated Direct3D 11 Adapter", display.adapterDescription());
        }
    }

    // In clone mode a source has a path to each of its targets: the first is
    // reported, and the note names it and gives the others.
    @Test
    void inCloneModeTheNoteSaysWhichTarget() throws SurfaceCreationException {
        SimulatedPlatform.setDisplayTargets(FIRST_MONITOR, new int[] {7, 9}, new int[] {2000, 3000});
        try (FerrowinSurface surface = open()) {
            DisplayInfo display = leavingNoReference(surface);
            assertEquals(160f, display.sdrWhiteLevel());
            assertEquals("from target 7 of the path from \\\\.\\DISPLAY1, the first of 2 targets of that source "
                    + "(clone mode); the others: target 9 240.0 nits", display.sdrWhiteLevelNote());
        }
    }

    @Test
    void whereTheLevelCannotBeReadTheNoteSaysWhy() throws SurfaceCreationException {
        SimulatedPlatform.setSdrWhiteLevelKnown(false);
        try (FerrowinSurface surface = open()) {
            DisplayInfo display = leavingNoReference(surface);
            assertFalse(display.hasSdrWhiteLevel());
            assertTrue(display.sdrWhiteLevelNote().startsWith("DisplayConfigGetDeviceInfo"
                    + "(DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL) for target "), display.sdrWhiteLevelNote());
            assertTrue(display.sdrWhiteLevelNote().endsWith(
                    "failed: error 87 (Windows before 10 version 1709 does not know it)"), display.sdrWhiteLevelNote());
            assertEquals("the SDR white level is not known: " + display.sdrWhiteLevelNote(),
                    assertThrows(IllegalStateException.class, display::sdrWhiteLevel).getMessage());
            assertTrue(display.isDescribed(), "the rest of the display is still known");
        }
    }

    // The paths may change between the size query and the query itself.
    @Test
    void aConfigurationThatGrowsIsQueriedAgain() throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            SimulatedPlatform.injectResult("QueryDisplayConfig", 1, ERROR_INSUFFICIENT_BUFFER);
            long sizes = SimulatedPlatform.callCount("GetDisplayConfigBufferSizes");
            assertEquals(80f, leavingNoReference(surface).sdrWhiteLevel());
            assertEquals(sizes + 2, SimulatedPlatform.callCount("GetDisplayConfigBufferSizes"));

            for (int nth = 1; nth <= 8; ++nth) {
                SimulatedPlatform.injectResult("QueryDisplayConfig", nth, ERROR_INSUFFICIENT_BUFFER);
            }
            DisplayInfo display = leavingNoReference(surface);
            assertFalse(display.hasSdrWhiteLevel());
            assertEquals("QueryDisplayConfig gave ERROR_INSUFFICIENT_BUFFER 8 times: the display configuration kept "
                    + "changing", display.sdrWhiteLevelNote());
        }
    }

    // A laptop's panel on the integrated GPU, the device on the other one:
    // the display is described, and said to be on another adapter.
    @Test
    void aWindowOnAnotherAdaptersOutputIsDescribedAndSaid() throws SurfaceCreationException {
        SimulatedPlatform.addAdapterWithOutput(0x2222, 0, "Simulated Integrated GPU", "\\\\.\\DISPLAY2",
                OTHER_ADAPTERS_MONITOR, 400f);
        SimulatedPlatform.setMonitorHdr(OTHER_ADAPTERS_MONITOR, true);
        SimulatedPlatform.setDisplayTargets(OTHER_ADAPTERS_MONITOR, new int[] {0x2001}, new int[] {2500});
        SimulatedPlatform.setWindowMonitor(WINDOW, OTHER_ADAPTERS_MONITOR);
        try (FerrowinSurface surface = open()) {
            DisplayInfo display = surface.display();
            assertEquals(DisplayInfo.Status.DESCRIBED, display.status());
            assertEquals("\\\\.\\DISPLAY2", display.deviceName());
            assertTrue(display.isOnOtherAdapter());
            assertEquals("Simulated Integrated GPU", display.adapterDescription());
            assertEquals(400f, display.maxLuminance());
            assertTrue(display.isHdr());
            assertEquals(200f, display.sdrWhiteLevel());
            assertTrue(display.toString().endsWith(", on another adapter (Simulated Integrated GPU)"),
                    display.toString());
            // The swap chain follows that display too.
            assertEquals(ColorSpace.HDR10, surface.colorSpace());
        }
    }

    // The device's factory never becomes current again after a display
    // change: one factory of the surface's own serves while it is current,
    // the next change makes another in its place, and close releases it.
    @Test
    void oneFactoryIsKeptWhileItIsCurrent() throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            surface.display();
            assertEquals(0, SimulatedPlatform.callCount("CreateDXGIFactory1"), "the device's factory is current");
            SimulatedPlatform.setHdrDisplay(true);
            long objects = SimulatedPlatform.liveObjects();
            assertTrue(surface.display().isHdr());
            assertEquals(1, SimulatedPlatform.callCount("CreateDXGIFactory1"));
            assertEquals(objects + 1, SimulatedPlatform.liveObjects(), "the new factory is kept");
            for (int i = 0; i < 3; ++i) {
                assertTrue(leavingNoReference(surface).isHdr());
            }
            assertEquals(1, SimulatedPlatform.callCount("CreateDXGIFactory1"), "while it is current");

            SimulatedPlatform.setHdrDisplay(false);
            assertFalse(surface.display().isHdr());
            assertEquals(2, SimulatedPlatform.callCount("CreateDXGIFactory1"));
            assertEquals(objects + 1, SimulatedPlatform.liveObjects(), "the older one went");
        }
        // leaveNothingBehind: no factory outlives the surface.
    }

    // A call that fails on the way through a new factory keeps none of it.
    @Test
    void aFailureThroughANewFactoryKeepsNone() throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            SimulatedPlatform.setHdrDisplay(true);
            SimulatedPlatform.injectResult("IDXGIFactory1::EnumAdapters1", 1, SimulatedPlatform.E_FAIL);
            long objects = SimulatedPlatform.liveObjects();
            assertThrows(IllegalStateException.class, surface::display);
            assertEquals(objects, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());
            assertTrue(surface.display().isHdr());
        }
    }
}

package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.E_FAIL;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * The colour space a surface is in, as the host reads it from the texture,
 * against the swap chain's own while the display goes into HDR and out of it
 * again. DXGI reports the colour space in effect as supported, so a swap
 * chain once set to HDR10 would stay there unless put back in its default.
 */
@Tag("host-info")
class ColorSpaceTest extends SimulatedPlatformTest {
    private static final byte[] PRESENTED_COLOR_SPACE = {(byte) 0xaa, (byte) 0x90, (byte) 0xcf, 0x11, (byte) 0xe2,
        (byte) 0xd7, 0x06, 0x4a, (byte) 0x9f, 0x6b, (byte) 0xec, (byte) 0xb7, 0x6a, 0x09, (byte) 0xda, (byte) 0xc4};

    @BeforeAll
    static void theJarsPartForJdk22IsInUse() {
        assertTrue(FerrowinSurface.isHostInfoAvailable(), "this JVM runs the jar's part for JDK 22");
    }

    private static ColorSpace allowed(int format, boolean hdr) {
        if (format == FerrowinSurface.FORMAT_R16G16B16A16_FLOAT) {
            return ColorSpace.LINEAR_SCRGB;
        }
        return format == FerrowinSurface.FORMAT_R10G10B10A2_UNORM && hdr ? ColorSpace.HDR10
                : ColorSpace.GAMMA_22_BT709;
    }

    // What the host reads, the swap chain's own colour space, and no reference gained.
    private static void expectColorSpace(FerrowinSurface surface, long window, ColorSpace expected, String step) {
        long references = SimulatedPlatform.outstandingReferences();
        assertEquals(expected, surface.colorSpace(), step);
        assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
        assertEquals(expected.dxgiColorSpace(), SimulatedPlatform.windowColorSpace(window), step + ": the swap chain");
    }

    @ParameterizedTest(name = "format {0}")
    @ValueSource(ints = {10, 24, 28, 87})
    void followsTheDisplayIntoHdrAndBackAtEveryCreationResizeAndRefresh(int format)
            throws SurfaceCreationException {
        SimulatedPlatform.setHdrDisplay(true);
        try (FerrowinSurface surface = new FerrowinSurface(WINDOW, 320, 240, format, false)) {
            expectColorSpace(surface, WINDOW, allowed(format, true), "created on HDR");
            boolean[] displays = {false, true, false};
            for (boolean hdr : displays) {
                SimulatedPlatform.setHdrDisplay(hdr);
                assertTrue(surface.refreshColorSpace());
                expectColorSpace(surface, WINDOW, allowed(format, hdr), "refreshed, HDR " + hdr);
                assertTrue(surface.resize(200, 150));
                expectColorSpace(surface, WINDOW, allowed(format, hdr), "resized, HDR " + hdr);
                assertTrue(surface.present());
            }
        }
    }

    // A second surface made while the display is in HDR leaves HDR10 too.
    @Test
    void everySurfaceLeavesHdr10WithTheDisplay() throws SurfaceCreationException {
        SimulatedPlatform.setHdrDisplay(true);
        try (FerrowinSurface first = new FerrowinSurface(WINDOW, 320, 240, 24, false);
                FerrowinSurface second = new FerrowinSurface(OTHER_WINDOW, 320, 240, 24, false)) {
            expectColorSpace(second, OTHER_WINDOW, ColorSpace.HDR10, "made on HDR");
            SimulatedPlatform.setHdrDisplay(false);
            for (FerrowinSurface surface : new FerrowinSurface[] {first, second}) {
                assertTrue(surface.refreshColorSpace());
            }
            expectColorSpace(first, WINDOW, ColorSpace.GAMMA_22_BT709, "first, SDR");
            expectColorSpace(second, OTHER_WINDOW, ColorSpace.GAMMA_22_BT709, "second, SDR");
        }
    }

    // Each window follows its own monitor's display.
    @Test
    void followsTheMonitorOfItsWindow() throws SurfaceCreationException {
        long second = 0x70002L;
        SimulatedPlatform.addOutput("\\\\.\\DISPLAY2", second, true, 10,
                new float[] {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.3290f}, 0.01f, 1000f, 600f);
        SimulatedPlatform.setMonitorHdr(second, true);
        SimulatedPlatform.setWindowMonitor(OTHER_WINDOW, second);
        try (FerrowinSurface sdr = new FerrowinSurface(WINDOW, 320, 240, 24, false);
                FerrowinSurface hdr = new FerrowinSurface(OTHER_WINDOW, 320, 240, 24, false)) {
            expectColorSpace(sdr, WINDOW, ColorSpace.GAMMA_22_BT709, "on the SDR monitor");
            expectColorSpace(hdr, OTHER_WINDOW, ColorSpace.HDR10, "on the HDR monitor");
            assertTrue(hdr.display().isHdr());
            SimulatedPlatform.setWindowMonitor(OTHER_WINDOW, 0x70001L);
            assertTrue(hdr.refreshColorSpace());
            expectColorSpace(hdr, OTHER_WINDOW, ColorSpace.GAMMA_22_BT709, "moved to the SDR monitor");
        }
    }

    // No record, one of another size or value, a call that fails and the
    // texture of a failed resize are all "unknown", never a guess.
    @Test
    void isUnknownWhereTheTextureSaysNothingSure() throws SurfaceCreationException {
        try (FerrowinSurface surface = new FerrowinSurface(WINDOW, 320, 240, 87, false)) {
            long texture = surface.interopTexture();
            byte[][] records = {null, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}, {7, 0, 0, 0}};
            for (byte[] record : records) {
                assertEquals(0, SimulatedPlatform.setPrivateData(texture, PRESENTED_COLOR_SPACE, record));
                assertEquals(ColorSpace.UNKNOWN, surface.colorSpace(),
                        record == null ? "no record" : record.length + " bytes");
            }
            assertEquals(0, SimulatedPlatform.setPrivateData(texture, PRESENTED_COLOR_SPACE, new byte[] {12, 0, 0, 0}));
            assertEquals(ColorSpace.HDR10, surface.colorSpace(), "read as it lies");
            SimulatedPlatform.injectResult("ID3D11DeviceChild::GetPrivateData", 1, E_FAIL);
            assertEquals(ColorSpace.UNKNOWN, surface.colorSpace(), "a failed call");

            SimulatedPlatform.injectResult("ID3D11Device::CreateShaderResourceView", 1, E_FAIL);
            assertFalse(surface.resize(200, 150));
            long calls = SimulatedPlatform.callCount("ID3D11DeviceChild::GetPrivateData");
            assertEquals(ColorSpace.UNKNOWN, surface.colorSpace(), "after a failed resize");
            assertEquals(calls, SimulatedPlatform.callCount("ID3D11DeviceChild::GetPrivateData"));
            assertTrue(surface.resize(200, 150));
            assertEquals(ColorSpace.GAMMA_22_BT709, surface.colorSpace(), "after the resize that mends it");
        }
    }
}

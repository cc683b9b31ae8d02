package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.E_FAIL;

import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.MethodSource;
import qev.tolvek.Kestrane.util.testing.SecondDevice;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * The surface's shared fences, and the recipes a host on a second device
 * takes with them or without them, against a simulated platform that records
 * as a hazard every access to the shared texture that nothing orders on the
 * GPU. A recipe is right when it runs with no hazard; each step it has is
 * shown to matter by the same recipe without it.
 */
@Tag("host-info")
class SharedFenceTest extends SimulatedPlatformTest {
    private static final int GENERIC_ALL = 0x10000000;
    private static final int DXGI_ERROR_UNSUPPORTED = 0x887A0004;
    private static final int E_NOTIMPL = 0x80004001;

    @BeforeAll
    static void theJarsPartForJdk22IsInUse() {
        assertTrue(FerrowinSurface.isHostInfoAvailable(), "this JVM runs the jar's part for JDK 22");
    }

    private static FerrowinSurface open() throws SurfaceCreationException {
        return new FerrowinSurface(WINDOW, 320, 240, B8G8R8A8_UNORM, false);
    }

    private static void assertNoHazard() {
        String[] hazards = SimulatedPlatform.hazards();
        assertArrayEquals(new String[0], hazards, String.join("\n", hazards));
    }

    // The host's side of the fence recipe on its own device.
    private static final class FenceHost implements AutoCloseable {
        final SecondDevice device = SecondDevice.create();
        final long hostFence;
        final long libraryFence;
        long renderTarget;
        long hostValue;
        long libraryValue;

        FenceHost(FerrowinSurface surface) {
            SharedFence fences = surface.sharedFence();
            hostFence = device.openFence(fences.hostFenceHandle());
            libraryFence = device.openFence(fences.libraryFenceHandle());
            openTexture(surface);
        }

        // After every resize, as for any host on a second device.
        void openTexture(FerrowinSurface surface) {
            renderTarget = device.renderTarget(device.openTexture(surface.sharedTextureHandle()));
        }

        void frame(FerrowinSurface surface, boolean waitForLibrary, boolean signal, boolean flush) {
            if (waitForLibrary && libraryValue != 0) {
                assertEquals(0, device.gpuWait(libraryFence, libraryValue));
            }
            device.write(renderTarget);
            ++hostValue;
            if (signal) {
                assertEquals(0, device.signal(hostFence, hostValue));
            }
            if (flush) {
                device.flush();
            }
            long value = surface.presentAfter(hostValue);
            assertTrue(value > libraryValue, "the library's values grow");
            libraryValue = value;
        }

        @Override
        public void close() {
            device.close();
        }
    }

    @Test
    void theFencesAreMadeOnceKeptAcrossResizesAndClosedWithTheSurface() throws SurfaceCreationException {
        long from = SimulatedPlatform.callLogSize();
        SharedFence fences;
        try (FerrowinSurface surface = open()) {
            fences = surface.sharedFence();
            assertTrue(fences.isOffered(), fences.toString());
            assertEquals(SharedFence.Status.OFFERED, fences.status());
            assertNotEquals(0, fences.hostFenceHandle());
            assertNotEquals(0, fences.libraryFenceHandle());
            assertNotEquals(fences.hostFenceHandle(), fences.libraryFenceHandle());
            assertEquals(2, SimulatedPlatform.openHandles());
            assertArrayEquals(new String[] {
                "ID3D11Device5::CreateFence(0, 0x2, IID_ID3D11Fence, out)",
                "ID3D11Device5::CreateFence(0, 0x2, IID_ID3D11Fence, out)",
            }, SimulatedPlatform.callTexts(from, "ID3D11Device5::CreateFence"));
            String[] shares = SimulatedPlatform.callTexts(from, "ID3D11Fence::CreateSharedHandle");
            assertEquals(2, shares.length);
            for (String share : shares) {
                assertEquals(String.format("ID3D11Fence::CreateSharedHandle(null, 0x%X, null, out)", GENERIC_ALL),
                        share);
            }

            try (FenceHost host = new FenceHost(surface)) {
                host.frame(surface, true, true, true);
                assertTrue(surface.resize(640, 480));
                assertSame(fences, surface.sharedFence());
                host.openTexture(surface);
                host.frame(surface, true, true, true);
                assertTrue(surface.refreshColorSpace());
                host.openTexture(surface);
                host.frame(surface, true, true, true);
                assertTrue(surface.presented());
            }
            assertSame(fences, surface.sharedFence());
            assertEquals(2, SimulatedPlatform.callTexts(from, "ID3D11Device5::CreateFence").length);
            assertEquals(2, SimulatedPlatform.openHandles());
        }
        assertEquals(0, SimulatedPlatform.openHandles());
        assertArrayEquals(new String[] {
            "CloseHandle(" + hex(fences.hostFenceHandle()) + ")",
            "CloseHandle(" + hex(fences.libraryFenceHandle()) + ")",
        }, SimulatedPlatform.callTexts(from, "CloseHandle"));
        assertNoHazard();
    }

    private static String hex(long handle) {
        return "0x" + Long.toHexString(handle).toUpperCase(java.util.Locale.ROOT);
    }

    @Test
    void presentAfterOrdersBothDirectionsOverManyFrames() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(); FenceHost host = new FenceHost(surface)) {
            for (int frame = 0; frame < 300; ++frame) {
                host.frame(surface, true, true, true);
                assertTrue(surface.presented(), "frame " + frame);
            }
            assertEquals(301, host.libraryValue, "one value a frame, after the 1 the fences were tried with");
            assertNoHazard();
        }
    }

    // The library's signal reaches the GPU within the call: the host's wait
    // for it ends without anything further on the lent context.
    @Test
    void presentAfterWaitsPresentsThenSignalsAndFlushes() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(); FenceHost host = new FenceHost(surface)) {
            long from = SimulatedPlatform.callLogSize();
            host.frame(surface, true, true, true);
            String[] calls = Arrays.stream(SimulatedPlatform.callsFrom(from))
                    .filter(call -> call.matches("(DeviceContext|SwapChain)#[0-9]+ .*(Wait|Signal|Present|Flush)\\(.*"))
                    .map(call -> call.replaceAll("#[0-9]+", "")).toArray(String[]::new);
            assertArrayEquals(new String[] {
                "DeviceContext ID3D11DeviceContext4::Wait(Fence, 1)",
                "SwapChain IDXGISwapChain::Present(1, 0x0)",
                "DeviceContext ID3D11DeviceContext4::Signal(Fence, 2)",
                "DeviceContext ID3D11DeviceContext::Flush()",
            }, Arrays.copyOfRange(calls, calls.length - 4, calls.length), String.join("\n", calls));
            assertEquals(host.libraryValue, SimulatedPlatform.fenceValue(host.libraryFence));
            assertEquals(host.libraryValue, SecondDevice.completedValue(host.libraryFence));
            assertEquals(0, SimulatedPlatform.unflushedCommands(surface.device()));
            assertNoHazard();
        }
    }

    @Test
    void aHostValueThatDoesNotGrowIsRefusedBeforeAnythingIsQueued() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(); FenceHost host = new FenceHost(surface)) {
            long calls = SimulatedPlatform.callLogSize();
            IllegalArgumentException first = assertThrows(IllegalArgumentException.class,
                    () -> surface.presentAfter(0));
            assertTrue(first.getMessage().contains("greater than the previous one, 0"), first.getMessage());
            assertEquals(calls, SimulatedPlatform.callLogSize(), "nothing reached the platform");

            host.frame(surface, true, true, true);
            host.frame(surface, true, true, true);
            long library = host.libraryValue;
            for (long value : new long[] {host.hostValue, host.hostValue - 1, 0}) {
                calls = SimulatedPlatform.callLogSize();
                assertThrows(IllegalArgumentException.class, () -> surface.presentAfter(value), "value " + value);
                assertEquals(calls, SimulatedPlatform.callLogSize(), "nothing reached the platform");
                assertTrue(surface.presented(), "the frame before is still the latest present");
            }
            host.frame(surface, true, true, true);
            assertEquals(library + 1, host.libraryValue, "a refused call takes no value");
            // Values are unsigned: one above 2^63 still grows.
            long unsigned = surface.presentAfter(Long.MIN_VALUE);
            assertEquals(library + 2, unsigned);
            assertThrows(IllegalArgumentException.class, () -> surface.presentAfter(Long.MAX_VALUE));
            assertEquals(Long.MIN_VALUE, lastWaitValue(), "the wait was for 2^63");
        }
    }

    // A value the library's fence never reaches would hold the host's queue
    // for good: a signal that fails on a working device is thrown, not
    // returned. (On a removed device every value is reached: see below.)
    @Test
    void aSignalThatFailsOnAWorkingDeviceGivesNoValueToWaitFor() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(); FenceHost host = new FenceHost(surface)) {
            host.frame(surface, true, true, true);
            long reached = host.libraryValue;
            // The host's signal comes first, then the library's.
            SimulatedPlatform.injectResult("ID3D11DeviceContext4::Signal", 2, E_FAIL);
            IllegalStateException thrown = assertThrows(IllegalStateException.class,
                    () -> host.frame(surface, true, true, true));
            assertTrue(thrown.getMessage().startsWith("FerrowinSurface.presentAfter(2): ID3D11DeviceContext4::Signal"
                    + "(libraryFence, " + (reached + 1) + ") failed: HRESULT 0x80004005"), thrown.getMessage());
            assertTrue(surface.presented(), "the frame itself was presented");
            assertEquals(0, SimulatedPlatform.unflushedCommands(surface.device()), "the wait and draw were flushed");
            assertEquals(reached, SimulatedPlatform.fenceValue(host.libraryFence), "the fence stays where it was");
        }
    }

    private static long lastWaitValue() {
        String wait = lastCall("ID3D11DeviceContext4::Wait");
        return Long.parseUnsignedLong(wait.substring(wait.lastIndexOf(' ') + 1, wait.length() - 1));
    }

    /** The steps of a host on a second device, and the one a variant leaves out. */
    enum Recipe {
        FENCES(""),
        FENCES_WITHOUT_THE_HOSTS_SIGNAL("waits for a fence to reach"),
        FENCES_WITHOUT_THE_HOSTS_FLUSH("waits for a fence to reach"),
        FENCES_WITHOUT_THE_HOSTS_WAIT("a read of another device, is not ordered before it"),
        // A plain present() between two frames signals nothing after its draw.
        FENCES_WITH_A_PRESENT_BETWEEN("a read of another device, is not ordered before it"),
        CPU_WAITS(""),
        CPU_WAITS_WITHOUT_THE_HOSTS_WAIT("the latest write of another device, is not ordered"),
        CPU_WAITS_WITHOUT_THE_HOSTS_FLUSH("is not ordered before it"),
        CPU_WAITS_WITHOUT_THE_LENT_DEVICES_WAIT("a read of another device, is not ordered before it");

        final String hazard;

        Recipe(String hazard) {
            this.hazard = hazard;
        }
    }

    @ParameterizedTest(name = "{0}")
    @EnumSource(Recipe.class)
    void eachRecipeRunsWithoutHazardAndShowsOneWithAStepLeftOut(Recipe recipe) throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            if (recipe.name().startsWith("FENCES")) {
                try (FenceHost host = new FenceHost(surface)) {
                    for (int frame = 0; frame < 5; ++frame) {
                        host.frame(surface, recipe != Recipe.FENCES_WITHOUT_THE_HOSTS_WAIT,
                                recipe != Recipe.FENCES_WITHOUT_THE_HOSTS_SIGNAL,
                                recipe != Recipe.FENCES_WITHOUT_THE_HOSTS_FLUSH);
                        if (recipe == Recipe.FENCES_WITH_A_PRESENT_BETWEEN) {
                            assertTrue(surface.present());
                        }
                    }
                }
            } else {
                cpuWaits(surface, recipe);
            }
            String[] hazards = SimulatedPlatform.hazards();
            if (recipe.hazard.isEmpty()) {
                assertArrayEquals(new String[0], hazards, String.join("\n", hazards));
            } else {
                assertTrue(Stream.of(hazards).anyMatch(hazard -> hazard.contains(recipe.hazard)),
                        recipe + " shows no hazard \"" + recipe.hazard + "\":\n" + String.join("\n", hazards));
            }
        }
    }

    /*
     * Where no fence is offered: an event query on the host's device that the
     * CPU waits for before present(), and one on the lent device after it
     * before the host's next write (End, Flush, then GetData with flags 0).
     */
    private static void cpuWaits(FerrowinSurface surface, Recipe recipe) {
        try (SecondDevice host = SecondDevice.create(); SecondDevice lent = SecondDevice.lent(surface.device())) {
            long renderTarget = host.renderTarget(host.openTexture(surface.sharedTextureHandle()));
            long hostQuery = host.eventQuery();
            long lentQuery = lent.eventQuery();
            for (int frame = 0; frame < 5; ++frame) {
                host.write(renderTarget);
                host.end(hostQuery);
                if (recipe == Recipe.CPU_WAITS_WITHOUT_THE_HOSTS_FLUSH) {
                    // Polled without a flush, the End never reaches the GPU.
                    assertEquals(SecondDevice.S_FALSE, host.getData(hostQuery, SecondDevice.DONOTFLUSH));
                } else {
                    host.flush();
                    if (recipe != Recipe.CPU_WAITS_WITHOUT_THE_HOSTS_WAIT) {
                        host.waitFor(hostQuery);
                    }
                }
                assertTrue(surface.present());
                lent.end(lentQuery);
                lent.flush();
                if (recipe != Recipe.CPU_WAITS_WITHOUT_THE_LENT_DEVICES_WAIT) {
                    lent.waitFor(lentQuery);
                }
            }
            host.flush();
        }
    }

    static Stream<Arguments> refusals() {
        return Stream.of(
                Arguments.of(SimulatedPlatform.FENCES_NO_DEVICE5, null, SharedFence.Status.NO_INTERFACE, 0,
                        "the device has no ID3D11Device5"),
                Arguments.of(SimulatedPlatform.FENCES_NONE, null, SharedFence.Status.CREATE_FENCE_FAILED,
                        DXGI_ERROR_UNSUPPORTED,
                        "ID3D11Device5::CreateFence(0, D3D11_FENCE_FLAG_SHARED) failed: HRESULT 0x887A0004"),
                Arguments.of(SimulatedPlatform.FENCES_SUPPORTED, "ID3D11Device5::CreateFence",
                        SharedFence.Status.CREATE_FENCE_FAILED, E_FAIL, "CreateFence"),
                Arguments.of(SimulatedPlatform.FENCES_SUPPORTED, "ID3D11Fence::CreateSharedHandle",
                        SharedFence.Status.CREATE_SHARED_HANDLE_FAILED, E_FAIL,
                        "ID3D11Fence::CreateSharedHandle(null, GENERIC_ALL, null) failed: HRESULT 0x80004005"),
                Arguments.of(SimulatedPlatform.FENCES_NO_WAIT, null, SharedFence.Status.WAIT_FAILED, E_NOTIMPL,
                        "ID3D11DeviceContext4::Wait(hostFence, 0) failed: HRESULT 0x80004001"),
                Arguments.of(SimulatedPlatform.FENCES_SUPPORTED, "ID3D11DeviceContext4::Signal",
                        SharedFence.Status.SIGNAL_FAILED, E_FAIL,
                        "ID3D11DeviceContext4::Signal(libraryFence, 1) failed: HRESULT 0x80004005"));
    }

    // The second of two is refused where a step is injected, so that a fence
    // made before the refusal must go back too.
    @ParameterizedTest(name = "{2} ({1})")
    @MethodSource("refusals")
    void whereAStepFailsNoFenceIsOfferedAndTheHostLearnsWhy(int system, String injected, SharedFence.Status status,
            int hresult, String reason) throws SurfaceCreationException {
        SimulatedPlatform.setFenceSystem(system);
        if (injected != null) {
            SimulatedPlatform.injectResult(injected, injected.endsWith("Signal") ? 1 : 2, hresult);
        }
        try (FerrowinSurface surface = open()) {
            long references = SimulatedPlatform.outstandingReferences();
            SharedFence fences = surface.sharedFence();
            long tried = SimulatedPlatform.callCount("ID3D11Device5::CreateFence");
            assertEquals(status, fences.status());
            assertFalse(fences.isOffered());
            assertEquals(hresult, fences.hresult());
            assertTrue(fences.reason().contains(reason), fences.reason());
            assertThrows(IllegalStateException.class, fences::hostFenceHandle);
            assertEquals(0, SimulatedPlatform.openHandles(), "no handle kept");
            assertEquals(references, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());

            IllegalStateException refused = assertThrows(IllegalStateException.class, () -> surface.presentAfter(1));
            assertTrue(refused.getMessage().endsWith(fences.reason()), refused.getMessage());
            assertSame(fences, surface.sharedFence(), "the verdict is kept");
            assertEquals(tried, SimulatedPlatform.callCount("ID3D11Device5::CreateFence"), "and not tried again");
            assertTrue(surface.present(), "the surface presents as before");
        }
    }

    // Removal signals every fence to UINT64_MAX: the host's wait for the
    // library passes, though nothing was drawn.
    @Test
    void onARemovedDeviceTheFrameIsNotPresentedAndEveryWaitPasses() throws SurfaceCreationException {
        try (FerrowinSurface surface = open(); FenceHost host = new FenceHost(surface)) {
            host.frame(surface, true, true, true);
            assertTrue(surface.presented());
            SimulatedPlatform.removeDevice(surface.device(), SimulatedPlatform.DXGI_ERROR_DEVICE_REMOVED);
            host.frame(surface, true, true, true);
            assertFalse(surface.presented());
            assertTrue(surface.deviceRemovedReason().isRemoved());
            assertEquals(-1L, SecondDevice.completedValue(host.libraryFence), "UINT64_MAX");
        }
        assertEquals(0, SimulatedPlatform.openHandles());
    }

    // No host can signal a fence it never opened: the wait would hold the
    // lent queue for good.
    @Test
    void presentAfterBeforeSharedFenceIsRefusedBeforeAnythingIsQueued() throws SurfaceCreationException {
        try (FerrowinSurface surface = open()) {
            long calls = SimulatedPlatform.callLogSize();
            IllegalStateException refused = assertThrows(IllegalStateException.class, () -> surface.presentAfter(1));
            assertTrue(refused.getMessage().contains("call sharedFence() first"), refused.getMessage());
            assertEquals(calls, SimulatedPlatform.callLogSize(), "nothing reached the platform");
            assertTrue(surface.sharedFence().isOffered(), "the fences are still made on request");
        }
        assertEquals(0, SimulatedPlatform.openHandles());
    }

    @Test
    void aClosedSurfaceRefusesBoth() throws SurfaceCreationException {
        FerrowinSurface surface = open();
        surface.close();
        assertThrows(IllegalStateException.class, surface::sharedFence);
        assertThrows(IllegalStateException.class, () -> surface.presentAfter(1));
    }
}

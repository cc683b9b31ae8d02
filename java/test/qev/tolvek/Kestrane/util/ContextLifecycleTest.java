package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_INVALID_CALL;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.E_OUTOFMEMORY;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/** The raw natives driven from the JVM, as a host without the wrapper drives them. */
class ContextLifecycleTest extends SimulatedPlatformTest {
    @Test
    void createPresentResizeAndDestroy() {
        long handle = create(WINDOW, 320, 240);
        assertNotEquals(0, handle, Ferrowin.nGetLastError());

        long device = Ferrowin.nGetDevice(handle);
        long references = SimulatedPlatform.refCount(device);
        assertEquals(device, Ferrowin.nGetDevice(handle));
        assertEquals(references, SimulatedPlatform.refCount(device), "the getter added a reference");

        long texture = Ferrowin.nGetInteropTexture(handle);
        long sharedHandle = Ferrowin.nGetSharedTextureHandle(handle);
        assertArrayEquals(new int[] {320, 240, B8G8R8A8_UNORM}, SimulatedPlatform.textureSize(texture));
        assertNotEquals(0, sharedHandle);

        assertTrue(Ferrowin.nPresent(handle));
        Ferrowin.nSetSwapInterval(handle, 2);
        assertTrue(Ferrowin.nPresent(handle));
        assertEquals("IDXGISwapChain::Present(2, 0x0)", lastCall("IDXGISwapChain::Present"));

        String textureLabel = SimulatedPlatform.label(texture);
        assertTrue(Ferrowin.nResize(handle, 1024, 768));
        // Compared by label: the new texture may well sit at the old address.
        long resizedTexture = Ferrowin.nGetInteropTexture(handle);
        assertNotEquals(textureLabel, SimulatedPlatform.label(resizedTexture));
        assertArrayEquals(new int[] {1024, 768, B8G8R8A8_UNORM}, SimulatedPlatform.textureSize(resizedTexture));
        assertNotEquals(sharedHandle, Ferrowin.nGetSharedTextureHandle(handle));
        assertNotEquals(0, Ferrowin.nGetSharedTextureHandle(handle));
        assertEquals(device, Ferrowin.nGetDevice(handle));
        assertTrue(Ferrowin.nPresent(handle));
        assertEquals(3, SimulatedPlatform.callCount("IDXGISwapChain::Present"));

        Ferrowin.nDestroy(handle);
        assertEquals(0, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());
    }

    @Test
    void presentationComesBackAfterAFailedResize() {
        long handle = create(WINDOW, 320, 240);
        assertNotEquals(0, handle, Ferrowin.nGetLastError());

        SimulatedPlatform.injectResult("IDXGISwapChain::ResizeBuffers", 1, DXGI_ERROR_INVALID_CALL);
        assertFalse(Ferrowin.nResize(handle, 640, 480));
        assertEquals(0, Ferrowin.nGetInteropTexture(handle));
        assertEquals(0, Ferrowin.nGetSharedTextureHandle(handle));
        assertFalse(Ferrowin.nPresent(handle));

        assertTrue(Ferrowin.nResize(handle, 640, 480));
        assertArrayEquals(new int[] {640, 480, B8G8R8A8_UNORM},
                SimulatedPlatform.textureSize(Ferrowin.nGetInteropTexture(handle)));
        assertTrue(Ferrowin.nPresent(handle));
        Ferrowin.nDestroy(handle);
    }

    // Each call leaves a different part of the surface behind; destroying the
    // context must release exactly that part, as the ledger checks afterwards.
    @ParameterizedTest(name = "{0} failing")
    @ValueSource(strings = {"IDXGISwapChain::ResizeBuffers", "IDXGISwapChain::GetBuffer",
            "ID3D11Device::CreateTexture2D", "ID3D11Device::CreateShaderResourceView",
            "ID3D11Device::CreateRenderTargetView"})
    void destroyAfterAFailedResizeReleasesWhatIsLeft(String call) {
        long handle = create(WINDOW, 320, 240);
        assertNotEquals(0, handle, Ferrowin.nGetLastError());
        SimulatedPlatform.injectResult(call, 1, E_OUTOFMEMORY);
        assertFalse(Ferrowin.nResize(handle, 640, 480));
        assertFalse(Ferrowin.nPresent(handle));
        Ferrowin.nDestroy(handle);
    }

    @Test
    void contextsOnTwoWindowsAreIndependent() {
        long first = create(WINDOW, 320, 240);
        long second = create(OTHER_WINDOW, 640, 480);
        assertNotEquals(0, first, Ferrowin.nGetLastError());
        assertNotEquals(0, second, Ferrowin.nGetLastError());
        assertNotEquals(Ferrowin.nGetDevice(first), Ferrowin.nGetDevice(second));

        Ferrowin.nDestroy(first);
        assertTrue(Ferrowin.nPresent(second));
        assertArrayEquals(new int[] {640, 480, B8G8R8A8_UNORM},
                SimulatedPlatform.textureSize(Ferrowin.nGetInteropTexture(second)));
        Ferrowin.nDestroy(second);
    }
}

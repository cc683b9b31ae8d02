package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_INVALID_CALL;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.DXGI_ERROR_UNSUPPORTED;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.E_FAIL;
import static qev.tolvek.Kestrane.util.testing.SimulatedPlatform.E_OUTOFMEMORY;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

class LastErrorTest extends SimulatedPlatformTest {
    static Stream<Arguments> creationFailures() {
        return Stream.of(
                arguments("D3D11CreateDevice", DXGI_ERROR_UNSUPPORTED, 800, 600,
                        "D3D11CreateDevice failed: HRESULT 0x887A0004"),
                arguments("ID3D11Device::QueryInterface", E_FAIL, 800, 600,
                        "ID3D11Device->QueryInterface(IID_IDXGIDevice) failed: HRESULT 0x80004005"),
                arguments("IDXGIFactory::CreateSwapChain", DXGI_ERROR_INVALID_CALL, 800, 600,
                        "CreateSwapChain failed: HRESULT 0x887A0001"),
                arguments("D3DCompile", E_FAIL, 800, 600, "VS compile failed: HRESULT 0x80004005"),
                arguments("ID3D11Device::CreatePixelShader", E_OUTOFMEMORY, 800, 600,
                        "CreatePixelShader failed: HRESULT 0x8007000E"),
                arguments("IDXGISwapChain::GetBuffer", E_FAIL, 0, -5, "createInteropSurface(w=1,h=1) failed"),
                arguments("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY, 1920, 1080,
                        "createInteropSurface(w=1920,h=1080) failed"));
    }

    @ParameterizedTest(name = "{0} failing gives \"{4}\"")
    @MethodSource("creationFailures")
    void failedCreationLeavesTheMessageOfItsStep(String call, int hresult, int width, int height, String message) {
        SimulatedPlatform.injectResult(call, 1, hresult);
        assertEquals(0, create(WINDOW, width, height));
        assertEquals(message, Ferrowin.nGetLastError());
        assertEquals(message, Ferrowin.nGetLastError(), "reading the text cleared it");
    }

    @Test
    void onlyCreationWritesTheTextAndSuccessEmptiesIt() {
        SimulatedPlatform.injectResult("D3D11CreateDevice", 1, DXGI_ERROR_UNSUPPORTED);
        assertEquals(0, create(WINDOW, 800, 600));
        long handle = create(WINDOW, 800, 600);
        assertNotEquals(0, handle);
        assertEquals("", Ferrowin.nGetLastError());

        // A failure on another window stays through the whole life of this context.
        SimulatedPlatform.injectResult("IDXGIFactory::CreateSwapChain", 1, DXGI_ERROR_INVALID_CALL);
        assertEquals(0, create(OTHER_WINDOW, 800, 600));
        String message = "CreateSwapChain failed: HRESULT 0x887A0001";
        SimulatedPlatform.injectResult("IDXGISwapChain::ResizeBuffers", 1, DXGI_ERROR_INVALID_CALL);
        assertFalse(Ferrowin.nResize(handle, 1024, 768));
        assertTrue(Ferrowin.nResize(handle, 1024, 768));
        assertTrue(Ferrowin.nPresent(handle));
        Ferrowin.nDestroy(handle);
        assertEquals(message, Ferrowin.nGetLastError());
    }

    private static final String VS_FAILED = "VS compile failed: ";

    static Stream<Arguments> diagnosticsTexts() {
        String euro = "\u20AC";
        String smile = "\uD83D\uDE00";
        return Stream.of(
                arguments("ASCII", bytes("error X3000: syntax error"), "error X3000: syntax error"),
                arguments("two- and three-byte sequences", bytes("caf\u00E9 " + euro), "caf\u00E9 " + euro),
                arguments("a supplementary character", bytes("smile ", 0xF0, 0x9F, 0x98, 0x80), "smile " + smile),
                arguments("stray and overlong bytes", bytes("a", 0xFF, "b", 0x80, "c", 0xC0, 0xAF, "d"), "a?b?c??d"),
                arguments("an encoded surrogate and a code point above U+10FFFF",
                        bytes(0xED, 0xA0, 0x80, " ", 0xF4, 0x90, 0x80, 0x80), "??? ????"),
                arguments("a sequence cut short well before the bound", bytes("x", 0xE2, 0x82), "x??"),
                arguments("a four-byte sequence cut at the 511-byte bound",
                        bytes("a".repeat(490), 0xF0, 0x9F, 0x98, 0x80), "a".repeat(490)),
                arguments("a three-byte sequence cut at the bound",
                        bytes("a".repeat(491), 0xE2, 0x82, 0xAC, "tail"), "a".repeat(491)),
                arguments("a three-byte sequence that ends at the bound",
                        bytes("a".repeat(489), 0xE2, 0x82, 0xAC, "tail"), "a".repeat(489) + euro),
                arguments("supplementary characters only, up to the bound",
                        bytes(repeat(130, 0xF0, 0x9F, 0x98, 0x80)), smile.repeat(123)));
    }

    // The library's text goes to NewStringUTF, which takes modified UTF-8;
    // what the compiler hands back need not even be UTF-8.
    @ParameterizedTest(name = "{0}")
    @MethodSource("diagnosticsTexts")
    void compilerDiagnosticsArriveAsAValidString(String description, byte[] diagnostics, String expected) {
        SimulatedPlatform.injectDiagnostics(1, diagnostics, E_FAIL);
        assertEquals(0, create(WINDOW, 800, 600));
        assertEquals(VS_FAILED + expected, Ferrowin.nGetLastError());
    }

    // Strings as UTF-8, integers as single raw bytes.
    private static byte[] bytes(Object... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (Object part : parts) {
            if (part instanceof String) {
                out.writeBytes(((String) part).getBytes(StandardCharsets.UTF_8));
            } else if (part instanceof byte[]) {
                out.writeBytes((byte[]) part);
            } else {
                out.write((Integer) part);
            }
        }
        return out.toByteArray();
    }

    private static byte[] repeat(int times, int... sequence) {
        byte[] repeated = new byte[times * sequence.length];
        for (int i = 0; i < repeated.length; ++i) {
            repeated[i] = (byte) sequence[i % sequence.length];
        }
        return repeated;
    }
}

package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

class NativeMethodsTest extends SimulatedPlatformTest {
    // The library binds by the short JNI name, which carries no signature:
    // an overload would bind to the same native function with the wrong
    // arguments. The parameter types themselves are held to include/ferrowin.h
    // at build time, through the header javac generates.
    @Test
    void declaresEachNativeMethodOnceAndStatic() {
        List<Method> natives = Arrays.stream(Ferrowin.class.getDeclaredMethods())
                .filter(method -> Modifier.isNative(method.getModifiers()))
                .collect(Collectors.toList());
        assertEquals(
                List.of("nCreate", "nDestroy", "nGetDevice", "nGetInteropTexture", "nGetLastError",
                        "nGetSharedTextureHandle", "nPresent", "nResize", "nSetSwapInterval"),
                natives.stream().map(Method::getName).sorted().collect(Collectors.toList()));
        assertEquals(List.of(), natives.stream()
                .filter(method -> !Modifier.isStatic(method.getModifiers()))
                .map(Method::getName)
                .collect(Collectors.toList()));
    }

    @Test
    void everyNativeBindsAndHandleZeroDoesNothing() {
        SimulatedPlatform.injectResult("D3D11CreateDevice", 1, SimulatedPlatform.DXGI_ERROR_UNSUPPORTED);
        assertEquals(0, create(WINDOW, 64, 64));
        String message = Ferrowin.nGetLastError();
        long logged = SimulatedPlatform.callLogSize();

        assertAll(
                () -> Ferrowin.nDestroy(0),
                () -> Ferrowin.nSetSwapInterval(0, 3),
                () -> assertEquals(0, Ferrowin.nGetDevice(0)),
                () -> assertEquals(0, Ferrowin.nGetInteropTexture(0)),
                () -> assertEquals(0, Ferrowin.nGetSharedTextureHandle(0)),
                () -> assertFalse(Ferrowin.nPresent(0)),
                () -> assertFalse(Ferrowin.nResize(0, 320, 240)));

        assertEquals(logged, SimulatedPlatform.callLogSize(), "handle 0 reached the platform");
        assertEquals(message, Ferrowin.nGetLastError());
    }
}

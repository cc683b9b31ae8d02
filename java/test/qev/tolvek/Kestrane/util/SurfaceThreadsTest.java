package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * close() on one thread while another keeps calling into the surface, as an
 * AWT host closes from the event thread while its render thread draws.
 * Without the surface's lock the library frees the context under the running
 * call; the platform then sees calls on released objects, or the JVM crashes.
 */
class SurfaceThreadsTest extends SimulatedPlatformTest {
    private static final int ROUNDS = 300;

    static Stream<Arguments> racingCalls() {
        return Stream.of(
                arguments("present", (Consumer<FerrowinSurface>) FerrowinSurface::present),
                arguments("resize", (Consumer<FerrowinSurface>) surface -> surface.resize(96, 48)),
                arguments("interopTexture", (Consumer<FerrowinSurface>) FerrowinSurface::interopTexture));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("racingCalls")
    void closeWaitsForTheRunningCallAndStopsTheNext(String name, Consumer<FerrowinSurface> call) throws Exception {
        closeWhileCalling(name, call);
    }

    // The JDK 22 part's methods reach the lent objects, and the fences it
    // keeps, under the same lock.
    static Stream<Arguments> racingHostInfoCalls() {
        AtomicLong hostValue = new AtomicLong();
        return Stream.of(
                arguments("presentAfter", (Consumer<FerrowinSurface>) surface -> {
                    surface.sharedFence();
                    surface.presentAfter(hostValue.incrementAndGet());
                }),
                arguments("colorSpace", (Consumer<FerrowinSurface>) FerrowinSurface::colorSpace),
                arguments("display", (Consumer<FerrowinSurface>) FerrowinSurface::display),
                arguments("refreshColorSpace", (Consumer<FerrowinSurface>) FerrowinSurface::refreshColorSpace));
    }

    @Tag("host-info")
    @ParameterizedTest(name = "{0}")
    @MethodSource("racingHostInfoCalls")
    void closeWaitsForTheRunningHostInfoCall(String name, Consumer<FerrowinSurface> call) throws Exception {
        assertTrue(FerrowinSurface.isHostInfoAvailable(), "this JVM runs the jar's part for JDK 22");
        closeWhileCalling(name, call);
    }

    private static void closeWhileCalling(String name, Consumer<FerrowinSurface> call) throws Exception {
        for (int round = 0; round < ROUNDS; ++round) {
            FerrowinSurface surface = new FerrowinSurface(WINDOW, 64, 64, B8G8R8A8_UNORM, false);
            CountDownLatch calling = new CountDownLatch(1);
            AtomicReference<Throwable> unexpected = new AtomicReference<>();
            Thread racer = new Thread(() -> {
                try {
                    while (true) {
                        call.accept(surface);
                        calling.countDown();
                    }
                } catch (IllegalStateException closed) {
                    // The one way out: the surface was closed between two calls.
                } catch (Throwable other) {
                    unexpected.set(other);
                } finally {
                    calling.countDown();
                }
            }, name + " racer");
            racer.start();
            calling.await();
            surface.close();
            racer.join();
            assertNull(unexpected.get(), name + " failed beside close() in round " + round);
            assertTrue(surface.isClosed());
        }
    }
}

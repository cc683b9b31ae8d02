package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import qev.tolvek.Kestrane.util.testing.SimulatedPlatform;

/**
 * Starts every test on a clean simulated platform and, at its end, holds it
 * to having left no object, no reference and no misuse behind.
 */
abstract class SimulatedPlatformTest {
    static final long WINDOW = 0x10010L;
    static final long OTHER_WINDOW = 0x10020L;
    static final int B8G8R8A8_UNORM = 87;

    @BeforeEach
    void startOnCleanPlatform() {
        SimulatedPlatform.reset();
        assertEquals(0, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());
    }

    @AfterEach
    void leaveNothingBehind() {
        assertArrayEquals(new String[0], SimulatedPlatform.misuses());
        assertEquals(0, SimulatedPlatform.liveObjects(), SimulatedPlatform.ledger());
        assertEquals(0, SimulatedPlatform.outstandingReferences(), SimulatedPlatform.ledger());
        assertEquals(0, SimulatedPlatform.openHandles(), "NT handles left open");
    }

    static long create(long window, int width, int height) {
        return Ferrowin.nCreate(window, width, height, B8G8R8A8_UNORM, false);
    }

    static String lastCall(String name) {
        String[] texts = SimulatedPlatform.callTexts(0, name);
        return texts.length == 0 ? null : texts[texts.length - 1];
    }
}

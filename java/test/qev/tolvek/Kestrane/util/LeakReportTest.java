package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A surface dropped without close(): reported, never destroyed behind the
 * host's back, and named when its window refuses the next surface.
 */
class LeakReportTest extends SimulatedPlatformTest {
    // The report goes to the logger, not to stderr, where the test runner
    // would count its WARNING line as a JVM warning.
    private final Logger logger = Logger.getLogger(FerrowinSurface.class.getName());
    private final List<LogRecord> reports = new ArrayList<>();
    private final Handler capture = new Handler() {
        @Override
        public void publish(LogRecord record) {
            synchronized (reports) {
                reports.add(record);
            }
        }

        @Override
        public void flush() {
        }

        @Override
        public void close() {
        }
    };
    private boolean usedParentHandlers;
    private long leakedHandle;

    @BeforeEach
    void captureReports() {
        usedParentHandlers = logger.getUseParentHandlers();
        logger.setUseParentHandlers(false);
        logger.addHandler(capture);
    }

    // Runs before the base class holds the platform to an empty ledger.
    @AfterEach
    void destroyTheLeakedContext() {
        Ferrowin.nDestroy(leakedHandle);
    }

    @AfterEach
    void restoreLogging() {
        logger.removeHandler(capture);
        logger.setUseParentHandlers(usedParentHandlers);
        System.clearProperty(LeakWatch.DEBUG_PROPERTY);
    }

    // Each case leaks on a window of its own: a leaked surface keeps its
    // window for the rest of the JVM.
    @ParameterizedTest(name = "debug switch {0}")
    @CsvSource({"false, 0x10030", "true, 0x10040"})
    void anUnreachableSurfaceIsReportedAndKeepsItsWindow(boolean debug, String window) throws Exception {
        long hwnd = Long.decode(window);
        System.setProperty(LeakWatch.DEBUG_PROPERTY, Boolean.toString(debug));
        dropSurface(hwnd);
        LogRecord report = awaitReport();

        assertEquals(Level.WARNING, report.getLevel());
        assertTrue(report.getMessage().startsWith(
                "A FerrowinSurface on window " + window + " became unreachable without close()"), report.getMessage());
        Object[] parameters = report.getParameters();
        assertEquals(hwnd, parameters[0]);
        leakedHandle = (Long) parameters[1];
        if (debug) {
            assertNotNull(report.getThrown());
            assertTrue(Arrays.stream(report.getThrown().getStackTrace())
                    .anyMatch(frame -> frame.getMethodName().equals("dropSurface")), "creation site missing");
        } else {
            assertNull(report.getThrown());
            assertTrue(report.getMessage().contains("-Dferrowin.debugLeaks=true"), report.getMessage());
        }

        // Nothing destroyed it: the window still refuses a second swap chain,
        // and the refusal says why.
        SurfaceCreationException refused = assertThrows(SurfaceCreationException.class, () -> open(hwnd));
        String expectedStart = "CreateSwapChain failed: HRESULT 0x80070005 (window " + window
                + " still has a FerrowinSurface that was not closed, ";
        assertTrue(refused.getMessage().startsWith(expectedStart), refused.getMessage());
        assertEquals(debug, refused.getMessage().contains(getClass().getName() + ".dropSurface("),
                refused.getMessage());

        synchronized (reports) {
            assertEquals(1, reports.size(), "reported more than once");
        }
    }

    @ParameterizedTest(name = "debug switch {0}")
    @CsvSource({"false", "true"})
    void aClosedSurfaceIsNeverReported(boolean debug) throws Exception {
        System.setProperty(LeakWatch.DEBUG_PROPERTY, Boolean.toString(debug));
        open(WINDOW).close();
        for (int round = 0; round < 5; ++round) {
            System.gc();
            open(OTHER_WINDOW).close();
        }
        synchronized (reports) {
            assertArrayEquals(new LogRecord[0], reports.toArray());
        }
    }

    private static FerrowinSurface open(long hwnd) throws SurfaceCreationException {
        return new FerrowinSurface(hwnd, 64, 64, B8G8R8A8_UNORM, false);
    }

    // A frame of its own, so that nothing on the test's stack keeps the
    // surface reachable.
    private static void dropSurface(long hwnd) throws SurfaceCreationException {
        new FerrowinSurface(hwnd, 64, 64, B8G8R8A8_UNORM, false);
    }

    // Reports come with the next creation once the collector has queued the
    // surface; the bound only keeps a broken collector from hanging the suite.
    private LogRecord awaitReport() throws Exception {
        for (int round = 0; round < 200; ++round) {
            System.gc();
            Thread.sleep(5);
            open(OTHER_WINDOW).close();
            synchronized (reports) {
                if (!reports.isEmpty()) {
                    return reports.get(0);
                }
            }
        }
        fail("the dropped surface was never reported");
        return null;
    }
}

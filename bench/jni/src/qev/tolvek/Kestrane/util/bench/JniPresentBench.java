package qev.tolvek.Kestrane.util.bench;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.util.Arrays;

import qev.tolvek.Kestrane.util.Ferrowin;

/**
 * Ferrowin.nPresent called from Java, against natives of a test-only library
 * reached the same way, in one warm JVM.
 *
 * <p>Two comparisons are timed: nPresent with handle 0, which returns at
 * once, against an empty native of the same signature (what calling into the
 * library costs beyond the JNI call itself), and, to tell that cost apart,
 * against a native that makes only nPresent's first test, that of the handle;
 * and nPresent on a live context against a native that makes the frame's
 * platform calls directly on the same objects (what the library adds to a
 * whole frame seen from Java). Every round runs one batch of each side, in
 * rotating order, and a figure is the median over the rounds of the ratio of
 * CPU times per call within a round.
 *
 * <p>Usage: JniPresentBench [ROUNDS]. Prints "name: value" lines.
 */
public final class JniPresentBench {
    private static final long WINDOW = 0x10010L;
    private static final int WIDTH = 800;
    private static final int HEIGHT = 600;
    private static final int FORMAT_B8G8R8A8_UNORM = 87;
    // A few milliseconds a batch on either side: long against the clock's
    // resolution, short against a shared machine's drift.
    private static final int EMPTY_CALLS = 1_000_000;
    private static final int FRAME_CALLS = 50_000;
    private static final int WARM_UP_ROUNDS = 20;

    private static final ThreadMXBean THREADS = ManagementFactory.getThreadMXBean();
    private static final boolean CPU_TIME = THREADS.isCurrentThreadCpuTimeSupported();

    private JniPresentBench() {
    }

    // One loop per side, so that each call site the JIT compiles sees one
    // native only. The counts keep the results alive.
    private static int libraryWithoutContext(int calls) {
        int presented = 0;
        for (int i = 0; i < calls; i++) {
            if (Ferrowin.nPresent(0L)) {
                presented++;
            }
        }
        return presented;
    }

    private static int emptyNative(int calls) {
        int presented = 0;
        for (int i = 0; i < calls; i++) {
            if (BenchNatives.emptyPresent(0L)) {
                presented++;
            }
        }
        return presented;
    }

    private static int handleCheckedNative(int calls) {
        int presented = 0;
        for (int i = 0; i < calls; i++) {
            if (BenchNatives.handleCheckedPresent(0L)) {
                presented++;
            }
        }
        return presented;
    }

    private static int libraryFrames(long handle, int calls) {
        int presented = 0;
        for (int i = 0; i < calls; i++) {
            if (Ferrowin.nPresent(handle)) {
                presented++;
            }
        }
        return presented;
    }

    private static int platformFrames(long handle, int calls) {
        int presented = 0;
        for (int i = 0; i < calls; i++) {
            if (BenchNatives.platformPresent(handle)) {
                presented++;
            }
        }
        return presented;
    }

    private static long now() {
        return CPU_TIME ? THREADS.getCurrentThreadCpuTime() : System.nanoTime();
    }

    private interface Batch {
        int run();
    }

    /** Nanoseconds per call of one batch; fails when a call gave the wrong result. */
    private static double timed(Batch batch, int calls, int expectedTrue) {
        final long start = now();
        final int presented = batch.run();
        final long elapsed = now() - start;
        if (presented != expectedTrue) {
            throw new IllegalStateException(presented + " of " + calls + " calls returned true, expected "
                    + expectedTrue);
        }
        return (double) elapsed / calls;
    }

    private static double median(double[] values) {
        final double[] sorted = values.clone();
        Arrays.sort(sorted);
        final int mid = sorted.length / 2;
        return sorted.length % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    }

    /** Median times per call of each side, and median ratios of the first side to each of the others. */
    private static final class Comparison {
        final double[] medianTimes;
        final double[] medianRatios;

        Comparison(double[] medianTimes, double[] medianRatios) {
            this.medianTimes = medianTimes;
            this.medianRatios = medianRatios;
        }
    }

    /**
     * Runs a batch of every side each round, starting each round with the next
     * side, so that no side always comes first or last after another.
     */
    private static Comparison compare(int rounds, int calls, int expectedTrue, Batch... sides) {
        for (int round = 0; round < WARM_UP_ROUNDS; round++) {
            for (Batch side : sides) {
                timed(side, calls, expectedTrue);
            }
        }
        final double[][] times = new double[sides.length][rounds];
        final double[][] ratios = new double[sides.length][rounds];
        for (int round = 0; round < rounds; round++) {
            for (int turn = 0; turn < sides.length; turn++) {
                final int side = (round + turn) % sides.length;
                times[side][round] = timed(sides[side], calls, expectedTrue);
            }
            for (int side = 1; side < sides.length; side++) {
                ratios[side][round] = times[0][round] / times[side][round];
            }
        }
        final double[] medianTimes = new double[sides.length];
        final double[] medianRatios = new double[sides.length];
        for (int side = 0; side < sides.length; side++) {
            medianTimes[side] = median(times[side]);
            medianRatios[side] = side == 0 ? 1.0 : median(ratios[side]);
        }
        return new Comparison(medianTimes, medianRatios);
    }

    public static void main(String[] args) {
        final int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 41;
        if (rounds < 1) {
            throw new IllegalArgumentException("ROUNDS must be at least 1");
        }

        // The log of the simulated platform would grow by ten entries a frame.
        Ferrowin.nPresent(0L);
        BenchNatives.setPlatformLogging(false);

        final long handle = Ferrowin.nCreate(WINDOW, WIDTH, HEIGHT, FORMAT_B8G8R8A8_UNORM, false);
        if (handle == 0) {
            System.err.println("nCreate failed: " + Ferrowin.nGetLastError());
            System.exit(1);
        }
        try {
            final Comparison call = compare(rounds, EMPTY_CALLS, 0,
                    () -> libraryWithoutContext(EMPTY_CALLS), () -> emptyNative(EMPTY_CALLS),
                    () -> handleCheckedNative(EMPTY_CALLS));
            final Comparison frame = compare(rounds, FRAME_CALLS, FRAME_CALLS,
                    () -> libraryFrames(handle, FRAME_CALLS), () -> platformFrames(handle, FRAME_CALLS));

            final String clock = CPU_TIME ? "thread CPU time" : "wall time";
            System.out.printf("jni_present_ratio: %.3f%n", call.medianRatios[1]);
            System.out.printf("  Ferrowin.nPresent(0): %.2f ns, empty native: %.2f ns, native with the same handle"
                    + " test: %.2f ns, nPresent(0) to that native: %.3f (%s, median of %d)%n",
                    call.medianTimes[0], call.medianTimes[1], call.medianTimes[2], call.medianRatios[2], clock,
                    rounds);
            System.out.printf("jni_frame_ratio: %.3f%n", frame.medianRatios[1]);
            System.out.printf("  Ferrowin.nPresent(context): %.1f ns, platform calls native: %.1f ns (%s, median of"
                    + " %d)%n", frame.medianTimes[0], frame.medianTimes[1], clock, rounds);
        } finally {
            Ferrowin.nDestroy(handle);
        }
    }
}

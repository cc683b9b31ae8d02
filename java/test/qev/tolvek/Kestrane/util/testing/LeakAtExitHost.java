package qev.tolvek.Kestrane.util.testing;

import qev.tolvek.Kestrane.util.FerrowinSurface;
import qev.tolvek.Kestrane.util.SurfaceCreationException;

/**
 * A host that exits with its last surface held ("held"), dropped to the
 * collector with no creation after it ("dropped"), or closed ("closed"): the
 * first two must be reported at the exit, the last never.
 */
public final class LeakAtExitHost {
    private static FerrowinSurface held;

    private LeakAtExitHost() {
    }

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
        case "held":
            held = open();
            break;
        case "dropped":
            open();
            for (int round = 0; round < 5; ++round) {
                System.gc();
                Thread.sleep(5);
            }
            break;
        default:
            open().close();
            break;
        }
        System.out.println("exiting with the surface " + args[0]);
    }

    private static FerrowinSurface open() throws SurfaceCreationException {
        return new FerrowinSurface(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false);
    }
}

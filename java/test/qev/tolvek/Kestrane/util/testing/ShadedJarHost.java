package qev.tolvek.Kestrane.util.testing;

import qev.tolvek.Kestrane.util.FerrowinSurface;
import qev.tolvek.Kestrane.util.SurfaceCreationException;

/**
 * A host whose ferrowin classes come from wherever its class path puts them,
 * such as a shaded jar: prints whether the host information works and, where
 * it does not, what the surface says.
 */
public final class ShadedJarHost {
    private ShadedJarHost() {
    }

    public static void main(String[] args) throws SurfaceCreationException {
        System.out.println("available: " + FerrowinSurface.isHostInfoAvailable());
        try (FerrowinSurface surface = new FerrowinSurface(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM,
                false)) {
            try {
                System.out.println("display: " + surface.display());
            } catch (UnsupportedOperationException e) {
                System.out.println("refused: " + e.getMessage());
            }
        }
    }
}

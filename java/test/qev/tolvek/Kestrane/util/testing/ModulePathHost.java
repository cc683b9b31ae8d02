package qev.tolvek.Kestrane.util.testing;

import qev.tolvek.Kestrane.util.FerrowinSurface;
import qev.tolvek.Kestrane.util.SurfaceCreationException;

/**
 * A host on the class path that uses ferrowin.jar from the module path, as a
 * modular application does; run with native access granted to the module
 * alone, it shows the manifest's name is the one to grant.
 */
public final class ModulePathHost {
    private ModulePathHost() {
    }

    public static void main(String[] args) throws SurfaceCreationException {
        if (args.length != 1) {
            throw new IllegalArgumentException("usage: ModulePathHost <expected module name>");
        }
        Module module = FerrowinSurface.class.getModule();
        if (!module.isNamed() || !module.getName().equals(args[0])) {
            throw new AssertionError("FerrowinSurface is in " + module + ", not in module " + args[0]);
        }
        try (FerrowinSurface surface = new FerrowinSurface(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM,
                false)) {
            if (!surface.present()) {
                throw new AssertionError("present() failed");
            }
        }
        System.out.println("presented from " + module);
    }
}

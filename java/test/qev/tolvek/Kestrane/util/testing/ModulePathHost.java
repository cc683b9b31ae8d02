package qev.tolvek.Kestrane.util.testing;

import qev.tolvek.Kestrane.util.FerrowinSurface;
import qev.tolvek.Kestrane.util.SurfaceCreationException;

/**
 * A host on the class path that uses ferrowin.jar from the module path, as a
 * modular application does; run with native access granted to the module
 * alone, it shows the manifest's name is the one to grant. It also reads the
 * version there, where the package has no manifest version, and on JDK 22
 * and later what the surface tells of its adapter and display.
 */
public final class ModulePathHost {
    private ModulePathHost() {
    }

    public static void main(String[] args) throws SurfaceCreationException {
        if (args.length != 2) {
            throw new IllegalArgumentException("usage: ModulePathHost <expected module name> <expected version>");
        }
        Module module = FerrowinSurface.class.getModule();
        if (!module.isNamed() || !module.getName().equals(args[0])) {
            throw new AssertionError("FerrowinSurface is in " + module + ", not in module " + args[0]);
        }
        // Where the package's manifest version is not read.
        if (!args[1].equals(FerrowinSurface.version())) {
            throw new AssertionError("version() is " + FerrowinSurface.version() + ", not " + args[1]);
        }
        try (FerrowinSurface surface = new FerrowinSurface(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM,
                false)) {
            if (!surface.present()) {
                throw new AssertionError("present() failed");
            }
            // Its foreign calls need the same grant, by the same name.
            if (FerrowinSurface.isHostInfoAvailable()) {
                System.out.println("adapter " + surface.adapterLuid() + "; display " + surface.display());
            }
        }
        System.out.println("presented from " + module);
    }
}

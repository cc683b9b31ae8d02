package qev.tolvek.Kestrane.util.testing;

import java.nio.file.Path;
import java.nio.file.Paths;
import qev.tolvek.Kestrane.util.FerrowinSurface;
import qev.tolvek.Kestrane.util.SurfaceCreationException;

/**
 * A host that tells the loader where the library is, or loads it itself, in a
 * JVM where none of the loader's own places has it. It throws on the first
 * answer that is not the expected one.
 *
 * <pre>
 * ProgrammaticLoadHost folder|file|missing-then-folder|host-loaded|host-loaded-later &lt;library file&gt;
 * </pre>
 */
public final class ProgrammaticLoadHost {
    private ProgrammaticLoadHost() {
    }

    // Restricted from JDK 22 on: the runner grants the class path native access.
    @SuppressWarnings("restricted")
    public static void main(String[] args) throws Exception {
        Path library = Paths.get(args[1]).toAbsolutePath();
        Path folder = library.getParent();
        switch (args[0]) {
        case "folder":
            expect(library.toString(), FerrowinSurface.loadLibrary(folder), "loadLibrary(folder)");
            break;
        case "file":
            expect(library.toString(), FerrowinSurface.loadLibrary(library), "loadLibrary(file)");
            break;
        case "missing-then-folder":
            Path missing = folder.resolve("no-such-library.so");
            try {
                FerrowinSurface.loadLibrary(missing);
                throw new AssertionError("a missing file loaded");
            } catch (SurfaceCreationException e) {
                expectContains(e.getMessage(), "FerrowinSurface.loadLibrary(" + missing + "): no such file");
            }
            expect(false, FerrowinSurface.isLibraryAvailable(), "isLibraryAvailable() after the failure");
            expect(library.toString(), FerrowinSurface.loadLibrary(folder), "loadLibrary(folder) after the failure");
            break;
        case "host-loaded":
            System.load(library.toString());
            expect(true, FerrowinSurface.isLibraryAvailable(), "isLibraryAvailable()");
            expect(null, FerrowinSurface.libraryLocation(), "libraryLocation() of the host's library");
            expect(null, FerrowinSurface.loadLibrary(library), "loadLibrary() of the host's library");
            break;
        default:
            expect(false, FerrowinSurface.isLibraryAvailable(), "isLibraryAvailable() before the host loads it");
            System.load(library.toString());
            expect(true, FerrowinSurface.isLibraryAvailable(), "isLibraryAvailable() once the host loaded it");
            break;
        }
        if (!args[0].startsWith("host-loaded")) {
            expect(library.toString(), FerrowinSurface.libraryLocation(), "libraryLocation()");
            // Once loaded, another file is refused and the same accepted.
            expect(library.toString(), FerrowinSurface.loadLibrary(library), "loadLibrary() of the same file");
            try {
                FerrowinSurface.loadLibrary(folder.resolve("other.so"));
                throw new AssertionError("another file was accepted");
            } catch (IllegalStateException e) {
                expectContains(e.getMessage(), "is loaded from " + library + " already");
            }
        }
        try (FerrowinSurface surface = new FerrowinSurface(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM,
                false)) {
            expect(true, surface.present(), "present()");
        }
        System.out.println("presented: " + args[0]);
    }

    private static void expect(Object expected, Object actual, String what) {
        if (expected == null ? actual != null : !expected.equals(actual)) {
            throw new AssertionError(what + " is " + actual + ", not " + expected);
        }
    }

    private static void expectContains(String text, String part) {
        if (!text.contains(part)) {
            throw new AssertionError("'" + text + "' does not say '" + part + "'");
        }
    }
}

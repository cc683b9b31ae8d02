package qev.tolvek.Kestrane.util;

/**
 * A host whose class path holds the jars and nothing else, run by
 * {@link NativesJarTest} in JVMs of its own: it creates a surface, presents,
 * and says where the library came from.
 */
final class NativesJarHost {
    private NativesJarHost() {
    }

    public static void main(String[] args) {
        // A setting that no file system can name, which no command line can
        // carry.
        if (args.length > 0 && args[0].equals("nul-in-cache-dir")) {
            System.setProperty(LibraryLoader.CACHE_DIR_PROPERTY,
                    System.getProperty(LibraryLoader.CACHE_DIR_PROPERTY) + "\u0000");
        }
        if (!FerrowinSurface.isLibraryAvailable()) {
            System.out.println("unavailable: " + LibraryLoader.failure());
        } else {
            System.out.println("loaded from " + LibraryLoader.loadedFrom());
        }
        try (FerrowinSurface surface = new FerrowinSurface(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM,
                false)) {
            System.out.println(surface.present() ? "presented" : "present() failed");
        } catch (SurfaceCreationException e) {
            System.out.println("refused: " + e.getMessage());
        }
    }
}

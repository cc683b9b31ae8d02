package qev.tolvek.Kestrane.util;

import java.io.IOException;
import java.util.logging.Handler;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import qev.tolvek.Kestrane.util.testing.MappedFiles;

/**
 * A host whose class path holds the jars and nothing else, run by
 * {@link NativesJarTest} in JVMs of its own: it creates a surface twice,
 * presents, and says where the library came from, as the loader says it and as
 * the process's own map of its files shows it, and what the loader logged.
 * With "wait" it stays until it is ended.
 */
final class NativesJarHost {
    // Held, or the logging framework may drop the logger and its handler.
    private static final Logger LOADER_LOG = Logger.getLogger("qev.tolvek.Kestrane.util");

    private NativesJarHost() {
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        // A setting that no file system can name, which no command line can
        // carry.
        if (args.length > 0 && args[0].equals("nul-in-cache-dir")) {
            System.setProperty(LibraryLoader.CACHE_DIR_PROPERTY,
                    System.getProperty(LibraryLoader.CACHE_DIR_PROPERTY) + "\u0000");
        }
        // On a line that the JVM-warning watch does not take for one of the
        // JVM's own.
        LOADER_LOG.setUseParentHandlers(false);
        LOADER_LOG.addHandler(new Handler() {
            @Override
            public void publish(LogRecord record) {
                System.out.println("logged " + record.getLevel() + " by " + record.getLoggerName() + ": "
                        + record.getMessage());
            }

            @Override
            public void flush() {
            }

            @Override
            public void close() {
            }
        });
        if (!FerrowinSurface.isLibraryAvailable()) {
            System.out.println("unavailable: " + LibraryLoader.failure());
        } else {
            System.out.println("loaded from " + FerrowinSurface.libraryLocation());
        }
        for (String file : MappedFiles.outsideTheJvm()) {
            System.out.println("mapped " + file);
        }
        for (int surface = 0; surface < 2; ++surface) {
            try (FerrowinSurface created = new FerrowinSurface(0x10010L, 64, 64,
                    FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false)) {
                System.out.println(created.present() ? "presented" : "present() failed");
            } catch (SurfaceCreationException e) {
                System.out.println("refused: " + e.getMessage());
            }
        }
        if (args.length > 0 && args[0].equals("wait")) {
            System.out.println("waiting");
            Thread.sleep(Long.MAX_VALUE);
        }
    }
}

package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Runs in a JVM of its own (tag "no-library") whose java.library.path lacks
 * the library, as on a machine where it is missing or cannot be loaded.
 */
@Tag("no-library")
class MissingLibraryTest {
    private static final long WINDOW = 0x10010L;

    // The first attempt runs the loader; the later ones must not meet a class
    // whose initialiser failed.
    @Test
    void everyCreationSaysTheLibraryCouldNotBeLoaded() {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SurfaceCreationException thrown = assertThrows(SurfaceCreationException.class,
                    () -> new FerrowinSurface(WINDOW, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false));
            String message = thrown.getMessage();
            assertTrue(message.startsWith("the ferrowin library could not be loaded: java.lang.UnsatisfiedLinkError: "),
                    "attempt " + attempt + ": " + message);
            assertTrue(message.contains("ferrowin in java.library.path"), message);
            // Every place, and why it failed there.
            assertTrue(message.contains("; tried 1) -Dferrowin.library.path: no file "), message);
            assertTrue(message.contains("; 2) System.loadLibrary(\"ferrowin\"): no ferrowin in java.library.path"),
                    message);
            assertTrue(message.contains("; 3) class path (qev/tolvek/Kestrane/util/natives/linux-x64/): no natives jar"
                    + " for linux-x64 on the class path; natives found: none; this JVM runs on linux-x64"), message);
            assertInstanceOf(UnsatisfiedLinkError.class, thrown.getCause());
        }
    }

    @Test
    void theLibraryIsReportedUnavailable() {
        assertFalse(FerrowinSurface.isLibraryAvailable());
        assertNull(FerrowinSurface.libraryLocation());
    }

    @Test
    void argumentsAreStillCheckedFirst() {
        assertThrows(IllegalArgumentException.class,
                () -> new FerrowinSurface(0, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false));
    }

    @Test
    void theRawClassInitialisesAndEachNativeThrowsTheLinkError() {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            UnsatisfiedLinkError thrown = assertThrows(UnsatisfiedLinkError.class, Ferrowin::nGetLastError);
            assertTrue(thrown.getMessage().contains("nGetLastError"), thrown.getMessage());
        }
    }
}

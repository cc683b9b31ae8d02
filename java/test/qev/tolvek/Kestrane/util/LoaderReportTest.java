package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import qev.tolvek.Kestrane.util.testing.MappedFiles;

/**
 * What the wrapper tells a host of the library and of itself, in the suite's
 * JVM, which finds the library through java.library.path.
 */
class LoaderReportTest {
    @Test
    void theLocationIsTheFileTheProcessMapped() throws IOException {
        assertTrue(FerrowinSurface.isLibraryAvailable());
        String location = FerrowinSurface.libraryLocation();
        assertNotNull(location);
        List<String> mapped = MappedFiles.outsideTheJvm().stream().filter(file -> file.endsWith("/libferrowin.so"))
                .collect(Collectors.toList());
        assertEquals(List.of(Paths.get(location).toRealPath().toString()), mapped);
    }

    // Read from the jar itself: the suite's own classes share the package,
    // and the package takes its version from whichever class came first.
    @Test
    void theVersionIsTheJarManifests() throws Exception {
        Path jar = Paths.get(FerrowinSurface.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        try (JarFile file = new JarFile(jar.toFile())) {
            String manifest = file.getManifest().getMainAttributes().getValue(Attributes.Name.IMPLEMENTATION_VERSION);
            assertNotNull(manifest, jar.toString());
            assertEquals(manifest, FerrowinSurface.version());
        }
    }

    // A host that gives each plugin a class loader of its own, each with the
    // jar.
    @Test
    void aSecondClassLoaderIsToldTheJniRule() throws Exception {
        assertTrue(FerrowinSurface.isLibraryAvailable());
        URL jar = FerrowinSurface.class.getProtectionDomain().getCodeSource().getLocation();
        try (URLClassLoader plugin = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader())) {
            Class<?> surface = plugin.loadClass(FerrowinSurface.class.getName());
            assertNotSame(FerrowinSurface.class, surface);
            assertNull(surface.getMethod("libraryLocation").invoke(null));
            InvocationTargetException thrown = assertThrows(InvocationTargetException.class,
                    () -> surface.getConstructor(long.class, int.class, int.class, int.class, boolean.class)
                            .newInstance(0x10010L, 64, 64, FerrowinSurface.FORMAT_B8G8R8A8_UNORM, false));
            String message = thrown.getCause().getMessage();
            assertTrue(message.contains("already loaded in another classloader"), message);
            assertTrue(message.contains("load ferrowin.jar once, in a class loader that every user of it shares"),
                    message);
        }
    }
}

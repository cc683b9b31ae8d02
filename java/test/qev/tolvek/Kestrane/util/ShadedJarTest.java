package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Enumeration;
import java.util.concurrent.TimeUnit;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import qev.tolvek.Kestrane.util.testing.ShadedJarHost;

/**
 * ferrowin's classes repackaged as a shading plugin does, run in a JVM of
 * this JDK (22 or later): the host information works only where the part
 * for JDK 22 is visible, and elsewhere the refusal says why.
 */
@Tag("host-info")
class ShadedJarTest {
    @TempDir
    Path work;

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
            "as built | true | true | display: ",
            "shaded, Multi-Release lost | false | true | refused: FerrowinSurface.display() needs JDK 22 or later"
                    + " (java.lang.foreign); this JVM is Java %s, but the part for it (META-INF/versions/22) is not"
                    + " visible: file:%s holds it, but its manifest does not say Multi-Release: true",
            "shaded, versions dropped | false | false | refused: FerrowinSurface.display() needs JDK 22 or later"
                    + " (java.lang.foreign); this JVM is Java %s, but the part for it (META-INF/versions/22) is not"
                    + " visible: file:%s, which holds ferrowin's classes, has no META-INF/versions/22/; a shaded"
                    + " (fat) jar must keep"})
    void thePartIsUsedOrTheRefusalSaysWhy(String name, boolean multiRelease, boolean keepVersions, String expected)
            throws Exception {
        Path jar = work.resolve("host.jar");
        repackage(jarOf(FerrowinSurface.class), jar, name.equals("as built") ? null : multiRelease, keepVersions);
        String output = run(jar);
        String prefix = String.format(expected, System.getProperty("java.version"), jar);
        assertTrue(output.contains("\n" + prefix) || output.startsWith(prefix), output);
        assertEquals(name.equals("as built"), output.startsWith("available: true"), output);
    }

    private static Path jarOf(Class<?> type) throws Exception {
        return Paths.get(type.getProtectionDomain().getCodeSource().getLocation().toURI());
    }

    // The jar's entries under a manifest of the host's own, as a fat jar
    // has: null keeps ferrowin.jar's manifest.
    private static void repackage(Path from, Path to, Boolean multiRelease, boolean keepVersions) throws IOException {
        try (JarFile source = new JarFile(from.toFile());
                OutputStream file = Files.newOutputStream(to)) {
            Manifest manifest = source.getManifest();
            if (multiRelease != null) {
                manifest = new Manifest();
                manifest.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
                manifest.getMainAttributes().put(Attributes.Name.IMPLEMENTATION_TITLE, "a host");
                if (multiRelease) {
                    manifest.getMainAttributes().putValue("Multi-Release", "true");
                }
            }
            try (JarOutputStream out = new JarOutputStream(file, manifest)) {
                for (Enumeration<JarEntry> entries = source.entries(); entries.hasMoreElements();) {
                    JarEntry entry = entries.nextElement();
                    if (entry.getName().equals(JarFile.MANIFEST_NAME)
                            || (!keepVersions && entry.getName().startsWith("META-INF/versions/"))) {
                        continue;
                    }
                    out.putNextEntry(new JarEntry(entry.getName()));
                    try (InputStream in = source.getInputStream(entry)) {
                        in.transferTo(out);
                    }
                    out.closeEntry();
                }
            }
        }
    }

    private String run(Path jar) throws Exception {
        Path output = work.resolve("output.txt");
        Process host = new ProcessBuilder(Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                "--enable-native-access=ALL-UNNAMED", "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", jar + java.io.File.pathSeparator + jarOf(ShadedJarHost.class), ShadedJarHost.class.getName())
                .redirectErrorStream(true).redirectOutput(output.toFile()).start();
        assertTrue(host.waitFor(60, TimeUnit.SECONDS), "the host did not end");
        String text = new String(Files.readAllBytes(output), StandardCharsets.UTF_8);
        assertEquals(0, host.exitValue(), text);
        return text;
    }
}

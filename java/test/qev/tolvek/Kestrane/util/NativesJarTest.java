package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The library found in the natives jar alone, each time in fresh JVMs
 * (tag "natives-jar") whose class path holds ferrowin.jar, the natives jar and
 * the host, and whose java.library.path is the JVM's own.
 */
@Tag("natives-jar")
class NativesJarTest {
    private static final String NATIVES = LibraryLoader.NATIVES_RESOURCE + "linux-x64/";
    private static final List<String> FILES = Arrays.asList("libferrowin.so", "libsimplatform.so");

    @TempDir
    Path work;

    @Test
    void extractedOnceAndNeverWrittenAgain() throws Exception {
        Path cache = work.resolve("cache");
        Path library = loadedFromCache(runHost(cache));
        Path folder = library.getParent();
        assertEquals(cache, folder.getParent());
        assertTrue(folder.getFileName().toString().matches("\\Q" + BuildInfo.VERSION + "\\E-[0-9a-f]{16}"),
                folder.toString());
        assertFolderHoldsTheJarsFiles(folder);

        BasicFileAttributes before = Files.readAttributes(library, BasicFileAttributes.class);
        assertEquals(library, loadedFromCache(runHost(cache)));
        BasicFileAttributes after = Files.readAttributes(library, BasicFileAttributes.class);
        assertEquals(before.fileKey(), after.fileKey(), "the library was replaced");
        assertEquals(before.lastModifiedTime(), after.lastModifiedTime(), "the library was written again");
    }

    @Test
    void jvmsExtractingAtOnceShareOneCopy() throws Exception {
        Path cache = work.resolve("cache");
        List<Process> hosts = new ArrayList<>();
        List<Path> outputs = new ArrayList<>();
        for (int i = 0; i < 4; ++i) {
            outputs.add(work.resolve("host" + i + ".txt"));
            hosts.add(startHost(cache, outputs.get(i)));
        }
        Path library = null;
        for (int i = 0; i < hosts.size(); ++i) {
            Path loaded = loadedFromCache(finish(hosts.get(i), outputs.get(i)));
            if (library == null) {
                library = loaded;
            }
            assertEquals(library, loaded, "two JVMs loaded different copies");
        }
        assertFolderHoldsTheJarsFiles(library.getParent());
    }

    // Whatever made the file differ, it may be loaded in another JVM: the
    // loader neither trusts it nor writes over it.
    @Test
    void aCopyThatDiffersIsNeitherLoadedNorReplaced() throws Exception {
        Path cache = work.resolve("cache");
        Path library = loadedFromCache(runHost(cache));
        byte[] damaged = "not a library".getBytes(StandardCharsets.US_ASCII);
        Files.write(library, damaged);

        Path tmp = Files.createDirectories(work.resolve("tmp"));
        String output = runHost(cache, "-Djava.io.tmpdir=" + tmp);
        String loaded = loadedFrom(output);
        assertTrue(loaded.startsWith(tmp.toString()), output);
        assertArrayEquals(damaged, Files.readAllBytes(library), "the differing copy was written over");
    }

    @Test
    void aCacheThatCannotBeWrittenGivesWayToAFolderOfTheProcess() throws Exception {
        Path notAFolder = Files.createFile(work.resolve("file"));
        Path tmp = Files.createDirectories(work.resolve("tmp"));
        String output = runHost(notAFolder.resolve("cache"), "-Djava.io.tmpdir=" + tmp);
        assertTrue(loadedFrom(output).startsWith(tmp.toString()), output);
        // Linux lets a loaded library go, so nothing of the folder outlives the JVM.
        try (Stream<Path> left = Files.list(tmp)) {
            assertEquals(Arrays.asList(), left.collect(Collectors.toList()));
        }
    }

    @Test
    void aCacheFolderThatIsNoPathGivesWayToAFolderOfTheProcess() throws Exception {
        Path tmp = Files.createDirectories(work.resolve("tmp"));
        Path output = work.resolve("host.txt");
        String text = finish(startHost(work.resolve("cache"), output, Arrays.asList("nul-in-cache-dir"),
                "-Djava.io.tmpdir=" + tmp), output);
        assertTrue(loadedFrom(text).startsWith(tmp.toString()), text);
    }

    @Test
    void theLibraryPathPropertyComesFirst() throws Exception {
        Path cache = work.resolve("cache");
        File libraryDir = new File(System.getProperty("ferrowin.test.libraryDir"));
        String output = runHost(cache, "-D" + LibraryLoader.LIBRARY_PATH_PROPERTY + "=" + libraryDir);
        assertEquals(new File(libraryDir, "libferrowin.so").getAbsolutePath(), loadedFrom(output));
        assertFalse(Files.exists(cache), "the natives jar was extracted although the property named the library");
    }

    // A place that has a file which will not load is passed over, not the end.
    @Test
    void aLibraryThatWillNotLoadGivesWayToTheNextPlace() throws Exception {
        Path broken = Files.createDirectories(work.resolve("broken"));
        Files.write(broken.resolve("libferrowin.so"), "not a library".getBytes(StandardCharsets.US_ASCII));
        Path cache = work.resolve("cache");
        String output = runHost(cache, "-D" + LibraryLoader.LIBRARY_PATH_PROPERTY + "=" + broken);
        assertEquals(cache, loadedFromCache(output).getParent().getParent());
    }

    private static void assertFolderHoldsTheJarsFiles(Path folder) throws IOException {
        try (Stream<Path> listed = Files.list(folder)) {
            assertEquals(FILES, listed.map(path -> path.getFileName().toString()).sorted().collect(Collectors.toList()),
                    "the cache folder holds other files (half-written ones?)");
        }
        try (ZipFile jar = new ZipFile(System.getProperty("ferrowin.test.nativesJar"))) {
            for (String name : FILES) {
                ZipEntry entry = jar.getEntry(NATIVES + name);
                try (InputStream in = jar.getInputStream(entry)) {
                    assertArrayEquals(readAll(in), Files.readAllBytes(folder.resolve(name)), name);
                }
            }
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {
        java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
        byte[] buffer = new byte[65536];
        for (int n; (n = in.read(buffer)) > 0;) {
            out.write(buffer, 0, n);
        }
        return out.toByteArray();
    }

    private static Path loadedFromCache(String output) {
        return new File(loadedFrom(output)).toPath();
    }

    private static String loadedFrom(String output) {
        assertTrue(output.contains("\npresented\n"), output);
        for (String line : output.split("\n")) {
            if (line.startsWith("loaded from ")) {
                return line.substring("loaded from ".length());
            }
        }
        throw new AssertionError("no \"loaded from\" line:\n" + output);
    }

    private String runHost(Path cache, String... extra) throws Exception {
        Path output = work.resolve("host.txt");
        return finish(startHost(cache, output, extra), output);
    }

    private static Process startHost(Path cache, Path output, String... extra) throws IOException {
        return startHost(cache, output, Arrays.<String>asList(), extra);
    }

    private static Process startHost(Path cache, Path output, List<String> hostArguments, String... extra)
            throws IOException {
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
        // The grant this JVM had, where it had one.
        for (String argument : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
            if (argument.startsWith("--enable-native-access=")) {
                command.add("--enable-native-access=ALL-UNNAMED");
            }
        }
        command.add("-Xcheck:jni");
        command.add("-D" + LibraryLoader.CACHE_DIR_PROPERTY + "=" + cache);
        command.addAll(Arrays.asList(extra));
        command.add("-cp");
        command.add(String.join(File.pathSeparator, System.getProperty("ferrowin.test.productJar"),
                System.getProperty("ferrowin.test.nativesJar"), System.getProperty("ferrowin.test.hostClasses")));
        command.add(NativesJarHost.class.getName());
        command.addAll(hostArguments);
        return new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(output.toFile()).start();
    }

    // The bound only keeps a hung JVM from hanging the suite.
    private static String finish(Process host, Path output) throws Exception {
        assertTrue(host.waitFor(60, TimeUnit.SECONDS), "the host JVM did not end");
        String text = "\n" + new String(Files.readAllBytes(output), StandardCharsets.UTF_8);
        assertEquals(0, host.exitValue(), text);
        assertFalse(text.contains("\nWARNING"), "the host JVM warned:" + text);
        return text;
    }
}

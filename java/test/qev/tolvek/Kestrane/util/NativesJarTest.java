package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.nio.file.attribute.UserPrincipalNotFoundException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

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
        String first = runHost(cache);
        Path library = loadedFromCache(first);
        Path folder = library.getParent();
        assertEquals(cache, folder.getParent());
        assertTrue(folder.getFileName().toString().matches("\\Q" + BuildInfo.VERSION + "\\E-[0-9a-f]{16}"),
                folder.toString());
        assertFolderHoldsTheJarsFiles(folder);
        assertEveryNativeMappedFrom(folder, first);
        assertFalse(first.contains("\nlogged "), first);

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
    // loader neither trusts it nor writes over it, and says so once.
    @Test
    void aCopyThatDiffersIsNeitherLoadedNorReplaced() throws Exception {
        Path cache = work.resolve("cache");
        Path library = loadedFromCache(runHost(cache));
        byte[] damaged = "not a library".getBytes(StandardCharsets.US_ASCII);
        Files.write(library, damaged);

        Path tmp = Files.createDirectories(work.resolve("tmp"));
        String output = runHost(cache, "-Djava.io.tmpdir=" + tmp);
        Path loaded = loadedFromCache(output);
        assertTrue(loaded.startsWith(tmp), output);
        assertEveryNativeMappedFrom(loaded.getParent(), output);
        assertArrayEquals(damaged, Files.readAllBytes(library), "the differing copy was written over");

        List<String> logged = logged(output);
        assertEquals(1, logged.size(), output);
        assertTrue(logged.get(0).startsWith("logged WARNING by qev.tolvek.Kestrane.util: "), output);
        assertTrue(logged.get(0).contains(library.toString()), "the differing file is not named: " + output);
        assertTrue(logged.get(0).contains(loaded.getParent().toString()), "the folder used is not named: " + output);
    }

    // A cache folder that several users share serves each of them.
    @ParameterizedTest(name = "umask {0}")
    @CsvSource({"022, rw-r--r--", "002, rw-rw-r--"})
    void cacheFilesHaveThePermissionsOfTheUsersDefaults(String umask, String expected) throws Exception {
        Path cache = work.resolve("cache");
        Path output = work.resolve("host.txt");
        Path folder = loadedFromCache(finish(startHost(new Host(cache, output).umask(umask)), output)).getParent();
        for (String name : FILES) {
            assertEquals(expected, PosixFilePermissions.toString(Files.getPosixFilePermissions(folder.resolve(name))),
                    name);
        }
    }

    @Test
    void aFolderLeftByAJvmEndedByForceIsRemovedAtTheNextStart() throws Exception {
        Path tmp = Files.createDirectories(work.resolve("tmp"));
        Path noCache = Files.createFile(work.resolve("file")).resolve("cache");
        Path output = work.resolve("killed.txt");
        Process killed = startHost(new Host(noCache, output).arguments("wait").jvm("-Djava.io.tmpdir=" + tmp));
        Path left;
        try {
            left = loadedFromCache(awaitLine(killed, output, "waiting")).getParent();
            assertTrue(left.startsWith(tmp), left.toString());
            // Not while its process lives.
            loadedFrom(runHost(noCache, "-Djava.io.tmpdir=" + tmp));
            assertTrue(Files.exists(left.resolve("libferrowin.so")), "a live process's folder was removed");
        } finally {
            killed.destroyForcibly();
            assertTrue(killed.waitFor(60, TimeUnit.SECONDS), "the host JVM did not end");
        }
        assertTrue(Files.exists(left.resolve("libferrowin.so")), "the folder went with its JVM: nothing to test");

        loadedFrom(runHost(work.resolve("cache"), "-Djava.io.tmpdir=" + tmp));
        assertFalse(Files.exists(left), "the folder of the JVM ended by force is still there");
        assertEquals(new TreeSet<String>(), names(tmp));
    }

    // What a process's id and start in the name tell, read against the live
    // processes; everything else is kept.
    @Test
    void onlyPrivateFoldersOfProcessesThatAreGoneAreRemoved() throws Exception {
        Path tmp = Files.createDirectories(work.resolve("tmp"));
        long gone = endedProcess();
        ProcessHandle self = ProcessHandle.current();
        long selfStart = self.info().startInstant().get().toEpochMilli();
        String base = "ferrowin-0.0.1-0123456789abcdef-";
        privateFolder(tmp, base + "pid" + gone + "-start" + selfStart + "-1");
        privateFolder(tmp, base + "pid" + gone + "-nostart-2");
        // The pid taken over by a process that started an hour later.
        privateFolder(tmp, base + "pid" + self.pid() + "-start" + (selfStart - 3600_000) + "-3");
        privateFolder(tmp, base + "pid" + self.pid() + "-start" + selfStart + "-4");
        // A Java 8 JVM's, whose start no JVM reads alike.
        privateFolder(tmp, base + "pid" + self.pid() + "-nostart-5");
        privateFolder(tmp, "ferrowin-0.0.1-0123456789abcdef-6");
        Files.createDirectories(privateFolder(tmp, base + "pid" + gone + "-nostart-7").resolve("inner"));
        Files.createSymbolicLink(tmp.resolve(base + "pid" + gone + "-nostart-8"), privateFolder(work, "target"));

        loadedFrom(runHost(work.resolve("cache"), "-Djava.io.tmpdir=" + tmp));
        assertEquals(new TreeSet<String>(Arrays.asList(base + "pid" + self.pid() + "-start" + selfStart + "-4",
                base + "pid" + self.pid() + "-nostart-5", "ferrowin-0.0.1-0123456789abcdef-6",
                base + "pid" + gone + "-nostart-7", base + "pid" + gone + "-nostart-8")), names(tmp));
        assertTrue(Files.exists(work.resolve("target").resolve("libferrowin.so")), "a link's target was emptied");
    }

    @Test
    void anotherUsersFolderIsKept() throws Exception {
        UserPrincipal other;
        try {
            other = work.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody");
        } catch (UserPrincipalNotFoundException e) {
            other = null;
        }
        Assumptions.assumeTrue(other != null, "SKIPPED: this system has no user nobody");
        Path tmp = Files.createDirectories(work.resolve("tmp"));
        String name = "ferrowin-0.0.1-0123456789abcdef-pid" + endedProcess() + "-nostart-1";
        Path folder = privateFolder(tmp, name);
        try {
            Files.setOwner(folder, other);
        } catch (IOException e) {
            Assumptions.abort("SKIPPED: only root can give a folder to another user here: " + e);
        }
        loadedFrom(runHost(work.resolve("cache"), "-Djava.io.tmpdir=" + tmp));
        assertEquals(new TreeSet<String>(Arrays.asList(name)), names(tmp));
    }

    // On Linux with the Windows natives jar alone, and with none.
    @Test
    void theNativesFoundAndThisJvmsPlatformAreNamed() throws Exception {
        Path windowsJar = work.resolve("ferrowin-natives-windows-x64.jar");
        Manifest manifest = new Manifest();
        manifest.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
        manifest.getMainAttributes().put(Attributes.Name.IMPLEMENTATION_TITLE, "ferrowin natives for windows-x64");
        try (OutputStream file = Files.newOutputStream(windowsJar);
                JarOutputStream jar = new JarOutputStream(file, manifest)) {
            String folder = LibraryLoader.NATIVES_RESOURCE + "windows-x64/";
            jar.putNextEntry(new JarEntry(folder + "libraries"));
            jar.write("ferrowin.dll\n".getBytes(StandardCharsets.US_ASCII));
            jar.putNextEntry(new JarEntry(folder + "ferrowin.dll"));
            jar.write("MZ".getBytes(StandardCharsets.US_ASCII));
        }
        Path output = work.resolve("host.txt");
        String withWindows = finish(startHost(new Host(work.resolve("cache"), output)
                .classPath(System.getProperty("ferrowin.test.productJar"), windowsJar.toString(),
                        System.getProperty("ferrowin.test.hostClasses"))), output);
        String withNone = finish(startHost(new Host(work.resolve("cache"), output)
                .classPath(System.getProperty("ferrowin.test.productJar"),
                        System.getProperty("ferrowin.test.hostClasses"))), output);
        String runsOn = "; this JVM runs on linux-x64 (os.name " + System.getProperty("os.name") + ", os.arch "
                + System.getProperty("os.arch") + ")";
        assertTrue(withWindows.contains("no natives jar for linux-x64 on the class path; natives found: windows-x64 ("
                + windowsJar + ")" + runsOn), withWindows);
        assertTrue(withNone.contains("no natives jar for linux-x64 on the class path; natives found: none" + runsOn),
                withNone);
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

    // Each of the jar's libraries as the process mapped it: from that folder
    // and nowhere else, and the library where the loader says.
    private static void assertEveryNativeMappedFrom(Path folder, String output) throws IOException {
        // The private folder goes with its JVM.
        Path real = folder.getParent().toRealPath().resolve(folder.getFileName());
        for (String name : FILES) {
            List<String> mapped = Arrays.stream(output.split("\n"))
                    .filter(line -> line.startsWith("mapped ") && line.endsWith("/" + name))
                    .map(line -> line.substring("mapped ".length()))
                    .collect(Collectors.toList());
            assertEquals(Arrays.asList(real.resolve(name).toString()), mapped, output);
        }
        Path location = new File(loadedFrom(output)).toPath();
        assertEquals(real.resolve("libferrowin.so"), location.getParent().getParent().toRealPath()
                .resolve(location.getParent().getFileName()).resolve(location.getFileName()));
    }

    private static List<String> logged(String output) {
        return Arrays.stream(output.split("\n")).filter(line -> line.startsWith("logged ")).collect(Collectors.toList());
    }

    private static Set<String> names(Path folder) throws IOException {
        try (Stream<Path> listed = Files.list(folder)) {
            return listed.map(path -> path.getFileName().toString()).collect(Collectors.toCollection(TreeSet::new));
        }
    }

    // A folder holding what a private folder holds.
    private static Path privateFolder(Path parent, String name) throws IOException {
        Path folder = Files.createDirectories(parent.resolve(name));
        Files.write(folder.resolve("libferrowin.so"), new byte[] {0x7f, 'E', 'L', 'F'});
        return folder;
    }

    // The pid of a process that has ended and been reaped.
    private static long endedProcess() throws Exception {
        Process ended = new ProcessBuilder("true").start();
        assertTrue(ended.waitFor(60, TimeUnit.SECONDS));
        assertFalse(ProcessHandle.of(ended.pid()).isPresent(), "the pid is in use again");
        return ended.pid();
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
        return startHost(new Host(cache, output).arguments(hostArguments.toArray(new String[0])).jvm(extra));
    }

    /** A host JVM to start: by default with the jars and the host classes, as the suite built them. */
    private static final class Host {
        final Path cache;
        final Path output;
        List<String> classPath = Arrays.asList(System.getProperty("ferrowin.test.productJar"),
                System.getProperty("ferrowin.test.nativesJar"), System.getProperty("ferrowin.test.hostClasses"));
        List<String> jvm = new ArrayList<>();
        List<String> arguments = new ArrayList<>();
        String umask;

        Host(Path cache, Path output) {
            this.cache = cache;
            this.output = output;
        }

        Host classPath(String... entries) {
            classPath = Arrays.asList(entries);
            return this;
        }

        Host jvm(String... options) {
            jvm.addAll(Arrays.asList(options));
            return this;
        }

        Host arguments(String... hostArguments) {
            arguments.addAll(Arrays.asList(hostArguments));
            return this;
        }

        Host umask(String mask) {
            umask = mask;
            return this;
        }
    }

    private static Process startHost(Host host) throws IOException {
        List<String> command = new ArrayList<>();
        if (host.umask != null) {
            command.addAll(Arrays.asList("sh", "-c", "umask " + host.umask + " && exec \"$@\"", "sh"));
        }
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
        // The grant this JVM had, where it had one.
        for (String argument : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
            if (argument.startsWith("--enable-native-access=")) {
                command.add("--enable-native-access=ALL-UNNAMED");
            }
        }
        command.add("-Xcheck:jni");
        command.add("-D" + LibraryLoader.CACHE_DIR_PROPERTY + "=" + host.cache);
        command.addAll(host.jvm);
        command.add("-cp");
        command.add(String.join(File.pathSeparator, host.classPath));
        command.add(NativesJarHost.class.getName());
        command.addAll(host.arguments);
        return new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(host.output.toFile()).start();
    }

    // The bound only keeps a hung JVM from hanging the suite.
    private static String awaitLine(Process host, Path output, String line) throws Exception {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (System.nanoTime() < deadline) {
            String text = "\n" + new String(Files.readAllBytes(output), StandardCharsets.UTF_8);
            if (text.contains("\n" + line + "\n")) {
                return text;
            }
            assertTrue(host.isAlive(), "the host JVM ended early:" + text);
            Thread.sleep(50);
        }
        throw new AssertionError("the host JVM did not print \"" + line + "\" in time");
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

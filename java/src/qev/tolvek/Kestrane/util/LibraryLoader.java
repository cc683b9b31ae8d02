package qev.tolvek.Kestrane.util;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * Loads the native library once per class loader and remembers why it could
 * not, so that every later use sees the same reason instead of a
 * {@link NoClassDefFoundError} from a class whose initialiser failed.
 *
 * <p>It tries three places in turn: the folder named by the system property
 * {@value #LIBRARY_PATH_PROPERTY}, {@code System.loadLibrary("ferrowin")},
 * and the natives jar on the class path. A natives jar holds, under
 * {@code qev/tolvek/Kestrane/util/natives/<os>-<arch>/}, the list
 * {@code libraries} (one file name a line, in load order, the library last)
 * and those files. They are extracted to a per-user cache folder named after
 * the version and their content hash and loaded from there.
 */
final class LibraryLoader {
    /** A folder that holds the library; tried first. */
    static final String LIBRARY_PATH_PROPERTY = "ferrowin.library.path";
    /** Where natives from the class path are extracted, in place of the per-user cache folder. */
    static final String CACHE_DIR_PROPERTY = "ferrowin.cache.dir";
    /** The folder inside a natives jar; the platform's name follows it. */
    static final String NATIVES_RESOURCE = "qev/tolvek/Kestrane/util/natives/";

    // Set while FAILURE is computed, so declared before it.
    private static String loadedFrom;
    private static final Throwable FAILURE = load();

    private LibraryLoader() {
    }

    /**
     * Why the library could not be loaded.
     *
     * @return the loader's error, or {@code null} once the library is loaded
     */
    static Throwable failure() {
        return FAILURE;
    }

    /**
     * Where the library was loaded from, for a report.
     *
     * @return the file, or the {@code System.loadLibrary} call, or
     *     {@code null} when it was not loaded
     */
    static String loadedFrom() {
        return FAILURE == null ? loadedFrom : null;
    }

    private static Throwable load() {
        List<String> tried = new ArrayList<String>();
        List<Throwable> errors = new ArrayList<Throwable>();
        if (fromLibraryPathProperty(tried, errors) || fromJavaLibraryPath(tried, errors)
                || fromClassPath(tried, errors)) {
            return null;
        }
        StringBuilder message = new StringBuilder("ferrowin was not found or would not load; tried ");
        for (int i = 0; i < tried.size(); ++i) {
            message.append(i == 0 ? "" : "; ").append(i + 1).append(") ").append(tried.get(i));
        }
        UnsatisfiedLinkError failure = new UnsatisfiedLinkError(message.toString());
        for (Throwable error : errors) {
            failure.addSuppressed(error);
        }
        return failure;
    }

    private static boolean fromLibraryPathProperty(List<String> tried, List<Throwable> errors) {
        String folder = System.getProperty(LIBRARY_PATH_PROPERTY);
        if (folder == null || folder.isEmpty()) {
            tried.add("-D" + LIBRARY_PATH_PROPERTY + ": not set");
            return false;
        }
        File file = new File(folder, System.mapLibraryName("ferrowin")).getAbsoluteFile();
        if (!file.isFile()) {
            tried.add("-D" + LIBRARY_PATH_PROPERTY + ": no file " + file);
            return false;
        }
        return loadFile(file.getPath(), "-D" + LIBRARY_PATH_PROPERTY + ": " + file, tried, errors);
    }

    // A RuntimeException too: a JVM that denies native access throws
    // IllegalCallerException, and a security manager SecurityException.
    // Restricted from JDK 24 on; the host grants native access (docs/host-guide.md).
    @SuppressWarnings("restricted")
    private static boolean fromJavaLibraryPath(List<String> tried, List<Throwable> errors) {
        try {
            System.loadLibrary("ferrowin");
            loadedFrom = "System.loadLibrary(\"ferrowin\")";
            return true;
        } catch (LinkageError | RuntimeException e) {
            tried.add("System.loadLibrary(\"ferrowin\"): " + e.getMessage());
            errors.add(e);
            return false;
        }
    }

    @SuppressWarnings("restricted")
    private static boolean loadFile(String path, String place, List<String> tried, List<Throwable> errors) {
        try {
            System.load(path);
            loadedFrom = path;
            return true;
        } catch (LinkageError | RuntimeException e) {
            tried.add(place + ": " + e.getMessage());
            errors.add(e);
            return false;
        }
    }

    private static boolean fromClassPath(List<String> tried, List<Throwable> errors) {
        String platform = platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
        String folder = NATIVES_RESOURCE + platform + "/";
        String place = "class path (" + folder + ")";
        List<Native> natives;
        try {
            natives = readNatives(folder);
        } catch (IOException e) {
            tried.add(place + ": " + e.getMessage());
            errors.add(e);
            return false;
        }
        if (natives == null) {
            tried.add(place + ": no natives jar for " + platform + " on the class path");
            return false;
        }
        String version = BuildInfo.VERSION + "-" + contentHash(natives).substring(0, 16);
        Path loadFrom = null;
        String cacheProblem;
        try {
            loadFrom = cacheFolder(platform, System.getProperty(CACHE_DIR_PROPERTY), System.getProperty("user.home", "."),
                    System.getenv("LOCALAPPDATA"), System.getenv("XDG_CACHE_HOME")).resolve(version);
            cacheProblem = extractToCache(natives, loadFrom);
        } catch (InvalidPathException e) {
            // A setting the file system cannot name (on Windows, a stray
            // quote from the command line): the process's own folder takes
            // the natives, where the class would otherwise fail to initialise.
            cacheProblem = "the cache folder is not a path here: " + e.getMessage();
        }
        if (cacheProblem != null) {
            try {
                loadFrom = extractToOwnFolder(natives, version);
            } catch (IOException e) {
                tried.add(place + ": " + cacheProblem + "; a temporary folder failed too: " + e);
                errors.add(e);
                return false;
            }
        }
        for (Native item : natives) {
            String prefix = place + " extracted to " + loadFrom.resolve(item.name)
                    + (cacheProblem == null ? "" : " (" + cacheProblem + ")");
            if (!loadFile(loadFrom.resolve(item.name).toString(), prefix, tried, errors)) {
                return false;
            }
        }
        return true;
    }

    // Where the cache cannot take the files: a folder no other process
    // writes to (owner-only where the file system has permissions). Windows
    // keeps a loaded DLL, and with it the folder, past the process's end.
    private static Path extractToOwnFolder(List<Native> natives, String version) throws IOException {
        Path folder = Files.createTempDirectory("ferrowin-" + version + "-");
        // Deleted in the reverse order of these calls: the files, then the folder.
        folder.toFile().deleteOnExit();
        for (Native item : natives) {
            Path file = folder.resolve(item.name);
            Files.write(file, item.bytes);
            file.toFile().deleteOnExit();
        }
        return folder;
    }

    /** One file of the natives jar. */
    private static final class Native {
        final String name;
        final byte[] bytes;
        final byte[] sha256;

        Native(String name, byte[] bytes) {
            this.name = name;
            this.bytes = bytes;
            this.sha256 = sha256(bytes);
        }
    }

    /**
     * The natives folder for a JVM's {@code os.name} and {@code os.arch}.
     *
     * @return for instance {@code "windows-x64"}
     */
    static String platform(String osNameProperty, String osArchProperty) {
        String os = osNameProperty.toLowerCase(Locale.ROOT);
        String arch = osArchProperty.toLowerCase(Locale.ROOT);
        String osName = os.startsWith("windows") ? "windows" : os.startsWith("linux") ? "linux" : os.replace(' ', '_');
        String archName = arch.equals("amd64") || arch.equals("x86_64") ? "x64" : arch;
        return osName + "-" + archName;
    }

    // Null when the class path has no natives for this platform.
    private static List<Native> readNatives(String folder) throws IOException {
        byte[] list = readResource(folder + "libraries");
        if (list == null) {
            return null;
        }
        List<Native> natives = new ArrayList<Native>();
        for (String line : new String(list, StandardCharsets.UTF_8).split("\n")) {
            String name = line.trim();
            if (name.isEmpty()) {
                continue;
            }
            if (!isPlainFileName(name)) {
                throw new IOException(folder + "libraries names " + name + ", which is not a plain file name");
            }
            byte[] bytes = readResource(folder + name);
            if (bytes == null) {
                throw new IOException(folder + "libraries names " + name + ", which the jar lacks");
            }
            natives.add(new Native(name, bytes));
        }
        if (natives.isEmpty()) {
            throw new IOException(folder + "libraries names no file");
        }
        return natives;
    }

    /**
     * Whether a name from the natives jar's list stays a file of the folder it
     * is extracted to. Besides the separators, Windows reads a colon as a
     * drive ({@code C:x.dll} is relative to that drive's current folder) or
     * as a stream of another file.
     *
     * @return {@code true} for letters, digits, {@code _}, {@code -} and
     *     dots, not leading
     */
    static boolean isPlainFileName(String name) {
        return name.matches("[A-Za-z0-9_-][A-Za-z0-9._-]*");
    }

    private static byte[] readResource(String name) throws IOException {
        ClassLoader loader = LibraryLoader.class.getClassLoader();
        InputStream in = loader == null ? ClassLoader.getSystemResourceAsStream(name) : loader.getResourceAsStream(name);
        if (in == null) {
            return null;
        }
        try {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[65536];
            for (int n; (n = in.read(buffer)) > 0;) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        } finally {
            in.close();
        }
    }

    /**
     * The per-user folder that natives are extracted to: the configured one,
     * else Windows' local application data, else the XDG cache folder.
     *
     * @return an absolute path
     */
    static Path cacheFolder(String platform, String configured, String home, String localAppData,
            String xdgCache) {
        if (configured != null && !configured.isEmpty()) {
            return Paths.get(configured).toAbsolutePath();
        }
        if (platform.startsWith("windows-")) {
            Path base = absoluteOrNull(localAppData);
            return (base != null ? base : Paths.get(home, "AppData", "Local")).resolve("ferrowin").resolve("natives")
                    .toAbsolutePath();
        }
        Path base = absoluteOrNull(xdgCache);
        return (base != null ? base : Paths.get(home, ".cache")).resolve("ferrowin").resolve("natives")
                .toAbsolutePath();
    }

    // The XDG base directory rules take a relative value as invalid, to be
    // ignored: it would put the cache wherever the JVM was started.
    private static Path absoluteOrNull(String variable) {
        if (variable == null || variable.isEmpty()) {
            return null;
        }
        Path path = Paths.get(variable);
        return path.isAbsolute() ? path : null;
    }

    /**
     * Puts each file into the cache folder unless a copy with the same
     * content is there. A file once in place is never written again: another
     * JVM may have it loaded (Windows refuses to replace a loaded DLL, and
     * Linux would map the new bytes into nobody). Each file is written whole
     * under a name of its own and then linked or moved to its name in one
     * step, so no JVM ever sees part of one.
     *
     * @return {@code null} when every file is in place, else why not
     */
    private static String extractToCache(List<Native> natives, Path folder) {
        for (Native item : natives) {
            Path target = folder.resolve(item.name);
            try {
                if (!Files.exists(target)) {
                    Files.createDirectories(folder);
                    place(item, target);
                }
                if (!Arrays.equals(sha256(Files.readAllBytes(target)), item.sha256)) {
                    return target + " is there but its content differs from the jar's; it was left alone";
                }
            } catch (IOException | RuntimeException e) {
                return "the cache folder could not take " + target + ": " + e;
            }
        }
        return null;
    }

    private static void place(Native item, Path target) throws IOException {
        Path part = Files.createTempFile(target.getParent(), item.name + ".", ".part");
        try {
            // On the disk before its name is: a file once named is never
            // written again, so a crash must not leave a name on part of one.
            FileChannel out = FileChannel.open(part, StandardOpenOption.WRITE);
            try {
                for (ByteBuffer bytes = ByteBuffer.wrap(item.bytes); bytes.hasRemaining();) {
                    out.write(bytes);
                }
                out.force(true);
            } finally {
                out.close();
            }
            try {
                // A hard link never replaces a file that another JVM put there first.
                Files.createLink(target, part);
            } catch (FileAlreadyExistsException e) {
                return;
            } catch (UnsupportedOperationException | IOException e) {
                moveUnlessPresent(part, target);
            }
        } finally {
            Files.deleteIfExists(part);
        }
    }

    // Where the file system has no hard links. Windows refuses to move over a
    // DLL in use, and should another JVM win the race on Linux, the rename
    // puts the same bytes under the name and leaves its mapped file as it is.
    private static void moveUnlessPresent(Path part, Path target) throws IOException {
        if (Files.exists(target)) {
            return;
        }
        try {
            Files.move(part, target, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            if (!Files.exists(target)) {
                throw e;
            }
        }
    }

    private static String contentHash(List<Native> natives) {
        MessageDigest digest = newSha256();
        for (Native item : natives) {
            digest.update(item.name.getBytes(StandardCharsets.UTF_8));
            digest.update((byte) 0);
            digest.update(item.sha256);
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : digest.digest()) {
            hex.append(String.format(Locale.ROOT, "%02x", b & 0xff));
        }
        return hex.toString();
    }

    private static byte[] sha256(byte[] bytes) {
        return newSha256().digest(bytes);
    }

    private static MessageDigest newSha256() {
        try {
            return MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            // Every Java platform has to provide SHA-256.
            throw new IllegalStateException(e);
        }
    }
}

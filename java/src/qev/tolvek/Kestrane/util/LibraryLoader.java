package qev.tolvek.Kestrane.util;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.management.ManagementFactory;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URI;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.Locale;
import java.util.Optional;
import java.util.concurrent.ThreadLocalRandom;
import java.util.function.LongUnaryOperator;
import java.util.jar.Attributes;
import java.util.jar.Manifest;
import java.util.logging.Level;
import java.util.logging.Logger;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Loads the native library once per class loader and remembers why it could
 * not, so that every later use sees the same reason instead of a
 * {@link NoClassDefFoundError} from a class whose initialiser failed.
 *
 * <p>Where the native methods link already (the host loaded the library
 * itself), it loads nothing; where the host named a place
 * ({@link FerrowinSurface#loadLibrary(Path)}), it tries that alone; else it
 * tries three places in turn: the folder named by the system property
 * {@value #LIBRARY_PATH_PROPERTY}, {@code System.loadLibrary("ferrowin")},
 * and the natives jar on the class path (or its module, resolved or not). A natives jar holds, under
 * {@code qev/tolvek/Kestrane/util/natives/<os>-<arch>/}, the list
 * {@code libraries} (one file name a line, in load order, the library last)
 * and those files. They are extracted to a per-user cache folder named after
 * the version and their content hash and loaded from there, or, where the
 * cache cannot take them, to a private folder of the process in the
 * temporary directory, whose name carries the process's id and start so that
 * a later JVM can remove it once that process is gone.
 */
final class LibraryLoader {
    /** A folder that holds the library; tried first. */
    static final String LIBRARY_PATH_PROPERTY = "ferrowin.library.path";
    /** Where natives from the class path are extracted, in place of the per-user cache folder. */
    static final String CACHE_DIR_PROPERTY = "ferrowin.cache.dir";
    /** The folder inside a natives jar; the platform's name follows it. */
    static final String NATIVES_RESOURCE = "qev/tolvek/Kestrane/util/natives/";
    /** The manifest title of a natives jar, followed by its platform. */
    static final String NATIVES_TITLE = "ferrowin natives for ";
    /** The module of a natives jar, from Java 9 on. */
    static final String NATIVES_MODULE = "qev.tolvek.Kestrane.util.natives";
    /** The start of a private folder's name in the temporary directory. */
    static final String PRIVATE_FOLDER_PREFIX = "ferrowin-";

    // What stands for a process in isStale's lookup, besides its start in
    // milliseconds since the epoch.
    static final long PROCESS_GONE = -1;
    static final long PROCESS_START_UNKNOWN = -2;
    static final long PROCESS_STATE_UNKNOWN = -3;

    // The same process's start as read by two JVMs: Linux derives it from the
    // boot time in whole seconds, which a stepped clock moves. A pid taken
    // over within this span of the first process's start is kept, never a
    // live process's folder removed.
    private static final long START_TOLERANCE_MILLIS = 2000;
    private static final Pattern PRIVATE_FOLDER = Pattern.compile(
            Pattern.quote(PRIVATE_FOLDER_PREFIX) + ".+-pid([0-9]{1,18})-(?:start([0-9]{1,18})|nostart)-[0-9]+");

    // Declared before FAILURE, which load() computes and which uses them.
    private static final Logger LOG = Logger.getLogger(
            LibraryLoader.class.getName().substring(0, LibraryLoader.class.getName().lastIndexOf('.')));
    // Guarded by LOCK; read without it once the first load has run.
    private static final Object LOCK = new Object();
    private static boolean attempted;
    private static volatile Throwable failure;
    private static volatile String loadedFrom;
    private static volatile boolean loadedByHost;

    private LibraryLoader() {
    }

    /**
     * Why the library could not be loaded. The first call loads it; after a
     * failure each call looks again for a library that the host has loaded
     * itself since.
     *
     * @return the loader's error, or {@code null} once the library is loaded
     */
    static Throwable failure() {
        Ferrowin.initialize();
        if (failure != null && isBound()) {
            synchronized (LOCK) {
                failure = null;
                loadedByHost = true;
            }
        }
        return failure;
    }

    /**
     * Where the library was loaded from.
     *
     * @return the absolute path of the library's file, or {@code null} when it
     *     was not loaded or the host loaded it itself
     */
    static String loadedFrom() {
        return failure() == null && !loadedByHost ? loadedFrom : null;
    }

    /**
     * The first load, from the places in turn, unless the host loaded the
     * library itself. Run by the initialiser of {@link Ferrowin}, whose native
     * method it calls to tell: another thread calling in here from outside
     * that initialiser would wait for the lock while holding what the
     * initialiser waits for.
     */
    static void loadOnce() {
        synchronized (LOCK) {
            if (attempted) {
                return;
            }
            attempted = true;
            if (isBound()) {
                loadedByHost = true;
                return;
            }
            failure = load(null);
        }
    }

    /**
     * Loads the library from a place the host names, in place of the places
     * the loader tries by itself.
     *
     * @return the file it was loaded from, or {@code null} where the host had
     *     loaded it itself
     * @throws SurfaceCreationException when it cannot be loaded from there
     * @throws IllegalStateException when it is loaded from another file
     *     already
     */
    static String loadFrom(Path folderOrFile) throws SurfaceCreationException {
        Path file = Files.isDirectory(folderOrFile)
                ? folderOrFile.resolve(System.mapLibraryName("ferrowin")) : folderOrFile;
        file = file.toAbsolutePath();
        synchronized (LOCK) {
            if (!attempted) {
                // Ferrowin's initialiser would load from the places; it is
                // to take this one.
                requested = file;
            }
        }
        Ferrowin.initialize();
        synchronized (LOCK) {
            if (failure != null) {
                if (isBound()) {
                    failure = null;
                    loadedByHost = true;
                } else {
                    Throwable again = load(file);
                    if (again != null) {
                        again.addSuppressed(failure);
                        failure = again;
                    } else {
                        failure = null;
                    }
                }
            }
            if (failure != null) {
                throw new SurfaceCreationException("the ferrowin library could not be loaded: " + failure, failure);
            }
            if (loadedByHost) {
                return null;
            }
            if (!samePath(loadedFrom, file)) {
                throw new IllegalStateException("the ferrowin library is loaded from " + loadedFrom + " already, not from "
                        + file);
            }
            return loadedFrom;
        }
    }

    // Set by loadFrom before the first load, which then tries it alone.
    private static Path requested;

    private static boolean samePath(String loaded, Path file) {
        try {
            return loaded != null && Paths.get(loaded).toRealPath().equals(file.toRealPath());
        } catch (IOException | RuntimeException e) {
            return loaded != null && Paths.get(loaded).toAbsolutePath().normalize().equals(file.normalize());
        }
    }

    // Whether the native methods link: true where a library of this class
    // loader (the host's own, loaded before) provides them.
    private static boolean isBound() {
        try {
            Ferrowin.nGetLastError();
            return true;
        } catch (UnsatisfiedLinkError e) {
            return false;
        }
    }

    private static Throwable load(Path file) {
        List<String> tried = new ArrayList<String>();
        List<Throwable> errors = new ArrayList<Throwable>();
        if (file == null) {
            file = requested;
        }
        if (file != null) {
            if (fromRequestedFile(file, tried, errors)) {
                return null;
            }
        } else if (fromLibraryPathProperty(tried, errors) || fromJavaLibraryPath(tried, errors)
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

    private static boolean fromRequestedFile(Path file, List<String> tried, List<Throwable> errors) {
        String place = "FerrowinSurface.loadLibrary(" + file + ")";
        if (!Files.isRegularFile(file)) {
            tried.add(place + ": no such file");
            return false;
        }
        return loadFile(file.toString(), place, tried, errors);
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

    // From JDK 24 on, the JVM warns at the first restricted call of a module
    // that has no native access, whether or not a library is found: the call
    // is made only where java.library.path holds the file.
    // A RuntimeException too: a JVM that denies native access throws
    // IllegalCallerException, and a security manager SecurityException.
    // Restricted from JDK 24 on; the host grants native access (docs/reference.md#java-usage).
    @SuppressWarnings("restricted")
    private static boolean fromJavaLibraryPath(List<String> tried, List<Throwable> errors) {
        String fileName = System.mapLibraryName("ferrowin");
        String path = System.getProperty("java.library.path", "");
        File found = findOnPath(path, fileName);
        if (found == null) {
            tried.add("System.loadLibrary(\"ferrowin\"): no ferrowin in java.library.path (no " + fileName + " in "
                    + (path.isEmpty() ? "an empty path" : path) + "), so not called");
            return false;
        }
        try {
            System.loadLibrary("ferrowin");
            loadedFrom = found.getPath();
            return true;
        } catch (LinkageError | RuntimeException e) {
            tried.add("System.loadLibrary(\"ferrowin\") (java.library.path holds " + found + "): " + e.getMessage()
                    + classLoaderHint(e));
            errors.add(e);
            return false;
        }
    }

    /**
     * The first file of that name in a search path as the JVM reads
     * {@code java.library.path}: entries split at the path separator, an
     * empty entry being the current folder.
     *
     * @return the absolute file, or {@code null} when no entry holds it
     */
    static File findOnPath(String path, String fileName) {
        if (path.isEmpty()) {
            return null;
        }
        for (String entry : path.split(Pattern.quote(File.pathSeparator), -1)) {
            File file = new File(entry.isEmpty() ? "." : entry, fileName);
            if (file.isFile()) {
                return file.getAbsoluteFile();
            }
        }
        return null;
    }

    @SuppressWarnings("restricted")
    private static boolean loadFile(String path, String place, List<String> tried, List<Throwable> errors) {
        try {
            System.load(path);
            loadedFrom = path;
            return true;
        } catch (LinkageError | RuntimeException e) {
            tried.add(place + ": " + e.getMessage() + classLoaderHint(e));
            errors.add(e);
            return false;
        }
    }

    // JNI binds a library to the one class loader that loaded it first.
    private static String classLoaderHint(Throwable e) {
        String message = e.getMessage();
        if (message == null || !message.contains("already loaded in another classloader")) {
            return "";
        }
        return " (a native library serves one class loader in a JVM: load ferrowin.jar once, in a class loader"
                + " that every user of it shares, such as the parent of a host's plugin loaders, not in each"
                + " plugin's own)";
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
            tried.add(place + ": no natives jar for " + platform + " on the class path; " + nativesFound()
                    + "; this JVM runs on " + platform + " (os.name " + System.getProperty("os.name") + ", os.arch "
                    + System.getProperty("os.arch") + ")");
            return false;
        }
        removeStalePrivateFolders();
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
            // Said once per JVM start: the loader runs once in the class
            // loader of the jar, and the library serves only one.
            LOG.warning("ferrowin: " + cacheProblem + "; the natives were extracted to the private folder "
                    + loadFrom + " instead, and are loaded from there");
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
    // keeps a loaded DLL, and with it the folder, past the process's end, and
    // a JVM ended by force deletes nothing: the name says whose it is, for
    // removeStalePrivateFolders.
    private static Path extractToOwnFolder(List<Native> natives, String version) throws IOException {
        long[] self = currentProcess();
        String owner = self == null ? "" : "pid" + self[0] + "-" + (self[1] >= 0 ? "start" + self[1] : "nostart") + "-";
        Path folder = Files.createTempDirectory(PRIVATE_FOLDER_PREFIX + version + "-" + owner);
        // Deleted in the reverse order of these calls: the files, then the folder.
        folder.toFile().deleteOnExit();
        for (Native item : natives) {
            Path file = folder.resolve(item.name);
            Files.write(file, item.bytes);
            file.toFile().deleteOnExit();
        }
        return folder;
    }

    /**
     * Whether a folder of the temporary directory is the private folder of a
     * process that is gone: its name carries the process's id and, where its
     * JVM could tell, its start. A folder whose process cannot be told gone
     * is kept, and so is one of another form.
     *
     * @param processes the start of a live process, in milliseconds since the
     *     epoch, or {@link #PROCESS_GONE}, {@link #PROCESS_START_UNKNOWN} for a
     *     live one whose start this JVM cannot read, or
     *     {@link #PROCESS_STATE_UNKNOWN} where it cannot tell either
     * @return {@code true} when the folder may be removed
     */
    static boolean isStale(String folderName, LongUnaryOperator processes) {
        Matcher name = PRIVATE_FOLDER.matcher(folderName);
        if (!name.matches()) {
            return false;
        }
        long start = processes.applyAsLong(Long.parseLong(name.group(1)));
        if (start == PROCESS_GONE) {
            return true;
        }
        if (start < 0 || name.group(2) == null) {
            return false;
        }
        // Another process took the pid over.
        return Math.abs(start - Long.parseLong(name.group(2))) > START_TOLERANCE_MILLIS;
    }

    // The private folders of processes ended by force, or on Windows of any
    // process, since a loaded DLL outlives its process's deleteOnExit. Only
    // this user's: on a shared temporary directory, and under root, another
    // user's folder is none of this JVM's business.
    private static void removeStalePrivateFolders() {
        try {
            Path temporary = Paths.get(System.getProperty("java.io.tmpdir"));
            UserPrincipal self = temporary.getFileSystem().getUserPrincipalLookupService()
                    .lookupPrincipalByName(System.getProperty("user.name"));
            try (DirectoryStream<Path> folders = Files.newDirectoryStream(temporary, PRIVATE_FOLDER_PREFIX + "*")) {
                for (Path folder : folders) {
                    if (Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)
                            && self.equals(Files.getOwner(folder, LinkOption.NOFOLLOW_LINKS))
                            && isStale(folder.getFileName().toString(), LibraryLoader::processStart)) {
                        removeFlatFolder(folder);
                    }
                }
            }
        } catch (IOException | RuntimeException e) {
            LOG.log(Level.FINE, "ferrowin: the temporary directory was not searched for stale private folders", e);
        }
    }

    // The loader writes files only into its folders; anything else in one
    // keeps it.
    private static void removeFlatFolder(Path folder) {
        try {
            try (DirectoryStream<Path> files = Files.newDirectoryStream(folder)) {
                for (Path file : files) {
                    if (!Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) {
                        return;
                    }
                }
            }
            try (DirectoryStream<Path> files = Files.newDirectoryStream(folder)) {
                for (Path file : files) {
                    Files.delete(file);
                }
            }
            Files.delete(folder);
            LOG.fine("ferrowin: removed " + folder + ", left by a process that is gone");
        } catch (IOException | RuntimeException e) {
            // Another JVM removing it too, or on Windows a DLL still loaded.
            LOG.log(Level.FINE, "ferrowin: " + folder + " was not removed", e);
        }
    }

    /**
     * This process's id and start, as {@code ProcessHandle} gives them from
     * Java 9 on; on Java 8 the id alone, whose start no JVM can read alike.
     *
     * @return the id and the start in milliseconds since the epoch (-1 when
     *     not known), or {@code null} when not even the id is known
     */
    private static long[] currentProcess() {
        try {
            Class<?> handleClass = Class.forName("java.lang.ProcessHandle");
            Object handle = handleClass.getMethod("current").invoke(null);
            long pid = (Long) handleClass.getMethod("pid").invoke(handle);
            return new long[] {pid, startOf(handleClass, handle)};
        } catch (ClassNotFoundException e) {
            // Java 8: the runtime's name is "pid@host" on the JVMs that have one.
            String name = ManagementFactory.getRuntimeMXBean().getName();
            int at = name.indexOf('@');
            try {
                return at > 0 ? new long[] {Long.parseLong(name.substring(0, at)), -1} : null;
            } catch (NumberFormatException notAPid) {
                return null;
            }
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }

    // For isStale: what this JVM can tell of another process.
    private static long processStart(long pid) {
        try {
            Class<?> handleClass = Class.forName("java.lang.ProcessHandle");
            Optional<?> handle = (Optional<?>) handleClass.getMethod("of", long.class).invoke(null, pid);
            if (!handle.isPresent() || !(Boolean) handleClass.getMethod("isAlive").invoke(handle.get())) {
                return PROCESS_GONE;
            }
            long start = startOf(handleClass, handle.get());
            return start >= 0 ? start : PROCESS_START_UNKNOWN;
        } catch (ClassNotFoundException e) {
            // Java 8 sees processes only where the system lists them in /proc.
            if (!Files.isDirectory(Paths.get("/proc/self"))) {
                return PROCESS_STATE_UNKNOWN;
            }
            return Files.exists(Paths.get("/proc", Long.toString(pid))) ? PROCESS_START_UNKNOWN : PROCESS_GONE;
        } catch (ReflectiveOperationException | RuntimeException e) {
            return PROCESS_STATE_UNKNOWN;
        }
    }

    private static long startOf(Class<?> handleClass, Object handle) throws ReflectiveOperationException {
        Object info = handleClass.getMethod("info").invoke(handle);
        Method startInstant = Class.forName("java.lang.ProcessHandle$Info", false, null).getMethod("startInstant");
        Optional<?> start = (Optional<?>) startInstant.invoke(info);
        return start.isPresent() ? ((Instant) start.get()).toEpochMilli() : -1;
    }

    // For a message: the platforms of the natives jars on the class path,
    // each with where it is.
    private static String nativesFound() {
        List<String> found = new ArrayList<String>();
        try {
            ClassLoader loader = LibraryLoader.class.getClassLoader();
            Enumeration<URL> manifests = loader == null ? ClassLoader.getSystemResources("META-INF/MANIFEST.MF")
                    : loader.getResources("META-INF/MANIFEST.MF");
            while (manifests.hasMoreElements()) {
                URL url = manifests.nextElement();
                InputStream in = url.openStream();
                try {
                    String title = new Manifest(in).getMainAttributes().getValue(Attributes.Name.IMPLEMENTATION_TITLE);
                    if (title != null && title.startsWith(NATIVES_TITLE)) {
                        found.add(title.substring(NATIVES_TITLE.length()) + " (" + jarOf(url) + ")");
                    }
                } finally {
                    in.close();
                }
            }
        } catch (IOException | RuntimeException e) {
            return "the natives jars on it could not be listed: " + e;
        }
        return "natives found: " + (found.isEmpty() ? "none" : String.join(", ", found));
    }

    // The jar of a manifest on the class path, as a file where it is one.
    private static String jarOf(URL manifest) {
        String text = manifest.toString().replaceFirst("^jar:(.*)!/META-INF/MANIFEST\\.MF$", "$1");
        try {
            URI uri = new URI(text);
            if ("file".equals(uri.getScheme())) {
                return Paths.get(uri).toString();
            }
        } catch (URISyntaxException | RuntimeException e) {
            // Shown as the URL.
        }
        return text;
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
        return in == null ? readFromNativesModule(name) : readAll(in);
    }

    /**
     * A file of the natives module that the boot layer left out. The module
     * has no package and exports nothing, so nothing requires it: in a
     * run-time image (jlink) it is no root, and on the module path it is
     * resolved only when named. Its files are read from the image, or from
     * the module path, all the same. Reflection keeps the class loadable on
     * Java 8, which has neither.
     *
     * @return the file's content, or {@code null} where there is no such
     *     module or file
     */
    private static byte[] readFromNativesModule(String name) throws IOException {
        try {
            Class<?> finderClass = Class.forName("java.lang.module.ModuleFinder");
            List<Object> finders = new ArrayList<Object>();
            finders.add(finderClass.getMethod("ofSystem").invoke(null));
            String modulePath = System.getProperty("jdk.module.path", "");
            if (!modulePath.isEmpty()) {
                List<Path> entries = new ArrayList<Path>();
                for (String entry : modulePath.split(Pattern.quote(File.pathSeparator))) {
                    if (!entry.isEmpty()) {
                        entries.add(Paths.get(entry));
                    }
                }
                finders.add(finderClass.getMethod("of", Path[].class).invoke(null,
                        (Object) entries.toArray(new Path[0])));
            }
            for (Object finder : finders) {
                Optional<?> module = (Optional<?>) finderClass.getMethod("find", String.class).invoke(finder,
                        NATIVES_MODULE);
                if (!module.isPresent()) {
                    continue;
                }
                Class<?> referenceClass = Class.forName("java.lang.module.ModuleReference");
                Class<?> readerClass = Class.forName("java.lang.module.ModuleReader");
                AutoCloseable reader = (AutoCloseable) referenceClass.getMethod("open").invoke(module.get());
                try {
                    Optional<?> file = (Optional<?>) readerClass.getMethod("open", String.class).invoke(reader, name);
                    if (file.isPresent()) {
                        return readAll((InputStream) file.get());
                    }
                } finally {
                    reader.close();
                }
            }
            return null;
        } catch (ClassNotFoundException e) {
            return null;
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof IOException) {
                throw (IOException) cause;
            }
            throw new IOException("the module " + NATIVES_MODULE + " could not be read: " + cause, cause);
        } catch (IOException e) {
            throw e;
        } catch (Exception e) {
            throw new IOException("the module " + NATIVES_MODULE + " could not be read: " + e, e);
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {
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
        Path part = createPart(item, target.getParent());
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

    // With the permissions the user's defaults give (the umask): another user
    // of a shared cache folder loads the same files. They hold nothing secret
    // and are never written again once named. Files.createTempFile would make
    // them the owner's alone.
    private static Path createPart(Native item, Path folder) throws IOException {
        for (int attempt = 0;; ++attempt) {
            Path part = folder.resolve(item.name + "." + Long.toUnsignedString(ThreadLocalRandom.current().nextLong())
                    + ".part");
            try {
                FileChannel.open(part, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE).close();
                return part;
            } catch (FileAlreadyExistsException e) {
                if (attempt == 100) {
                    throw e;
                }
            }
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

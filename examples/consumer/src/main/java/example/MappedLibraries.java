package example;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Where this process's libraries really came from, as the system lists its
 * mapped files in /proc/self/maps: the proof that the loader loaded what it
 * extracted, whatever it reports.
 */
final class MappedLibraries {
    private MappedLibraries() {
    }

    /** Prints "mapped: <file>" for each shared library mapped from outside the JVM's own folder. */
    static void print() {
        try {
            for (String file : outsideTheJvm()) {
                System.out.println("mapped: " + file);
            }
        } catch (IOException e) {
            System.out.println("mapped files unreadable: " + e);
        }
    }

    // None where the system has no /proc/self/maps (Windows).
    private static List<String> outsideTheJvm() throws IOException {
        Path maps = Paths.get("/proc/self/maps");
        List<String> files = new ArrayList<String>();
        if (!Files.exists(maps)) {
            return files;
        }
        String jvm = Paths.get(System.getProperty("java.home")).toRealPath() + "/";
        for (String line : Files.readAllLines(maps, StandardCharsets.UTF_8)) {
            // address, permissions, offset, device, inode, then the path,
            // which may hold spaces.
            String[] fields = line.trim().split("\\s+", 6);
            if (fields.length == 6 && fields[5].startsWith("/") && !fields[5].startsWith(jvm)
                    && fields[5].matches(".*\\.so(\\.[0-9.]+)?( \\(deleted\\))?") && !files.contains(fields[5])) {
                files.add(fields[5]);
            }
        }
        return files;
    }
}

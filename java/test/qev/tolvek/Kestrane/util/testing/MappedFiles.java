package qev.tolvek.Kestrane.util.testing;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * The files this process has mapped, as the system lists them in
 * /proc/self/maps: where each library really came from, whatever the loader
 * says.
 */
public final class MappedFiles {
    private MappedFiles() {
    }

    /**
     * The distinct mapped files outside the JVM's own folder, in the order
     * the system lists them; none where there is no /proc/self/maps.
     *
     * @return absolute paths, as the system resolved them
     */
    public static List<String> outsideTheJvm() throws IOException {
        Path maps = Paths.get("/proc/self/maps");
        List<String> files = new ArrayList<>();
        if (!Files.exists(maps)) {
            return files;
        }
        String jvm = Paths.get(System.getProperty("java.home")).toRealPath() + "/";
        for (String line : Files.readAllLines(maps, StandardCharsets.UTF_8)) {
            // address, permissions, offset, device, inode, then the path,
            // which may hold spaces.
            String[] fields = line.trim().split("\\s+", 6);
            if (fields.length == 6 && fields[5].startsWith("/") && !fields[5].startsWith(jvm)
                    && !files.contains(fields[5])) {
                files.add(fields[5]);
            }
        }
        return files;
    }
}

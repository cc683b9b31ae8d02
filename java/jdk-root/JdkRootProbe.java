import java.nio.file.Files;
import java.nio.file.Path;

/**
 * What a JVM sees of the system it runs on: its own folder, the release file
 * there, the Debian suite of its C library and whether its root is the JDK
 * root's. Run from source by the JVM under test.
 */
final class JdkRootProbe {
    private JdkRootProbe() {
    }

    public static void main(String[] args) throws Exception {
        Path home = Path.of(System.getProperty("java.home"));
        System.out.println("java.home: " + home);
        for (String line : Files.readAllLines(home.resolve("release"))) {
            if (line.startsWith("JAVA_VERSION=")) {
                System.out.println("release: " + line);
            }
        }
        for (String line : Files.readAllLines(Path.of("/etc/os-release"))) {
            if (line.startsWith("VERSION_CODENAME=")) {
                System.out.println("os-release: " + line);
            }
        }
        System.out.println("root marker: " + Files.exists(Path.of("/.ferrowin-jdk-root")));
    }
}

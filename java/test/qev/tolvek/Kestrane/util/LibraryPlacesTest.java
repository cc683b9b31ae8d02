package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Paths;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Which natives folder and which cache folder a JVM takes, for the systems
 * this machine cannot run: a Windows JVM's are only ever seen here.
 */
class LibraryPlacesTest {
    @ParameterizedTest(name = "{0} on {1}")
    @CsvSource({"Windows 10, amd64, windows-x64", "Windows 11, aarch64, windows-aarch64",
            "Linux, amd64, linux-x64", "Linux, x86_64, linux-x64", "Mac OS X, x86_64, mac_os_x-x64"})
    void theNativesFolderNamesTheSystemAndTheProcessor(String osName, String osArch, String expected) {
        assertEquals(expected, LibraryLoader.platform(osName, osArch));
    }

    // Empty cells stand for unset properties and variables.
    @ParameterizedTest(name = "{0}, configured {1}, LOCALAPPDATA {3}, XDG_CACHE_HOME {4}")
    @CsvSource({
            "windows-x64, , /home/u, /u/AppData/Local, /xdg, /u/AppData/Local/ferrowin/natives",
            "windows-x64, , /home/u, , /xdg, /home/u/AppData/Local/ferrowin/natives",
            "linux-x64, , /home/u, /u/AppData/Local, /xdg, /xdg/ferrowin/natives",
            "linux-x64, , /home/u, , , /home/u/.cache/ferrowin/natives",
            "linux-x64, , /home/u, , relative/xdg, /home/u/.cache/ferrowin/natives",
            "windows-x64, , /home/u, relative/Local, /xdg, /home/u/AppData/Local/ferrowin/natives",
            "windows-x64, /chosen, /home/u, /u/AppData/Local, /xdg, /chosen",
            "linux-x64, /chosen, /home/u, , /xdg, /chosen"})
    void theCacheFolderIsTheUsersOwn(String platform, String configured, String home, String localAppData,
            String xdgCache, String expected) {
        assertEquals(Paths.get(expected), LibraryLoader.cacheFolder(platform, configured, home, localAppData, xdgCache));
    }

    // A private folder's name against what this JVM tells of its process:
    // gone, alive since a start, alive since it cannot tell when (Java 8), or
    // nothing (Java 8 without /proc). The folder's process started at 1000000.
    @ParameterizedTest(name = "{0}, process {1}")
    @CsvSource({
            "ferrowin-0.1.0-0123456789abcdef-pid42-start1000000-7, gone, true",
            "ferrowin-0.1.0-0123456789abcdef-pid42-start1000000-7, 1000000, false",
            "ferrowin-0.1.0-0123456789abcdef-pid42-start1000000-7, 1001000, false",
            "ferrowin-0.1.0-0123456789abcdef-pid42-start1000000-7, 4600000, true",
            "ferrowin-0.1.0-0123456789abcdef-pid42-start1000000-7, start unknown, false",
            "ferrowin-0.1.0-0123456789abcdef-pid42-start1000000-7, cannot tell, false",
            "ferrowin-0.1.0-0123456789abcdef-pid42-nostart-7, gone, true",
            "ferrowin-0.1.0-0123456789abcdef-pid42-nostart-7, 4600000, false",
            "ferrowin-0.1.0-0123456789abcdef-pid42-nostart-7, cannot tell, false",
            "ferrowin-0.1.0-0123456789abcdef-7, gone, false",
            "other-0.1.0-0123456789abcdef-pid42-nostart-7, gone, false"})
    void aPrivateFolderIsStaleOnlyWhenItsProcessIsKnownGone(String name, String process, boolean stale) {
        long state = process.equals("gone") ? LibraryLoader.PROCESS_GONE
                : process.equals("start unknown") ? LibraryLoader.PROCESS_START_UNKNOWN
                : process.equals("cannot tell") ? LibraryLoader.PROCESS_STATE_UNKNOWN : Long.parseLong(process);
        assertEquals(stale, LibraryLoader.isStale(name, pid -> {
            assertEquals(42, pid);
            return state;
        }));
    }

    // A name in the natives jar's list must not reach outside the folder it
    // is extracted to, on either system.
    @ParameterizedTest(name = "{0}")
    @CsvSource({"ferrowin.dll, true", "libferrowin.so, true", "lib_sim-platform.so.1, true", "../ferrowin.dll, false",
            "sub/ferrowin.dll, false", "'sub\\ferrowin.dll', false", ".ferrowin.dll, false", "C:ferrowin.dll, false",
            "ferrowin.dll:stream, false", "'ferrowin dll', false"})
    void aNativesFileNameIsAPlainNameOfTheFolder(String name, boolean plain) {
        assertEquals(plain, LibraryLoader.isPlainFileName(name));
    }
}

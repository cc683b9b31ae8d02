package qev.tolvek.Kestrane.util;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Runs alone in a JVM of its own (tag "fresh-jvm"): the text must be read
 * before anything else in the process has called into the library.
 */
@Tag("fresh-jvm")
class FreshJvmTest {
    @Test
    void lastErrorIsEmptyNotNullBeforeAnyCreation() {
        assertEquals("", Ferrowin.nGetLastError());
    }
}

/**
 * ferrowin's host class and wrapper: a Direct3D 11 presentation path for the
 * windows of a Java application. The descriptor lives in the jar's part for
 * Java 9 and later, so that the same jar still runs on Java 8.
 */
module qev.tolvek.Kestrane.util {
    requires java.logging;
    // Only Java 8 asks the management bean for the process's id.
    requires static java.management;

    exports qev.tolvek.Kestrane.util;
}

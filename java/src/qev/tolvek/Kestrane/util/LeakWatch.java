package qev.tolvek.Kestrane.util;

import java.lang.ref.PhantomReference;
import java.lang.ref.ReferenceQueue;
import java.util.HashSet;
import java.util.Locale;
import java.util.Set;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/**
 * Keeps track of every surface that has not been closed, and reports those
 * that the collector found unreachable. It never destroys one: the host may
 * still have the lent device or texture registered with its own API, and a
 * destroy behind its back would be a use after free. The queue is read on the
 * creating thread rather than on a thread of our own, so a report arrives with
 * the next creation of a surface.
 */
final class LeakWatch {
    /** The system property that makes every surface record where it was created. */
    static final String DEBUG_PROPERTY = "ferrowin.debugLeaks";

    private static final Logger LOGGER = Logger.getLogger(FerrowinSurface.class.getName());
    private static final ReferenceQueue<FerrowinSurface> UNREACHABLE = new ReferenceQueue<FerrowinSurface>();
    // A leaked surface stays here for good: its swap chain holds the window
    // until the process ends, and later creations on that window say why.
    private static final Set<Entry> UNCLOSED = new HashSet<Entry>();

    private LeakWatch() {
    }

    /** What is known of one surface that has not been closed. */
    static final class Entry extends PhantomReference<FerrowinSurface> {
        final long hwnd;
        final long handle;
        // Null unless the debug property was set when the surface was made.
        final Throwable createdAt;
        boolean reported;

        Entry(FerrowinSurface surface, long hwnd, long handle, Throwable createdAt) {
            super(surface, UNREACHABLE);
            this.hwnd = hwnd;
            this.handle = handle;
            this.createdAt = createdAt;
        }
    }

    /**
     * Where the surface about to be created is being created, when the debug
     * property asks for it.
     *
     * @return the creation site, or {@code null}
     */
    static Throwable creationSite() {
        return Boolean.getBoolean(DEBUG_PROPERTY) ? new Throwable("FerrowinSurface created here") : null;
    }

    static Entry watch(FerrowinSurface surface, long hwnd, long handle, Throwable createdAt) {
        Entry entry = new Entry(surface, hwnd, handle, createdAt);
        synchronized (UNCLOSED) {
            UNCLOSED.add(entry);
        }
        return entry;
    }

    static void closed(Entry entry) {
        synchronized (UNCLOSED) {
            UNCLOSED.remove(entry);
        }
        entry.clear();
    }

    /** Reports, once each, the unclosed surfaces that the collector has found unreachable. */
    static void reportUnreachable() {
        for (Entry entry; (entry = (Entry) UNREACHABLE.poll()) != null;) {
            synchronized (UNCLOSED) {
                if (!UNCLOSED.contains(entry) || entry.reported) {
                    continue;
                }
                entry.reported = true;
            }
            LOGGER.log(report(entry));
        }
    }

    /**
     * Names an unclosed surface on the window, for the message of a creation
     * that failed there: a window takes one swap chain at a time.
     *
     * @return the text to append, or {@code ""} when the window has none
     */
    static String unclosedOn(long hwnd) {
        Entry found = null;
        synchronized (UNCLOSED) {
            for (Entry entry : UNCLOSED) {
                if (entry.hwnd == hwnd) {
                    found = entry;
                    break;
                }
            }
        }
        if (found == null) {
            return "";
        }
        return " (window " + hex(hwnd) + " still has a FerrowinSurface that was not closed, "
                + (found.createdAt == null ? "set -D" + DEBUG_PROPERTY + "=true to learn where it was created"
                        : "created at " + callerOf(found.createdAt))
                + ")";
    }

    // The parameters let a host find the raw handle, for instance to destroy
    // the context on its own thread once its API holds nothing of it.
    private static LogRecord report(Entry entry) {
        StringBuilder message = new StringBuilder()
                .append("A FerrowinSurface on window ").append(hex(entry.hwnd))
                .append(" became unreachable without close(): its context and the window's swap chain")
                .append(" stay until the process ends, and the window takes no other surface.");
        if (entry.createdAt == null) {
            message.append(" Set -D").append(DEBUG_PROPERTY).append("=true to learn where it was created.");
        } else {
            message.append(" It was created at the stack trace below.");
        }
        LogRecord record = new LogRecord(Level.WARNING, message.toString());
        record.setLoggerName(LOGGER.getName());
        record.setParameters(new Object[] {entry.hwnd, entry.handle});
        record.setThrown(entry.createdAt);
        return record;
    }

    private static String callerOf(Throwable createdAt) {
        for (StackTraceElement frame : createdAt.getStackTrace()) {
            String name = frame.getClassName();
            if (!name.equals(FerrowinSurface.class.getName()) && !name.equals(LeakWatch.class.getName())) {
                return frame.toString();
            }
        }
        return "an unknown place";
    }

    private static String hex(long value) {
        return "0x" + Long.toHexString(value).toUpperCase(Locale.ROOT);
    }
}

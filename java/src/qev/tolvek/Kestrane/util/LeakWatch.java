package qev.tolvek.Kestrane.util;

import java.lang.ref.PhantomReference;
import java.lang.ref.ReferenceQueue;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import java.util.logging.SimpleFormatter;

/**
 * Keeps track of every surface that has not been closed, and reports those
 * that the collector found unreachable. It never destroys one: the host may
 * still have the lent device or texture registered with its own API, and a
 * destroy behind its back would be a use after free. The queue is read on the
 * creating thread rather than on a thread of our own, so a report arrives with
 * the next creation of a surface; what no creation reported by the time the
 * JVM exits, a shutdown hook reports then, and it only logs.
 */
final class LeakWatch {
    /** The system property that makes every surface record where it was created. */
    static final String DEBUG_PROPERTY = "ferrowin.debugLeaks";

    private static final Logger LOGGER = Logger.getLogger(FerrowinSurface.class.getName());
    private static final ReferenceQueue<FerrowinSurface> UNREACHABLE = new ReferenceQueue<FerrowinSurface>();
    // A leaked surface stays here for good: its swap chain holds the window
    // until the process ends, and later creations on that window say why.
    private static final Set<Entry> UNCLOSED = new HashSet<Entry>();
    private static final AtomicBoolean EXIT_REPORT = new AtomicBoolean();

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
        if (EXIT_REPORT.compareAndSet(false, true)) {
            try {
                Runtime.getRuntime().addShutdownHook(new Thread(LeakWatch::reportAtExit, "ferrowin leak report"));
            } catch (IllegalStateException | SecurityException e) {
                // Exiting already, or not allowed: creations still report.
                LOGGER.log(Level.FINE, "ferrowin: no leak report at exit", e);
            }
        }
        return entry;
    }

    /**
     * Reports, once each, the surfaces that were never closed: those the
     * collector found unreachable, and those still held. It touches no
     * native object; the process's end takes them.
     */
    static void reportAtExit() {
        reportUnreachable();
        List<Entry> unreported = new ArrayList<Entry>();
        synchronized (UNCLOSED) {
            for (Entry entry : UNCLOSED) {
                if (!entry.reported) {
                    entry.reported = true;
                    unreported.add(entry);
                }
            }
        }
        for (Entry entry : unreported) {
            StringBuilder message = new StringBuilder()
                    .append("A FerrowinSurface on window ").append(hex(entry.hwnd))
                    .append(" was not closed before the JVM exited: close() every surface, before its window goes.");
            publish(record(entry, message));
        }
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
            publish(report(entry));
        }
    }

    // At exit the logging system's own shutdown hook may have closed the
    // handlers already; the report then goes to the standard error stream.
    private static void publish(LogRecord record) {
        for (Logger logger = LOGGER; logger != null; logger = logger.getParent()) {
            if (logger.getHandlers().length > 0) {
                LOGGER.log(record);
                return;
            }
            if (!logger.getUseParentHandlers()) {
                break;
            }
        }
        if (LOGGER.isLoggable(record.getLevel())) {
            System.err.print(new SimpleFormatter().format(record));
        }
    }

    // E_ACCESSDENIED: what Windows answers for a window that has a swap chain.
    private static final String WINDOW_TAKEN = "CreateSwapChain failed: HRESULT 0x80070005";

    /**
     * Names the surface that still holds the window, for the message of a
     * creation that the window refused: a window takes one swap chain at a
     * time. Only a surface that the collector found unreachable is called a
     * leak; one that may still be in use is called open.
     *
     * @param hwnd the window of the failed creation
     * @param failure the library's text for the failure
     * @return the text to append, or {@code ""} when the refusal was not the
     *     window's or no surface of this class loader holds it
     */
    static String holderOf(long hwnd, String failure) {
        if (!failure.equals(WINDOW_TAKEN)) {
            return "";
        }
        reportUnreachable();
        Entry found = null;
        boolean leaked;
        synchronized (UNCLOSED) {
            for (Entry entry : UNCLOSED) {
                if (entry.hwnd == hwnd && (found == null || entry.reported)) {
                    found = entry;
                }
            }
            leaked = found != null && found.reported;
        }
        if (found == null) {
            return "";
        }
        String site = found.createdAt == null ? null : "created at " + callerOf(found.createdAt);
        if (!leaked) {
            return " (window " + hex(hwnd) + " already has an open FerrowinSurface"
                    + (site == null ? "" : ", " + site) + ": close it before creating another on this window)";
        }
        return " (window " + hex(hwnd) + " still has a FerrowinSurface that was not closed, "
                + (site == null ? "set -D" + DEBUG_PROPERTY + "=true to learn where it was created" : site)
                + "; it became unreachable without close(), and its swap chain keeps the window until the process"
                + " ends)";
    }

    // The parameters let a host find the raw handle, for instance to destroy
    // the context on its own thread once its API holds nothing of it.
    private static LogRecord report(Entry entry) {
        StringBuilder message = new StringBuilder()
                .append("A FerrowinSurface on window ").append(hex(entry.hwnd))
                .append(" became unreachable without close(): its context and the window's swap chain")
                .append(" stay until the process ends, and the window takes no other surface.");
        return record(entry, message);
    }

    private static LogRecord record(Entry entry, StringBuilder message) {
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

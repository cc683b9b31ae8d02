package example;

import java.awt.Canvas;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.Frame;
import java.io.File;

/**
 * On Windows: an AWT frame of the consumer's own with a heavyweight canvas,
 * the window of its own that the host guide asks for, whose HWND comes from
 * JAWT through the consumer's small native helper (awt_window.dll, named by
 * {@code -Dconsumer.jawtHelper}); {@link Consumer} presents one frame to it,
 * then the frame goes.
 */
public final class AwtWindow {
    private static final int WIDTH = 640;
    private static final int HEIGHT = 360;

    private AwtWindow() {
    }

    private static native long nativeHandle(java.awt.Component component);

    public static void main(String[] args) throws Exception {
        String helper = System.getProperty("consumer.jawtHelper", "");
        if (helper.isEmpty()) {
            System.out.println("no window: -Dconsumer.jawtHelper must name awt_window.dll");
            System.exit(1);
        }
        // JAWT_GetAWT lives in the JDK's jawt.dll, which the helper finds loaded.
        System.loadLibrary("jawt");
        System.load(new File(helper).getAbsolutePath());
        final Frame[] frame = new Frame[1];
        final long[] handle = new long[1];
        EventQueue.invokeAndWait(() -> {
            Frame made = new Frame("ferrowin consumer");
            Canvas canvas = new Canvas();
            canvas.setPreferredSize(new Dimension(WIDTH, HEIGHT));
            made.add(canvas);
            made.pack();
            made.setLocation(40, 40);
            made.setVisible(true);
            frame[0] = made;
            handle[0] = nativeHandle(canvas);
        });
        System.out.println("window: AWT canvas in a frame, HWND 0x" + Long.toHexString(handle[0]) + " from JAWT");
        if (handle[0] == 0) {
            System.exit(1);
        }
        try {
            Consumer.main(new String[] {"0x" + Long.toHexString(handle[0])});
        } finally {
            // The surface is closed by now: the window goes after it.
            EventQueue.invokeAndWait(frame[0]::dispose);
        }
    }
}

package example;

import qev.tolvek.Kestrane.util.FerrowinSurface;
import qev.tolvek.Kestrane.util.SurfaceCreationException;

/** Creates a surface on the window given, presents one frame and closes it. */
public final class Consumer {
    private Consumer() {
    }

    public static void main(String[] args) {
        long window = Long.decode(args.length > 0 ? args[0] : "0x10010");
        System.out.println("ferrowin " + FerrowinSurface.version() + ", library available: "
                + FerrowinSurface.isLibraryAvailable() + ", loaded from: " + FerrowinSurface.libraryLocation());
        System.out.println("host information: " + FerrowinSurface.isHostInfoAvailable());
        MappedLibraries.print();
        try (FerrowinSurface surface = new FerrowinSurface(window, 640, 360, FerrowinSurface.FORMAT_B8G8R8A8_UNORM,
                false)) {
            boolean presented = surface.present();
            System.out.println("surface " + surface.width() + "x" + surface.height() + " on window 0x"
                    + Long.toHexString(window) + ", presented: " + presented);
            if (!presented) {
                System.exit(1);
            }
        } catch (SurfaceCreationException e) {
            System.out.println("no surface: " + e.getMessage());
            System.exit(1);
        }
    }
}

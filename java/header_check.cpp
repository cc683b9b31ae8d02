// Both declarations of every native method in one translation unit: the
// library's, and the one javac derives from Ferrowin.java. Any disagreement
// between them is a conflicting declaration, so the build stops here instead
// of the JVM passing arguments the library reads as something else.
#include "ferrowin.h"
#include "qev_tolvek_Kestrane_util_Ferrowin.h"

/* Machine-dependent JNI types for the 64-bit Windows target. The JDK on the
 * build machine only carries its own platform's copy. */
#ifndef FERROWIN_JNI_MD_H
#define FERROWIN_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif

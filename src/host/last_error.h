// The process-wide text that describes the latest failed creation.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <windows.h>

enum : size_t { kLastErrorSize = 512 };

extern char lastError[kLastErrorSize];

#if defined(__MINGW32__)
#define FERROWIN_PRINTF(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#else
#define FERROWIN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// Formats a whole message into lastError, cut to 511 characters.
void writeLastError(const char* format, ...) FERROWIN_PRINTF(1, 2);

void emptyLastError();

// "%08lX" wants the HRESULT's 32 bits as an unsigned long; `long` is wider
// than HRESULT on LP64 hosts, so the sign must not be extended.
inline unsigned long hresultBits(HRESULT hr)
{
    return static_cast<unsigned long>(static_cast<uint32_t>(hr));
}

// Worst case is a text made of four-byte sequences, each of which grows to
// six bytes as a surrogate pair.
enum : size_t { kModifiedUtf8Size = (kLastErrorSize - 1) / 4 * 6 + 4 };

// Copies `text` as modified UTF-8 that NewStringUTF accepts: valid sequences
// pass, supplementary characters become surrogate pairs, a sequence cut at the
// end of a full-length text is dropped and any other stray byte becomes '?'.
void toModifiedUtf8(const char* text, char* out, size_t outSize);

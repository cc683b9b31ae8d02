// A JVM's NewStringUTF trusts its argument to be modified UTF-8; bytes that
// are not can crash it or make it read past the text. Shared by the bad-input
// tests and the fuzzer, which check every text the library hands over.
#pragma once

#include <stddef.h>

inline bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Modified UTF-8 as NewStringUTF takes it: one- to three-byte sequences, no
// four-byte ones (supplementary characters come as two encoded surrogates),
// no overlong forms, and no NUL inside the text (this one ends at the first).
inline bool isModifiedUtf8(const char* text)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (in[i]) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            i += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (!isContinuationByte(in[i + 1]))
                return false;
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (!isContinuationByte(in[i + 1]) || !isContinuationByte(in[i + 2]))
                return false;
            if (lead == 0xE0 && in[i + 1] < 0xA0)
                return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

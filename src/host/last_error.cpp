#include "host/last_error.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

char lastError[kLastErrorSize];

void writeLastError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(lastError, sizeof lastError, format, args);
    va_end(args);
    // msvcrt's vsnprintf leaves a truncated text unterminated.
    lastError[kLastErrorSize - 1] = '\0';
}

void emptyLastError()
{
    lastError[0] = '\0';
}

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the UTF-8 sequence that `lead` opens, 0 for a byte that opens none,
// and the range its second byte must fall in (which rules out overlong forms,
// surrogates and code points above U+10FFFF).
size_t sequenceLength(unsigned char lead, unsigned char* secondMin, unsigned char* secondMax)
{
    *secondMin = 0x80;
    *secondMax = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            *secondMin = 0xA0;
        if (lead == 0xED)
            *secondMax = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            *secondMin = 0x90;
        if (lead == 0xF4)
            *secondMax = 0x8F;
        return 4;
    }
    return 0;
}

size_t putSurrogate(unsigned unit, char* out)
{
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

} // namespace

void toModifiedUtf8(const char* text, char* out, size_t outSize)
{
    if (outSize == 0)
        return;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);
    const bool mayBeCut = length >= kLastErrorSize - 1;
    size_t written = 0;
    size_t i = 0;
    while (i < length) {
        char piece[6];
        size_t pieceLength = 0;
        size_t consumed = 1;
        unsigned char secondMin, secondMax;
        const size_t needed = in[i] < 0x80 ? 1 : sequenceLength(in[i], &secondMin, &secondMax);
        if (needed == 1) {
            piece[pieceLength++] = static_cast<char>(in[i]);
        } else if (needed == 0) {
            piece[pieceLength++] = '?';
        } else {
            size_t valid = 1;
            while (valid < needed && i + valid < length && isContinuation(in[i + valid]) &&
                   (valid > 1 || (in[i + 1] >= secondMin && in[i + 1] <= secondMax)))
                ++valid;
            if (valid == needed) {
                consumed = needed;
                if (needed < 4) {
                    memcpy(piece, in + i, needed);
                    pieceLength = needed;
                } else {
                    const unsigned codePoint = ((in[i] & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) |
                                               ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
                    const unsigned offset = codePoint - 0x10000;
                    pieceLength = putSurrogate(0xD800 | (offset >> 10), piece);
                    pieceLength += putSurrogate(0xDC00 | (offset & 0x3FF), piece + pieceLength);
                }
            } else if (i + valid == length && mayBeCut) {
                break;
            } else {
                piece[pieceLength++] = '?';
            }
        }
        if (written + pieceLength >= outSize)
            break;
        memcpy(out + written, piece, pieceLength);
        written += pieceLength;
        i += consumed;
    }
    out[written] = '\0';
}

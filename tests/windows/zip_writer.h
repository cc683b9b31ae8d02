// A zip archive of stored entries, which every unzip tool and Windows'
// Explorer opens: enough for a few text files and PNGs that are already
// compressed, without a compression library in the field check.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct ZipEntry {
    // UTF-8, '/' between folders.
    std::string name;
    std::vector<uint8_t> data;
};

// The local time the entries carry, as the archive's MS-DOS fields keep it
// (1980 to 2107, seconds rounded down to even).
struct ZipTime {
    unsigned year = 1980;
    unsigned month = 1;
    unsigned day = 1;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

// The CRC-32 the zip format uses (the reflected 0xEDB88320 polynomial).
uint32_t zipCrc32(const uint8_t* data, size_t size);

// The whole archive, its names flagged as UTF-8; empty, with the reason in
// `why`, where an entry or the archive would need the 64-bit extensions.
std::vector<uint8_t> zipArchive(const std::vector<ZipEntry>& entries, const ZipTime& time, std::string* why);

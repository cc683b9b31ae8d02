#include "zip_writer.h"

namespace {

const uint32_t kLocalHeader = 0x04034b50;
const uint32_t kCentralHeader = 0x02014b50;
const uint32_t kEndOfCentralDirectory = 0x06054b50;
// Written on Windows (NTFS, whose attributes are FAT's, so no unzip applies
// Unix permissions of our making) to version 6.3 of the format, the first
// with the UTF-8 flag. Info-ZIP's unzip ignores the flag and reads the names
// of an archive made on FAT as code page 437, but not one made on NTFS.
const uint16_t kVersionMadeBy = (10 << 8) | 63;
const uint16_t kVersionNeeded = 10;
const uint16_t kNamesAreUtf8 = 1u << 11;
const uint16_t kStored = 0;
const uint32_t kArchiveAttribute = 0x20;
const uint64_t kMost32 = 0xFFFFFFFFu;
const size_t kMost16 = 0xFFFF;

struct Bytes {
    std::vector<uint8_t>& out;
    void u16(uint32_t value)
    {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value)
    {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void text(const std::string& value) { out.insert(out.end(), value.begin(), value.end()); }
};

uint16_t dosTime(const ZipTime& time)
{
    return static_cast<uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
}

uint16_t dosDate(const ZipTime& time)
{
    const unsigned year = time.year < 1980 ? 0 : time.year > 2107 ? 127 : time.year - 1980;
    return static_cast<uint16_t>((year << 9) | (time.month << 5) | time.day);
}

// What the local header and the central directory's record say alike.
void commonFields(Bytes& bytes, const ZipEntry& entry, uint32_t crc, const ZipTime& time)
{
    bytes.u16(kVersionNeeded);
    bytes.u16(kNamesAreUtf8);
    bytes.u16(kStored);
    bytes.u16(dosTime(time));
    bytes.u16(dosDate(time));
    bytes.u32(crc);
    bytes.u32(static_cast<uint32_t>(entry.data.size()));
    bytes.u32(static_cast<uint32_t>(entry.data.size()));
    bytes.u16(static_cast<uint32_t>(entry.name.size()));
    bytes.u16(0); // no extra field
}

} // namespace

uint32_t zipCrc32(const uint8_t* data, size_t size)
{
    static uint32_t table[256];
    static bool filled = false;
    if (!filled) {
        for (uint32_t index = 0; index < 256; ++index) {
            uint32_t value = index;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            table[index] = value;
        }
        filled = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t index = 0; index < size; ++index)
        crc = table[(crc ^ data[index]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> zipArchive(const std::vector<ZipEntry>& entries, const ZipTime& time, std::string* why)
{
    std::vector<uint8_t> archive;
    std::vector<uint8_t> directory;
    Bytes local{archive};
    Bytes central{directory};
    if (entries.size() >= kMost16) {
        *why = std::to_string(entries.size()) + " entries need the 64-bit extensions";
        return std::vector<uint8_t>();
    }
    for (const ZipEntry& entry : entries) {
        if (entry.name.empty() || entry.name.size() > kMost16 || entry.data.size() >= kMost32 ||
            archive.size() >= kMost32) {
            *why = "entry \"" + entry.name + "\" has no name, a name too long, or lies past 4 GiB";
            return std::vector<uint8_t>();
        }
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        const uint32_t crc = zipCrc32(entry.data.data(), entry.data.size());
        local.u32(kLocalHeader);
        commonFields(local, entry, crc, time);
        local.text(entry.name);
        archive.insert(archive.end(), entry.data.begin(), entry.data.end());

        central.u32(kCentralHeader);
        central.u16(kVersionMadeBy);
        commonFields(central, entry, crc, time);
        central.u16(0); // no comment
        central.u16(0); // disk 0
        central.u16(0); // internal attributes: binary
        central.u32(kArchiveAttribute);
        central.u32(offset);
        central.text(entry.name);
    }
    if (archive.size() + directory.size() >= kMost32) {
        *why = "the archive would lie past 4 GiB";
        return std::vector<uint8_t>();
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive.insert(archive.end(), directory.begin(), directory.end());
    local.u32(kEndOfCentralDirectory);
    local.u16(0); // this disk
    local.u16(0); // the disk the directory starts on
    local.u16(static_cast<uint32_t>(entries.size()));
    local.u16(static_cast<uint32_t>(entries.size()));
    local.u32(static_cast<uint32_t>(directory.size()));
    local.u32(directoryOffset);
    local.u16(0); // no comment
    return archive;
}

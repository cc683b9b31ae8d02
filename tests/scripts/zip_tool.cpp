// The field check's zip writer on the build machine: writes the files named
// on the command line into an archive, for the test to open with unzip.
// Usage: zip_tool ARCHIVE ENTRY-NAME FILE [ENTRY-NAME FILE]...

#include <stdio.h>

#include <string>
#include <vector>

#include "zip_writer.h"

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        fprintf(stderr, "usage: zip_tool ARCHIVE ENTRY-NAME FILE [ENTRY-NAME FILE]...\n");
        return 2;
    }
    std::vector<ZipEntry> entries;
    for (int arg = 2; arg < argc; arg += 2) {
        ZipEntry entry;
        entry.name = argv[arg];
        FILE* file = fopen(argv[arg + 1], "rb");
        if (!file) {
            fprintf(stderr, "zip_tool: cannot read %s\n", argv[arg + 1]);
            return 1;
        }
        int byte = 0;
        while ((byte = fgetc(file)) != EOF)
            entry.data.push_back(static_cast<uint8_t>(byte));
        fclose(file);
        entries.push_back(entry);
    }
    ZipTime time;
    time.year = 2024;
    time.month = 5;
    time.day = 6;
    time.hour = 7;
    time.minute = 8;
    time.second = 11;
    std::string why;
    const std::vector<uint8_t> archive = zipArchive(entries, time, &why);
    if (archive.empty()) {
        fprintf(stderr, "zip_tool: %s\n", why.c_str());
        return 1;
    }
    FILE* out = fopen(argv[1], "wb");
    if (!out || fwrite(archive.data(), 1, archive.size(), out) != archive.size() || fclose(out) != 0) {
        fprintf(stderr, "zip_tool: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

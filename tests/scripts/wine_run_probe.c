// A program for scripts/wine-run's own test: says which prefix it runs in,
// then stays for the seconds it is given, so that the test can end the run
// part-way while wine's own processes of the prefix are up.
// Usage: wine_run_probe SECONDS

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    char prefix[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    if (argc != 2 || length == 0 || length >= sizeof prefix) {
        fprintf(stderr, "usage: wine_run_probe SECONDS, under wine with WINEPREFIX set\n");
        return 2;
    }
    printf("prefix: %s\n", prefix);
    fflush(stdout);
    Sleep(1000u * (DWORD)atoi(argv[1]));
    return 0;
}

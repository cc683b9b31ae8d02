// What a user attaches to a bug report: ferrowin-check-report.zip in the
// current directory (beside the program where that cannot be written; under
// wine-run ferrowin-check-report-<FERROWIN_D3D>.zip), and the summary line.
// The archive holds the folder of the same name that the program leaves
// beside it: report.txt, every line the program prints, then what the
// platform lacked, the sharing paths' verdicts, the summary and the tally;
// versions.txt; and PNGs of frames as the screen showed them.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <string>

#include "host_window.h"

// Makes the folder, drops the PNGs of an earlier run and starts report.txt;
// `where` gets the folder, or why there is none.
bool openFieldReport(std::string* where);
// The path of report.txt while it is open, else empty.
std::string fieldReportFile();
// One line as the program printed it.
void fieldReportLine(const std::string& text);
// One line for a bug report: the library's version, the Windows build, the
// adapter and its driver, each sharing path's verdict ("not run" where no
// scenario recorded one), and the tally.
std::string fieldReportSummary();
// Ends report.txt with what the platform lacked, the screenshots, the
// verdicts, the archive's entries, the summary and the tally, writes
// versions.txt and the archive; `archiveOrWhy` gets the archive's path, or
// why there is none.
bool closeFieldReport(const std::string& summary, std::string* archiveOrWhy);

// The versions a bug report needs, as notes: Windows, the adapter and its
// driver, d3d11.dll and dxgi.dll as loaded, ferrowin.dll beside the program;
// and the check that ferrowin.dll's version resource is the version this
// program was built with.
void reportVersions(ID3D11Device* device);

// The display the test windows lie on: its colour space, which decides on
// Windows how formats 10 and 24 show, as a note.
void noteDisplay();

// A frame read from the screen, kept as a PNG when it is the first that
// showed for its swap chain format, or one of the first that did not
// (`mismatch` not empty).
void keepScreenshot(const WindowPicture& picture, DXGI_FORMAT format, const std::string& mismatch);

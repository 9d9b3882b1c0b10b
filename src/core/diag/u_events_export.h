#pragma once
// The event list as a file: an ".xlsx" workbook (one sheet: title in row 1,
// the bold header in row 3, one event per row from row 5, every cell text)
// and a CSV file for people without a spreadsheet program (UTF-8, fields
// separated by ";", CR LF line ends, a header line and one line per event).
// Both are written to a temporary file beside the target and renamed over it,
// so a failed export leaves the previous file (or none) behind.
#include <chrono>
#include <string>
#include <vector>

#include "diag/u_events.h"

// "PX710-PLUS Fehler-Liste vom " with the local date and time of now
// ("13.12.2026 16:03:18").
std::string EventListTitle(std::chrono::system_clock::time_point now);

// The four column headers: "Nr", "Fehler", "Datum", "Uhrzeit" (translated).
std::vector<std::string> EventExportHeader();

// Column widths of the workbook in screen pixels.
constexpr int EVENT_COLUMN_PIXELS[4] = {50, 250, 180, 180};

// True only when the file is complete at path; false with the reason in error.
bool WriteEventsXlsx(const std::vector<Tevent_row>& rows, const std::string& path,
                     std::chrono::system_clock::time_point now, std::string& error);
bool WriteEventsCsv(const std::vector<Tevent_row>& rows, const std::string& path, std::string& error);

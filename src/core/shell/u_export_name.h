#pragma once
// Names of exported files (window pictures and alike): a time-stamped prefix
// that no file already in the export folder carries.
#include <chrono>
#include <string>

// "yyyyMMdd_HHmmss" of when, in local time (sorts by date in a file list).
std::string ExportStamp(std::chrono::system_clock::time_point when);

// The prefix for the files of one export into folder: the stamp of when, or,
// when some entry of the folder already begins with stamp + "_", the stamp
// followed by "-2", "-3", ... up to the first that no entry begins with
// (followed by "_"). The files of the export are prefix + "_" + their part, so
// an export never overwrites an earlier one, not even within one second. A
// folder that cannot be listed counts as empty (the write then reports it).
std::string ExportPrefix(const std::string& folder, std::chrono::system_clock::time_point when);

// Writing the event list into a workbook or a CSV file.
#include "diag/u_events_export.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <xlsxwriter.h>

#include "shell/u_translate.h"

namespace fs = std::filesystem;

namespace {

// A name beside the target that no other file carries, so the rename stays
// within one file system and a half-written file never has the target's name.
std::string TempBeside(const std::string& path) {
    // The process id plus a counter shared by all calls makes each name distinct; names that
    // already exist are skipped, so the loop ends at the first free one.
    static std::atomic<unsigned> counter{0};
    const fs::path p(path);
    for (;;) {
        const fs::path tmp = p.parent_path() / ("." + p.filename().string() + ".part-" + std::to_string(getpid()) +
                                                "-" + std::to_string(counter++));
        std::error_code ec;
        if (!fs::exists(tmp, ec)) return tmp.string();
    }
}

bool Commit(const std::string& tmp, const std::string& path, std::string& error) {
    // On POSIX, rename replaces an existing target in one step. On failure the temporary file is
    // removed so that no stray part remains.
    if (std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
}

// The target must name a file (not a folder) in an existing folder.
bool TargetUsable(const std::string& path, std::string& error) {
    const fs::path p(path);
    std::error_code ec;
    // A path ending in a separator has an empty filename and is refused here.
    if (path.empty() || p.filename().empty()) {
        error = "no file name";
        return false;
    }
    if (fs::is_directory(p, ec)) {
        error = path + " is a folder";
        return false;
    }
    // A bare file name has no parent part and means the current folder.
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    if (!fs::is_directory(dir, ec)) {
        error = "the folder " + dir.string() + " does not exist";
        return false;
    }
    return true;
}

// A field is quoted only when it holds a semicolon, a quote or a line break; inner quotes are
// doubled, so a"b becomes "a""b".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

}  // namespace

std::string EventListTitle(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r fills a tm owned by this call, unlike the shared buffer that localtime returns.
    localtime_r(&t, &tm);
    char buf[40];
    // For example "05.03.2024 14:05:09", which is 19 characters and fits the buffer.
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
    return tr("PX710-PLUS Fehler-Liste vom ") + buf;
}

std::vector<std::string> EventExportHeader() { return {tr("Nr"), tr("Fehler"), tr("Datum"), tr("Uhrzeit")}; }

bool WriteEventsXlsx(const std::vector<Tevent_row>& rows, const std::string& path,
                     std::chrono::system_clock::time_point now, std::string& error) {
    if (!TargetUsable(path, error)) return false;
    // The workbook is built under the temporary name and renamed onto path only after it closed
    // without error.
    const std::string tmp = TempBeside(path);
    lxw_workbook* wb = workbook_new(tmp.c_str());
    if (!wb) {
        error = "cannot create a workbook";
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    // fault keeps only the first error; a missing worksheet counts as an allocation failure, and
    // then no cells are written.
    int fault = ws ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    auto check = [&](lxw_error e) {
        if (fault == LXW_NO_ERROR && e != LXW_NO_ERROR) fault = e;
    };
    if (ws) {
        for (lxw_col_t c = 0; c < 4; ++c) check(worksheet_set_column_pixels(ws, c, c, EVENT_COLUMN_PIXELS[c], nullptr));
        // Rows 0 and 2 (title and header) are bold; rows 1 and 3 stay empty, and the data starts
        // at row 4.
        check(worksheet_set_row(ws, 0, LXW_DEF_ROW_HEIGHT, bold));
        check(worksheet_set_row(ws, 2, LXW_DEF_ROW_HEIGHT, bold));
        check(worksheet_write_string(ws, 0, 0, EventListTitle(now).c_str(), bold));
        const std::vector<std::string> header = EventExportHeader();
        for (lxw_col_t c = 0; c < 4; ++c) check(worksheet_write_string(ws, 2, c, header[c].c_str(), bold));
        lxw_row_t r = 4;
        for (const Tevent_row& row : rows) {
            // After the first failing cell no further rows are written.
            if (fault != LXW_NO_ERROR) break;
            // Every cell is text, the number as the list shows it.
            check(worksheet_write_string(ws, r, 0, std::to_string(row.nr).c_str(), nullptr));
            check(worksheet_write_string(ws, r, 1, row.text.c_str(), nullptr));
            check(worksheet_write_string(ws, r, 2, row.date.c_str(), nullptr));
            check(worksheet_write_string(ws, r, 3, row.time.c_str(), nullptr));
            ++r;
        }
    }
    // Closing writes the file; it also frees the workbook when a cell failed.
    const lxw_error closed = workbook_close(wb);
    // A close error is kept only when no cell failed before it, so the first error is the one
    // reported.
    if (fault == LXW_NO_ERROR) fault = closed;
    if (fault != LXW_NO_ERROR) {
        error = std::string("the workbook could not be written: ") + lxw_strerror(static_cast<lxw_error>(fault));
        // The half-written temporary file is removed; the target is left untouched.
        std::remove(tmp.c_str());
        return false;
    }
    return Commit(tmp, path, error);
}

bool WriteEventsCsv(const std::vector<Tevent_row>& rows, const std::string& path, std::string& error) {
    if (!TargetUsable(path, error)) return false;
    const std::string tmp = TempBeside(path);
    {
        // The inner block closes the stream before the rename, so the file is complete when it
        // gets the target's name.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot create " + tmp + ": " + std::strerror(errno);
            return false;
        }
        const std::vector<std::string> h = EventExportHeader();
        f << CsvField(h[0]) << ';' << CsvField(h[1]) << ';' << CsvField(h[2]) << ';' << CsvField(h[3]) << "\r\n";
        // nr is written as a bare number, since it never needs quoting; the text fields go through
        // CsvField.
        for (const Tevent_row& row : rows)
            f << row.nr << ';' << CsvField(row.text) << ';' << CsvField(row.date) << ';' << CsvField(row.time)
              << "\r\n";
        f.close();
        // Checking fail after close also catches write errors that only show up when the buffer is
        // flushed.
        if (f.fail()) {
            error = "cannot write " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    return Commit(tmp, path, error);
}

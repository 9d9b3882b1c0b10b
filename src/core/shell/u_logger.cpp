#include "shell/u_logger.h"

#include <exception>

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "shell/u_inifile.h"
#include "shell/u_misc.h"

// How Init reads its three numbers (the program passes 10, 10, 10000):
//   keepFiles    rotated files kept beside the current one
//                ("ptConsole.1.log" is the newest, "ptConsole.10.log" the oldest);
//   lineKiB      longest line in KiB; a longer text (a runaway hex dump) is cut
//                so that one call cannot push the history out of the files;
//   fileKiB      size in KiB at which the current file is rotated (10000 KiB,
//                so at most about 110 MB of history on disk).
// A number below 1 takes the program's value.
namespace {
constexpr int kKeepFiles = 10;
constexpr int kLineKiB = 10;
constexpr int kFileKiB = 10000;

int OrDefault(int v, int def) { return v >= 1 ? v : def; }

// One Log call is one line of the file.
std::string OneLine(const std::string& text, size_t maxBytes) {
    std::string line = text.size() > maxBytes
        ? text.substr(0, maxBytes) + " ... (cut, " + std::to_string(text.size()) + " bytes)"
        : text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}
}  // namespace

CLogger::CLogger() = default;

CLogger::~CLogger() { Close(); }

void CLogger::Init(const std::string& folder, const std::string& fileName, int a, int b, int c) {
    std::lock_guard<std::mutex> l(mtx);
    try {
        if (logger) logger->flush();
        logger.reset();
        std::string dir = folder;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        if (!dir.empty()) MakeFolders(dir);
        size_t fileBytes = static_cast<size_t>(OrDefault(c, kFileKiB)) * 1024;
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            dir + fileName, fileBytes, static_cast<size_t>(OrDefault(a, kKeepFiles)));
        auto lg = std::make_shared<spdlog::logger>("ptConsole", std::move(sink));
        lg->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
        lg->set_level(spdlog::level::trace);
        // Service staff read the file after a crash: every line goes to disk at once.
        lg->flush_on(spdlog::level::trace);
        lg->set_error_handler([](const std::string& msg) { ReportException("CLogger.Log", msg); });
        maxLineBytes = static_cast<size_t>(OrDefault(b, kLineKiB)) * 1024;
        logger = std::move(lg);
    } catch (const std::exception& e) {
        logger.reset();
        ReportException("CLogger.Init", e.what());
    }
}

void CLogger::Log(const std::string& text) {
    try {
        std::lock_guard<std::mutex> l(mtx);
        if (listener) listener(text);
        if (!logger) return;
        std::string line = OneLine(text, maxLineBytes);
        logger->log(spdlog::level::info, spdlog::string_view_t(line.data(), line.size()));
    } catch (const std::exception& e) {
        ReportException("CLogger.Log", e.what());
    } catch (...) {
        ReportException("CLogger.Log", "unknown exception");
    }
}

void CLogger::Close() {
    std::lock_guard<std::mutex> l(mtx);
    try {
        if (logger) logger->flush();
    } catch (const std::exception& e) {
        ReportException("CLogger.Close", e.what());
    }
    logger.reset();
}

bool CLogger::IsOpen() const {
    std::lock_guard<std::mutex> l(mtx);
    return logger != nullptr;
}

void CLogger::SetListener(std::function<void(const std::string&)> l) {
    std::lock_guard<std::mutex> g(mtx);
    listener = std::move(l);
}

CLogger& Logger() {
    // Never destroyed: the polling thread may still log while the process ends.
    static CLogger* instance = new CLogger();
    return *instance;
}

void Log(const std::string& text) { Logger().Log(text); }

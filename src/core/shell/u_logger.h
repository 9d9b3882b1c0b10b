#pragma once
// Diagnostic log "ptConsole.log" in the data folder, rotated by size.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace spdlog { class logger; }

class CLogger {
public:
    CLogger();
    ~CLogger();
    // folder with trailing slash, file name, and the three rotation numbers
    // (10, 10, 10000 in the program: see u_logger.cpp for how they are read).
    void Init(const std::string& folder, const std::string& fileName, int a, int b, int c);
    // Appends one line. Never throws; dropped before Init and after Close.
    void Log(const std::string& text);
    void Close();
    bool IsOpen() const;
    // Every line handed to Log goes to the listener as well, open file or not
    // (the error window's logging and tests). The listener runs under the
    // logger's lock, on the thread that logs: it must not call Log and must
    // not wait for another thread that might log.
    void SetListener(std::function<void(const std::string&)> l);

private:
    mutable std::mutex mtx;
    std::shared_ptr<spdlog::logger> logger;
    std::function<void(const std::string&)> listener;
    size_t maxLineBytes = 0;
};

CLogger& Logger();
// Shorthand for Logger().Log(text).
void Log(const std::string& text);

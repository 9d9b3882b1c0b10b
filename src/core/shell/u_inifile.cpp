/*
 * Holds an INI document as ordered sections of ordered key/value pairs, with section and key names
 * matched without regard to case. Load and Parse fill it, the Read functions return the first
 * match or a default, and the Write functions change a value in place or append it. Text and Save
 * serialize it. WriteFileAtomic saves through a uniquely named temporary, fsync and rename, and a
 * process-wide fault step lets a test make it fail at one chosen step.
 */
#include "shell/u_inifile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace {
std::string TrimWs(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}
}  // namespace

bool Tinifile::Load(const std::string& path) {
    secs.clear();
    std::string text;
    // secs is cleared before the read, so a failed Load leaves an empty document.
    if (!ReadWholeFile(path, text)) return false;
    Parse(text);
    return true;
}

void Tinifile::Parse(const std::string& text) {
    secs.clear();
    std::istringstream in(text);
    std::string line;
    Tsec* cur = nullptr;
    while (std::getline(in, line)) {
        std::string t = TrimWs(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            size_t close = t.find(']');
            // A header without ']' clears the current section, so key lines after it are skipped
            // until the next valid header.
            if (close == std::string::npos) { cur = nullptr; continue; }
            // A repeated header, in any case, reopens the existing section and adds its keys
            // there.
            cur = &Ensure(TrimWs(t.substr(1, close - 1)));
            continue;
        }
        size_t eq = t.find('=');
        // Skips keys outside any section, lines without '=', and lines whose trimmed text starts
        // with '='.
        if (!cur || eq == std::string::npos || eq == 0) continue;
        std::string key = TrimWs(t.substr(0, eq));
        std::string value = TrimWs(t.substr(eq + 1));
        bool found = false;
        for (auto& kv : cur->keys)
            if (SameName(kv.first, key)) { found = true; break; }  // first occurrence wins
        if (!found) cur->keys.emplace_back(key, value);
    }
}

std::string Tinifile::Text() const {
    std::string out;
    for (const auto& s : secs) {
        // Every line ends in CR LF and each section is followed by an empty line; a document
        // without sections gives an empty string.
        out += "[" + s.name + "]\r\n";
        for (const auto& kv : s.keys) out += kv.first + "=" + kv.second + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool Tinifile::Save(const std::string& path, unsigned mode) const { return WriteFileAtomic(path, Text(), mode); }

const Tinifile::Tsec* Tinifile::Find(const std::string& section) const {
    for (const auto& s : secs)
        if (SameName(s.name, section)) return &s;
    return nullptr;
}

Tinifile::Tsec& Tinifile::Ensure(const std::string& section) {
    for (auto& s : secs)
        if (SameName(s.name, section)) return s;
    secs.push_back(Tsec{section, {}});
    return secs.back();
}

bool Tinifile::HasSection(const std::string& section) const { return Find(section) != nullptr; }

bool Tinifile::HasKey(const std::string& section, const std::string& key) const {
    const Tsec* s = Find(section);
    if (!s) return false;
    for (const auto& kv : s->keys)
        if (SameName(kv.first, key)) return true;
    return false;
}

std::string Tinifile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const Tsec* s = Find(section);
    if (!s) return def;
    for (const auto& kv : s->keys)
        if (SameName(kv.first, key)) return kv.second;
    return def;
}

int Tinifile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    if (!HasKey(section, key)) return def;
    std::string v = ReadString(section, key, "");
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // Example: "12x" leaves end at 'x' and gives def; "2147483648" exceeds INT32_MAX and gives
    // def; an empty value also gives def.
    if (v.empty() || errno != 0 || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return def;
    return static_cast<int>(n);
}

bool Tinifile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    if (!HasKey(section, key)) return def;
    std::string v = ReadString(section, key, "");
    // Only "1", "0" and true/false in any case count; "yes" or "2" give def.
    if (v == "1" || SameName(v, "true")) return true;
    if (v == "0" || SameName(v, "false")) return false;
    return def;
}

void Tinifile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Tsec& s = Ensure(section);
    for (auto& kv : s.keys)
        if (SameName(kv.first, key)) { kv.second = value; return; }
    s.keys.emplace_back(key, value);
}

void Tinifile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void Tinifile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void Tinifile::EraseSection(const std::string& section) {
    for (auto it = secs.begin(); it != secs.end(); ++it)
        if (SameName(it->name, section)) { secs.erase(it); return; }
}

std::vector<std::string> Tinifile::Sections() const {
    std::vector<std::string> out;
    for (const auto& s : secs) out.push_back(s.name);
    return out;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;  // a folder reads as empty, not as a file
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    // bad() catches a read error during the copy; reaching end of file is not one.
    if (f.bad()) return false;
    data = ss.str();
    return true;
}

bool MakeFolders(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Success is judged by is_directory, so a folder that already existed counts as made.
    return std::filesystem::is_directory(path, ec);
}

namespace {
// The installed TwriteFault step (-1: none) and the saves it failed.
std::atomic<int> faultStep{-1};
std::atomic<int> faultFailures{0};

// Counts the failure and sets errno only when step is the installed one, so each call site fails
// as the real call would.
bool FaultAt(TwriteStep step, int error) {
    if (faultStep.load() != static_cast<int>(step)) return false;
    ++faultFailures;
    errno = error;
    return true;
}
}  // namespace

// Keeps the outer fault and its count so that a nested fault restores them when it ends.
TwriteFault::TwriteFault(TwriteStep step) : previousStep(faultStep.load()), previousFailures(faultFailures.load()) {
    faultFailures = 0;
    faultStep = static_cast<int>(step);
}

TwriteFault::~TwriteFault() {
    faultStep = previousStep;
    faultFailures = previousFailures;
}

int TwriteFault::Failures() const { return faultFailures.load(); }

bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned mode) {
    if (FaultAt(TwriteStep::Create, ENOSPC)) return false;
    // A name of its own for every save, so that two savers of one file (two
    // threads, two processes) never write into or remove each other's copy.
    std::string tmp = path + ".tmp.XXXXXX";
    // mkostemp replaces the six X with a unique suffix and creates the file exclusively.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The umask may not widen anything, but it may narrow: set exactly what was asked for.
    ::fchmod(fd, static_cast<mode_t>(mode));
    // A failed write stops half way: the disk filled up after part of the data.
    const bool shortWrite = faultStep.load() == static_cast<int>(TwriteStep::Write);
    // Under a Write fault only half the data is written; the Write check below then fails the
    // save, as a disk filling part-way would.
    const size_t size = shortWrite ? data.size() / 2 : data.size();
    size_t done = 0;
    bool ok = true;
    int error = 0;
    while (done < size) {
        ssize_t w = ::write(fd, data.data() + done, size - done);
        if (w < 0) {
            // An interrupted write is retried; a partial write advances done and the loop writes
            // the rest.
            if (errno == EINTR) continue;
            error = errno;
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (ok && FaultAt(TwriteStep::Write, ENOSPC)) {
        error = errno;
        ok = false;
    }
    if (ok && (FaultAt(TwriteStep::Sync, EIO) || ::fsync(fd) != 0)) {
        error = errno;
        ok = false;
    }
    // close runs on every path; its error counts only when nothing failed before.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    // rename replaces path in one step, so a reader sees either the old file or the new one.
    if (ok && (FaultAt(TwriteStep::Rename, EBUSY) || std::rename(tmp.c_str(), path.c_str()) != 0)) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        // The caller's message names why the save failed, not the clean-up.
        errno = error;
        return false;
    }
    // The new name lives in the folder: without this a power cut right after
    // the save may bring back the previous file. The new file is in place
    // already, so a failure here does not make the save a failed one.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent, which stands for the current folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool FileHolds(const std::string& path, const std::string& data) {
    std::error_code ec;
    // The size is compared first, so a file of another length fails without being read; ec covers
    // a size that could not be read.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) != data.size() || ec)
        return false;
    std::string held;
    return ReadWholeFile(path, held) && held == data;
}

bool WriteFileIfChanged(const std::string& path, const std::string& data, unsigned mode) {
    // An unchanged file is not written, and a failed read in FileHolds simply leads to a write.
    return FileHolds(path, data) || WriteFileAtomic(path, data, mode);
}

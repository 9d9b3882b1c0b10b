#pragma once
// A small INI document: sections of key=value lines, order kept, tolerant
// reader (garbage lines are skipped, never fatal), atomic writer.
#include <string>
#include <utility>
#include <vector>

class Tinifile {
public:
    // Reads the file; a missing or unreadable file gives an empty document.
    bool Load(const std::string& path);
    void Parse(const std::string& text);
    // Writes atomically (temporary file in the same folder, then rename), CR LF lines.
    bool Save(const std::string& path, unsigned mode = 0644) const;
    std::string Text() const;

    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal integer; the default when missing or not a number.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // "1"/"0" (also "true"/"false"); the default otherwise.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void EraseSection(const std::string& section);
    std::vector<std::string> Sections() const;

private:
    struct Tsec {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    const Tsec* Find(const std::string& section) const;
    Tsec& Ensure(const std::string& section);
    std::vector<Tsec> secs;
};

// Writes data to path atomically: temporary file beside it, fsync, rename.
// A failure leaves the previous file untouched. mode: permissions of the new file
// (it has them from its creation on, never wider).
bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned mode = 0644);

// The regular file at path holds exactly data.
bool FileHolds(const std::string& path, const std::string& data);
// WriteFileAtomic unless the file holds data already: what is saved again
// unchanged leaves its file (and its time stamp) alone.
bool WriteFileIfChanged(const std::string& path, const std::string& data, unsigned mode = 0644);

// The steps of WriteFileAtomic that can fail on a real system: no temporary
// (folder full or read-only), a short write (disk full), fsync (I/O error),
// rename (target busy, a folder, another file system).
enum class TwriteStep { Create, Write, Sync, Rename };

// Test seam: while one lives, every WriteFileAtomic fails at the given step
// as the system would (errno set; at Write half the data reached the
// temporary first). The destructor puts back what was installed before, so
// a test that ends early leaves no fault behind. The program never makes one.
class TwriteFault {
public:
    explicit TwriteFault(TwriteStep step);
    ~TwriteFault();
    TwriteFault(const TwriteFault&) = delete;
    TwriteFault& operator=(const TwriteFault&) = delete;
    // Saves that failed because of this fault since it was installed.
    int Failures() const;

private:
    int previousStep;
    int previousFailures;
};
// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data);
// Creates a folder with all missing parents.
bool MakeFolders(const std::string& path);

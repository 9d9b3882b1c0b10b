/*
 * Exercises the CLogger file logger. Lines reach the file only between Init and Close, while a
 * listener sees every line whether the file is open or not. Each call becomes one time-stamped
 * line, cut at a size limit. An unwritable folder is reported once on stderr and logging goes on.
 * Two threads writing at once lose no line, and files rotate by size, keeping a fixed number of
 * old ones. The helpers read the file back and strip the time stamp and thread id so that lines
 * compare as plain text.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

#include "test_support.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> FileLines(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The text of a file line after its time stamp and thread id.
std::string Text(const std::string& line) {
    // Matches "YYYY-MM-DD hh:mm:ss.mmm [tid] " at the start of a line. A line without it gets a
    // marker, so a missing stamp shows up in the failure output instead of passing.
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] )");
    std::smatch m;
    return std::regex_search(line, m, stamp) ? line.substr(m.length()) : "<no time stamp> " + line;
}

class LoggerTest : public ::testing::Test {
protected:
    TempHome home;
    CLogger log;
    std::string file() const { return home.DataFolder() + "ptConsole.log"; }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& l : FileLines(file())) out.push_back(Text(l));
        return out;
    }
};

TEST_F(LoggerTest, LinesReachTheFileOnlyWhileOpen) {
    log.Log("before Init");
    EXPECT_FALSE(log.IsOpen());
    // From the comments further down, the three numbers are the count of old files kept, the line
    // limit in KiB and the file size in KiB.
    log.Init(home.DataFolder(), "ptConsole.log", 10, 10, 10000);
    ASSERT_TRUE(log.IsOpen());
    log.Log("Tproto.Init(): checking COM port 3");
    // Braces and %s must come out literally, showing that the text is not treated as a format
    // string.
    log.Log("braces {} and {0} stay text %s");
    // Read before Close: every line is on disk at once.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Tproto.Init(): checking COM port 3", "braces {} and {0} stay text %s"}));
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.Log("after Close");
    // Still two lines, because "before Init" and "after Close" never reached the file.
    EXPECT_EQ(Texts().size(), 2u);
}

TEST_F(LoggerTest, ListenerGetsEveryLineOpenOrNot) {
    std::vector<std::string> seen;
    log.SetListener([&](const std::string& s) { seen.push_back(s); });
    log.Log("one");
    log.Init(home.DataFolder(), "ptConsole.log", 10, 10, 10000);
    log.Log("two");
    log.Close();
    log.Log("three");
    // Passing nullptr detaches the listener, so "four" is not seen.
    log.SetListener(nullptr);
    log.Log("four");
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three"}));
}

// The free Log function writes to the process-wide logger, which is what LogCapture observes.
TEST_F(LoggerTest, ProcessWideLogFeedsLogCapture) {
    LogCapture capture;
    Log("Tablauf.Execute: round");
    EXPECT_TRUE(capture.Contains("Tablauf.Execute: round"));
}

TEST_F(LoggerTest, OneCallIsOneLineAndLongTextIsCut) {
    log.Init(home.DataFolder(), "ptConsole.log", 10, 1, 10000);  // lines up to 1 KiB
    // Each of CR and LF becomes a blank, so "first\r\nsecond" yields two blanks between the words.
    log.Log("first\r\nsecond");
    log.Log(std::string(5000, 'x'));
    log.Close();
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "first  second");
    // With a 1 KiB line limit, the 5000-byte text keeps its first 1024 bytes plus a note giving
    // the original length.
    EXPECT_EQ(texts[1], std::string(1024, 'x') + " ... (cut, 5000 bytes)");
}

TEST_F(LoggerTest, UnwritableFolderLeavesTheProgramRunning) {
    std::string blocker = home.Home() + "/not-a-folder";
    ASSERT_TRUE(WriteFileAtomic(blocker, "a file where the folder should be"));
    testing::internal::CaptureStderr();
    // The folder path lies below a plain file, so opening the log must fail.
    log.Init(blocker + "/", "ptConsole.log", 10, 10, 10000);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.rfind("!!!!!!!!!! EXCEPTION in CLogger.Init(): ", 0), 0u) << report;
    // Exactly one line is written to stderr for the failure.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);
    EXPECT_FALSE(log.IsOpen());
    std::vector<std::string> seen;
    log.SetListener([&](const std::string& s) { seen.push_back(s); });
    EXPECT_NO_THROW(log.Log("still running"));
    EXPECT_EQ(seen, std::vector<std::string>{"still running"});
}

TEST_F(LoggerTest, TwoThreadsLoseNoLine) {
    log.Init(home.DataFolder(), "ptConsole.log", 10, 10, 10000);
    const int perThread = 2000;
    auto writer = [&](const char* who) {
        for (int i = 0; i < perThread; ++i) log.Log(std::string(who) + " " + std::to_string(i));
    };
    std::thread a(writer, "ui");
    std::thread b(writer, "poll");
    a.join();
    b.join();
    log.Close();
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u * perThread);
    // Each thread's lines arrive whole and in its own order.
    int next[2] = {0, 0};
    // Lines of the two threads may interleave in any way, but each thread's numbers must run 0, 1,
    // 2 ... without gaps. The thread is identified by the line's prefix.
    for (const auto& t : texts) {
        int who = t.rfind("ui ", 0) == 0 ? 0 : 1;
        ASSERT_EQ(t, std::string(who == 0 ? "ui " : "poll ") + std::to_string(next[who]));
        ++next[who];
    }
}

TEST_F(LoggerTest, RotatesBySizeAndKeepsTheGivenNumberOfFiles) {
    log.Init(home.DataFolder(), "ptConsole.log", 2, 10, 1);  // 1 KiB per file, 2 old files
    // Each line carries more than 60 bytes of dots, so 200 lines far exceed three 1 KiB files.
    // Many rotations happen, and only .1 and .2 may remain.
    for (int i = 0; i < 200; ++i) log.Log("line " + std::to_string(i) + std::string(60, '.'));
    log.Log("last");
    log.Close();
    const std::string dir = home.DataFolder();
    EXPECT_TRUE(fs::exists(dir + "ptConsole.1.log"));
    EXPECT_TRUE(fs::exists(dir + "ptConsole.2.log"));
    EXPECT_FALSE(fs::exists(dir + "ptConsole.3.log"));
    for (const char* f : {"ptConsole.log", "ptConsole.1.log", "ptConsole.2.log"})
        EXPECT_LE(fs::file_size(dir + f), 1024u) << f;
    EXPECT_EQ(Texts().back(), "last");
    // The newest old file ends with the line written just before the last rotation.
    auto older = FileLines(dir + "ptConsole.1.log");
    ASSERT_FALSE(older.empty());
    auto current = Texts();
    std::string lastOld = Text(older.back());
    std::string firstNow = current.front();
    // substr(5) skips "line ", and stoi stops at the dots. If the last old line was 199, the
    // current file must begin with "last".
    int n = std::stoi(lastOld.substr(5));
    EXPECT_EQ(firstNow, n == 199 ? "last" : "line " + std::to_string(n + 1) + std::string(60, '.'));
}

}  // namespace

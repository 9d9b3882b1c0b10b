#pragma once
// Version and hardware texts reported by the controller.
#include <array>
#include <string>

// Fifteen decimal texts, three per board in the order IO, PSU, DSP, MB, S,
// parsed from the answer of "nvmm read addr=10 len=10".
class THwInfo {
public:
    explicit THwInfo(const std::string& line);
    // Value k (1..15) as decimal text; "NA" for a pair that is not hexadecimal.
    const std::string& Value(int k) const;
    // Board b (0 IO, 1 PSU, 2 DSP, 3 MB, 4 S) as "a.b.c".
    std::string Board(int b) const;

private:
    std::array<std::string, 15> values;
};

// A firmware version text NN.NN.NN plus one character (major, minor, KNr).
// Logs the reason when the text is refused.
bool IsValidFirmwareString(const std::string& text);

#pragma once
// Cuts the byte stream from the program into requests. A 0x77 at a frame
// start begins a binary frame; anything else collects into a line ended by a
// carriage return: "bc..." and "ac..." are text frames for the DSP and the
// controller, the plain keywords ("verm", "stme" ...) text commands.
// Garbage is skipped one byte at a time until a frame starts again.
#include <cstdint>
#include <string>
#include <vector>

struct Trequest {
    enum class Tkind { Binary, AsciiDsp, AsciiLic, Text };
    Tkind kind = Tkind::Binary;
    uint8_t cmd = 0;
    std::vector<uint8_t> payload;
    std::string keyword;   // text commands: the keyword as received

    // The counter name: "bin:1", "bc:37", "ac:14", "text:verm".
    std::string Key() const;
};

class Tsplitter {
public:
    // Appends bytes and returns the complete requests found.
    std::vector<Trequest> Feed(const uint8_t* data, size_t n);
    // The sender went quiet in the middle of a frame: what is pending can no
    // longer complete, so skip bytes one by one and take any frame behind them.
    std::vector<Trequest> Resync();
    bool Pending() const { return !buf.empty(); }

    uint64_t garbageBytes = 0;
    uint64_t rejected = 0;   // frames with a bad check byte or checksum

private:
    enum class Tstep { Frame, NeedMore, Skip };
    Tstep Next(Trequest& out);
    Tstep NextBinary(Trequest& out);
    Tstep NextLine(Trequest& out);
    void Drop(size_t n);
    std::vector<Trequest> Drain();

    std::vector<uint8_t> buf;
};

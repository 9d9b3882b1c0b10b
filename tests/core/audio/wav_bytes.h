#pragma once
// Building WAV files for the reader's tests: RIFF chunks by hand (with the
// extra chunks and odd sizes real writers produce), files on disk, and sox.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavtest {

inline void Put(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id;
    Put(c, static_cast<uint32_t>(body.size()), 4);
    c += body;
    if (pad && body.size() % 2) c += '\0';
    return c;
}

struct Tfmt {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t extra = 0;  // bytes after the 16 of the plain format chunk (18-byte chunks carry cbSize)
    uint16_t block_align() const { return static_cast<uint16_t>(channels * bits / 8); }
};

inline std::string FmtChunk(const Tfmt& f) {
    std::string b;
    Put(b, f.format, 2);
    Put(b, f.channels, 2);
    Put(b, f.rate, 4);
    Put(b, f.rate * f.block_align(), 4);
    Put(b, f.block_align(), 2);
    Put(b, f.bits, 2);
    b.append(f.extra, '\0');
    return Chunk("fmt ", b);
}

// "RIFF" size "WAVE" + chunks; the RIFF size counts what follows it.
inline std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    Put(out, static_cast<uint32_t>(chunks.size() + 4), 4);
    return out + "WAVE" + chunks;
}

inline std::string Samples16(const std::vector<int16_t>& s) {
    std::string b;
    for (int16_t v : s) Put(b, static_cast<uint16_t>(v), 2);
    return b;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::vector<int16_t> ToSamples(const std::string& raw) {
    std::vector<int16_t> s(raw.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    return s;
}

inline bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

inline bool Sox(const std::string& args) { return std::system(("sox " + args + " 2>/dev/null").c_str()) == 0; }

}  // namespace wavtest

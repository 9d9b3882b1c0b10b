/*
 * Builds a mono 16-bit PCM WAV file in memory and writes it out through WriteFileAtomic. WavBytes
 * lays down the 44-byte header field by field with Put. It then resizes once and fills the sample
 * area in place.
 */
#include "audio/u_wav_write.h"

#include "shell/u_inifile.h"

namespace {

// Appends the lowest `bytes` bytes of v, least significant first; Put(out, 16, 4) adds 0x10 0x00
// 0x00 0x00.
void Put(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string WavBytes(const std::vector<int16_t>& samples, uint32_t rate) {
    constexpr uint16_t channels = 1, bits = 16, align = channels * bits / 8;
    // align is 2, so 1000 samples give a data size of 2000 and a RIFF size of 36 + 2000 = 2036.
    const auto data_size = static_cast<uint32_t>(samples.size() * align);
    std::string out;
    out.reserve(44 + data_size);
    out += "RIFF";
    Put(out, 36 + data_size, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);  // format chunk size
    Put(out, 1, 2);   // PCM
    Put(out, channels, 2);
    Put(out, rate, 4);
    Put(out, rate * align, 4);  // byte rate
    Put(out, align, 2);
    Put(out, bits, 2);
    out += "data";
    Put(out, data_size, 4);
    // Samples low byte first, written in place: a 200-second wave is 17 MB.
    out.resize(44 + static_cast<size_t>(data_size));
    char* p = out.data() + 44;
    for (int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        *p++ = static_cast<char>(u & 0xFF);
        *p++ = static_cast<char>(u >> 8);
    }
    return out;
}

bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
    return WriteFileAtomic(path, WavBytes(samples, rate));
}

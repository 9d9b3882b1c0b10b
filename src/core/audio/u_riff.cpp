/*
 * Locates the format and data chunks of a RIFF/WAVE file through a seekable stream, without
 * loading any samples. Each read seeks to an absolute position and first clears the stream state,
 * so the walk does not depend on where the stream was left. The little-endian helpers turn raw
 * bytes into header fields. FindWavChunks fills a local layout and copies it to out only at the
 * very end, so a failure leaves out as it was.
 */
#include "audio/u_riff.h"

#include <cstring>

namespace {

// Builds a little-endian value: the bytes 01 02 03 04 give 0x04030201.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadAt(std::istream& in, uint64_t pos, unsigned char* out, size_t n) {
    // Clears eof or fail left by an earlier short read. Without this, the seek and the read would
    // do nothing, and every later chunk would look cut short.
    in.clear();
    in.seekg(static_cast<std::streamoff>(pos));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

void TakeFormat(const unsigned char* f, Twav_header& h) {
    h.format = Le16(f);
    h.channels = Le16(f + 2);
    h.rate = Le32(f + 4);
    h.byte_rate = Le32(f + 8);
    h.block_align = Le16(f + 12);
    h.bits = Le16(f + 14);
}

}  // namespace

Twav_fault FindWavChunks(std::istream& in, uint64_t file_size, Twav_layout& out) {
    unsigned char head[12];
    // A file that does not begin with RIFF is not a wave at all. One that begins with RIFF but is
    // under 12 bytes counts as cut short instead.
    if (file_size < 4 || !ReadAt(in, 0, head, 4) || std::memcmp(head, "RIFF", 4) != 0) return Twav_fault::not_wave;
    if (file_size < 12 || !ReadAt(in, 0, head, 12)) return Twav_fault::cut_short;
    if (std::memcmp(head + 8, "WAVE", 4) != 0) return Twav_fault::not_wave;

    Twav_layout l;
    bool have_fmt = false, have_data = false;
    uint64_t pos = 12;
    while (!(have_fmt && have_data) && pos < file_size) {
        unsigned char chunk[8];
        if (file_size - pos < 8 || !ReadAt(in, pos, chunk, 8)) return Twav_fault::cut_short;
        const uint32_t size = Le32(chunk + 4);
        const uint64_t body = pos + 8;
        // The chunk must fit in the bytes left after its header: a chunk header at 36 with size
        // 1000 needs a file of at least 1044 bytes.
        if (size > file_size - body) return Twav_fault::cut_short;
        if (!have_fmt && std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char f[16];
            // Only the first 16 bytes are read. A longer format chunk (18 or 40 bytes) is
            // accepted, and its extra bytes are passed over by the size step below.
            if (size < sizeof f) return Twav_fault::no_format;
            if (!ReadAt(in, body, f, sizeof f)) return Twav_fault::cut_short;
            TakeFormat(f, l.header);
            l.header.fmt_size = size;
            have_fmt = true;
        } else if (!have_data && std::memcmp(chunk, "data", 4) == 0) {
            l.header.data_size = size;
            l.data_offset = body;
            have_data = true;
        }
        // An odd size of 7 with the body at 20 moves pos to 28, past the pad byte.
        pos = body + size + (size & 1u);  // chunks are padded to an even size
    }
    if (!have_fmt) return Twav_fault::no_format;
    if (!have_data) return Twav_fault::no_data;
    // 36 is 4 bytes of "WAVE", 24 of a 16-byte format chunk and 8 of the data chunk header. The
    // sum is clamped because a data size near 2^32 would not fit in 32 bits.
    const uint64_t riff = 36 + static_cast<uint64_t>(l.header.data_size);
    l.header.riff_size = static_cast<uint32_t>(riff > UINT32_MAX ? UINT32_MAX : riff);
    out = l;
    return Twav_fault::none;
}

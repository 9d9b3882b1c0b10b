/*
 * Loads 8- or 16-bit PCM WAV files as 16-bit samples of the first channel. Load finds the chunks
 * with FindWavChunks, checks the format with CheckFormat, and reads up to capacity frames in
 * ReadSamples. Finish then widens an 8-bit header to 16 bits and hands over the samples and header
 * only on ok. The LoadWav overloads report the result silently. The ReadWav overloads go through
 * ReadInto, which also fills the buffer's fields and shows a message box for every failure except
 * a missing file, using the text from WavFaultText.
 */
#include "audio/u_wav_read.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>

#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "audio/u_riff.h"
#include "shell/u_translate.h"

namespace {

constexpr uint32_t MAX_RATE = 1000000;
// Every read is at most 65536 frames, for example 256 KiB of raw data for 16-bit stereo with a
// block_align of 4.
constexpr size_t READ_FRAMES = 65536;  // frames per read: bounds the temporary buffer

// A missing format chunk and a missing data chunk both map to no_chunk. A value outside the
// enumerators falls through to not_wave.
Twav_result FromFault(Twav_fault f) {
    switch (f) {
    case Twav_fault::none: return Twav_result::ok;
    case Twav_fault::not_wave: return Twav_result::not_wave;
    case Twav_fault::cut_short: return Twav_result::cut_short;
    case Twav_fault::no_format:
    case Twav_fault::no_data: return Twav_result::no_chunk;
    }
    return Twav_result::not_wave;
}

Twav_result CheckFormat(const Twav_header& h) {
    // Format 1 is integer PCM; any other format, or a sample width other than 8 or 16 bits, is
    // unsupported.
    if (h.format != 1 || (h.bits != 8 && h.bits != 16)) return Twav_result::unsupported;
    const unsigned width = h.bits / 8u;
    // block_align must hold at least one sample per channel, for example 4 for 16-bit stereo.
    // Because channels is at least 1, block_align also cannot be zero, which the division by it in
    // Load relies on.
    if (h.channels == 0 || h.rate == 0 || h.rate > MAX_RATE || h.block_align < h.channels * width)
        return Twav_result::bad_layout;
    return Twav_result::ok;
}

// The first channel of every frame: one byte (8-bit, unsigned) or two
// (16-bit, little-endian signed) at the start of the frame.
void ConvertFrames(const unsigned char* p, size_t frames, unsigned align, bool eight_bit, int16_t* out) {
    for (size_t i = 0; i < frames; ++i, p += align)
        out[i] = eight_bit ? static_cast<int16_t>((p[0] - 128) * 256) : static_cast<int16_t>(p[0] | p[1] << 8);
}

bool ReadSamples(std::istream& in, const Twav_layout& l, size_t frames, std::vector<int16_t>& out) {
    const unsigned align = l.header.block_align;
    out.resize(frames);
    // Clearing the stream flags left over from the chunk scan lets the following seekg take
    // effect.
    in.clear();
    in.seekg(static_cast<std::streamoff>(l.data_offset));
    // The direct read applies only on a little-endian host to 16-bit mono with block_align 2,
    // where each frame is exactly one sample in native order.
    if (std::endian::native == std::endian::little && l.header.bits == 16 && align == 2) {
        // 16-bit mono: the file's bytes are the samples.
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(frames * 2));
        return static_cast<size_t>(in.gcount()) == frames * 2;
    }
    std::vector<unsigned char> raw(std::min(frames, READ_FRAMES) * align);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, READ_FRAMES);
        in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(n * align));
        // A short read makes the function return false, which Load reports as cut_short.
        if (static_cast<size_t>(in.gcount()) != n * align) return false;
        ConvertFrames(raw.data(), n, align, l.header.bits == 8, out.data() + done);
        done += n;
    }
    return true;
}

// The canonical header of the converted samples: an 8-bit file now holds 16-bit samples.
void WidenHeader(Twav_header& h) {
    if (h.bits != 8) return;
    h.bits = 16;
    h.block_align = static_cast<uint16_t>(h.channels * 2);
    // The size doubles but saturates: 1000 becomes 2000, and anything above UINT32_MAX/2 becomes
    // UINT32_MAX.
    h.data_size = h.data_size > UINT32_MAX / 2 ? UINT32_MAX : h.data_size * 2;
}

// Reads without any message; l holds as much of the format as the file gave.
Twav_result Load(std::istream& in, uint64_t size, uint32_t capacity, Twav_layout& l, std::vector<int16_t>& samples) {
    if (const Twav_fault f = FindWavChunks(in, size, l); f != Twav_fault::none) return FromFault(f);
    if (const Twav_result r = CheckFormat(l.header); r != Twav_result::ok) return r;
    // The division truncates, so a data_size of 1001 with a block_align of 2 gives 500 frames; the
    // result is then capped at capacity.
    const size_t frames = std::min<size_t>(l.header.data_size / l.header.block_align, capacity);
    return ReadSamples(in, l, frames, samples) ? Twav_result::ok : Twav_result::cut_short;
}

Twav_result Load(const std::string& path, uint32_t capacity, Twav_layout& l, std::vector<int16_t>& samples) {
    std::error_code ec;
    // A nonexistent path gives missing, which callers keep silent, while a size or open failure
    // gives unreadable.
    if (!std::filesystem::exists(path, ec)) return Twav_result::missing;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) return Twav_result::unreadable;
    return Load(in, size, capacity, l, samples);
}

// On ok: the samples and the header of what the buffer holds.
Twav_result Finish(Twav_result r, Twav_layout& l, std::vector<int16_t>& out, Twav_header& header,
                   std::vector<int16_t>& samples) {
    // On any failure, header and samples keep the caller's values.
    if (r != Twav_result::ok) return r;
    WidenHeader(l.header);
    header = l.header;
    samples = std::move(out);
    return r;
}

const char* ResultName(Twav_result r) {
    switch (r) {
    case Twav_result::ok: return "ok";
    case Twav_result::missing: return "missing";
    case Twav_result::unreadable: return "unreadable";
    case Twav_result::not_wave: return "not RIFF/WAVE";
    case Twav_result::cut_short: return "cut short";
    case Twav_result::no_chunk: return "format or data chunk missing";
    case Twav_result::unsupported: return "not 8- or 16-bit PCM";
    case Twav_result::bad_layout: return "inconsistent format";
    }
    return "?";
}

// Reads the file into buf (capacity honoured); reports a failure to the user.
// file_header: the format as the file has it (8-bit files stay 8-bit).
bool ReadInto(Twave_buffer& buf, const std::string& path, Twav_header& file_header) {
    Twav_layout l;
    std::vector<int16_t> samples;
    const Twav_result r = Load(path, buf.Capacity(), l, samples);
    if (r != Twav_result::ok) {
        // A missing file returns false with no log and no message box.
        if (r != Twav_result::missing) {
            Log("ReadWav: " + path + ": " + ResultName(r));
            ShowMessageBox(WavFaultText(r, l.header, path), tr("Fehler"), MB_OK | MB_ICONERROR);
        }
        return false;
    }
    // file_header and bits are taken before Finish widens the header, so an 8-bit file reports 8
    // here while buf.header says 16.
    file_header = l.header;
    buf.rate = static_cast<int>(l.header.rate);
    buf.channels = l.header.channels;
    buf.bits = l.header.bits;
    buf.clip = false;
    Finish(r, l, samples, buf.header, buf.samples);
    return true;
}

}  // namespace

Twav_result LoadWav(const std::string& path, uint32_t capacity, Twav_header& header, std::vector<int16_t>& samples) {
    Twav_layout l;
    std::vector<int16_t> out;
    return Finish(Load(path, capacity, l, out), l, out, header, samples);
}

Twav_result LoadWav(std::istream& in, uint64_t size, uint32_t capacity, Twav_header& header,
                    std::vector<int16_t>& samples) {
    Twav_layout l;
    std::vector<int16_t> out;
    return Finish(Load(in, size, capacity, l, out), l, out, header, samples);
}

std::string WavFaultText(Twav_result r, const Twav_header& h, const std::string& path) {
    const std::string invalid = tr("Ungültige Wave-Datei!") + "\r";
    switch (r) {
    case Twav_result::ok:
    // No text is produced for ok or missing, matching ReadInto, which shows nothing for them.
    case Twav_result::missing: return {};
    case Twav_result::unreadable: return tr("Die Datei kann nicht gelesen werden:") + "\r" + path;
    case Twav_result::not_wave: return invalid + tr("Die Datei ist keine RIFF-WAVE-Datei.");
    case Twav_result::cut_short: return invalid + tr("Die Datei ist unvollständig.");
    case Twav_result::no_chunk: return invalid + tr("Der Format- oder der Datenabschnitt fehlt.");
    case Twav_result::bad_layout: return invalid + tr("Die Formatangaben der Datei sind widersprüchlich.");
    case Twav_result::unsupported:
        return invalid + tr("Format: ") + std::to_string(h.format) + "\r" + tr("Auflösung: ") +
               std::to_string(h.bits) + "\r" + tr("Es werden nur unkomprimierte PCM-Waves (d.h. Format=1)") + "\r" +
               tr("mit einer Auflösung von 8 oder 16 Bit unterstützt.");
    }
    // This is reached only by a value outside the enumerators.
    return invalid;
}

bool ReadWav(Twave& wave, const std::string& path) {
    Twav_header h;
    if (!ReadInto(wave, path, h)) return false;
    wave.file_rate = wave.rate;
    // The duration counts the RIFF size of the canonical layout (36 header bytes more than the data).
    const uint64_t bytes_per_second = uint64_t{h.rate} * (h.bits / 8u) * h.channels;
    const uint64_t ms = bytes_per_second == 0 ? 0 : RoundDiv(uint64_t{h.riff_size} * 1000, bytes_per_second);
    wave.duration_ms = bytes_per_second == 0 ? -1 : static_cast<int>(std::min<uint64_t>(ms, INT32_MAX));
    return true;
}

bool ReadWav(Twave_plus& wave, const std::string& path) {
    Twav_header h;
    if (!ReadInto(wave, path, h)) return false;
    // The Twave_plus overload records the path but computes no duration.
    wave.file_name = path;
    return true;
}

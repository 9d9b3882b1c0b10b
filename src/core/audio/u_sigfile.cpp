/*
 * Converts signal slots to and from bracket-section containers on disk. Saving first synthesizes
 * tone signals, because that fills their samples. AddSignalSections then writes every field under
 * its key, with the slot digit appended for ".seq" files, and Write saves the container and logs
 * any failure. Loading reads the container and rejects files that lack the expected keys.
 * TakeSignalSections then overwrites only the fields whose sections exist. Only the ".seq" path
 * decodes the "Wave" bytes back into samples; LoadSigFile leaves the slot's samples alone.
 */
#include "audio/u_sigfile.h"

#include <algorithm>
#include <filesystem>

#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "audio/u_synth.h"

namespace {

// Keys of the signal sections; the ".seq" file appends the slot digit.
constexpr const char* K_NAME = "Name";
constexpr const char* K_SEQ_NO = "Seq-No";
constexpr const char* K_LENGTH = "Länge in ms";
constexpr const char* K_SAMPLES = "Samples";
constexpr const char* K_ADDRESS = "Adresse";
constexpr const char* K_GAIN = "Anhebung";
constexpr const char* K_PAUSE = "Pause";
constexpr const char* K_TYP = "Typ";
constexpr const char* K_AMPLITUDE = "Amplitude";
constexpr const char* K_FREQUENCY = "Frequenz";
constexpr const char* K_MATRIX = "Matrix";
constexpr const char* K_WAVE = "Wave";
// The firmware version key has no slot digit and is written only to ".sig" files, so HasSlotKey
// does not look for it.
constexpr const char* K_VERSION = "VersionMainFW";

// The signal's samples as bytes, low byte first, over its sample count.
std::vector<uint8_t> WaveBytes(const Tsignal& sig) {
    // The byte count follows the sample count capped at SIGNAL_CAPACITY, not the wave's size.
    // Missing samples stay zero: with 5 samples and a wave of 3, the result is 10 bytes and the
    // last 4 are zero.
    const size_t count = std::min(sig.seq.samples, SIGNAL_CAPACITY);
    std::vector<uint8_t> bytes(2 * count, 0);
    const size_t have = std::min(count, sig.wave.size());
    for (size_t i = 0; i < have; ++i) {
        // The cast keeps the two's-complement bits, so -2 becomes 0xFFFE and is stored as FE then
        // FF.
        const auto s = static_cast<uint16_t>(sig.wave[i]);
        bytes[2 * i] = static_cast<uint8_t>(s);
        bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    return bytes;
}

void AddSignalSections(Tcontainer& c, const Tsignal& sig, const std::string& sfx) {
    const Tsequence& q = sig.seq;
    c.AddString(K_NAME + sfx, q.name);
    c.AddByte(K_SEQ_NO + sfx, sig.seq_no);
    c.AddWord(K_LENGTH + sfx, q.length);
    c.AddLong(K_SAMPLES + sfx, q.samples);
    c.AddLong(K_ADDRESS + sfx, q.address);
    c.AddByte(K_GAIN + sfx, q.gain);
    c.AddWord(K_PAUSE + sfx, q.pause);
    c.AddByte(K_TYP + sfx, q.typ);
    c.AddBytes(K_AMPLITUDE + sfx, 0, q.amplitude.data(), q.amplitude.size());
    // Each 16-bit frequency becomes two bytes, low byte first, giving 2*VOICES bytes in voice
    // order.
    uint8_t freq[2 * VOICES];
    for (int v = 0; v < VOICES; ++v) {
        freq[2 * v] = static_cast<uint8_t>(q.frequency[v]);
        freq[2 * v + 1] = static_cast<uint8_t>(q.frequency[v] >> 8);
    }
    c.AddBytes(K_FREQUENCY + sfx, 0, freq, sizeof freq);
    c.AddBytes(K_MATRIX + sfx, 0, q.matrix.data(), q.matrix.size());
    const std::vector<uint8_t> wave = WaveBytes(sig);
    c.AddBytes(K_WAVE + sfx, 0, wave.data(), wave.size());
}

// Copies as many leading bytes as the section has (at most the array's size).
template <size_t N>
void TakeBytes(const Tsections& c, const std::string& key, std::array<uint8_t, N>& dest) {
    // A shorter section overwrites only the leading bytes and the rest keep their old values. A
    // longer section is cut at N bytes, and a missing section changes nothing.
    if (const auto* data = c.Bytes(key)) std::copy_n(data->begin(), std::min(N, data->size()), dest.begin());
}

// The current frequencies are encoded first, so bytes that a short or missing section does not
// reach decode back to the old values. Those voices keep their frequency.
void TakeFrequencies(const Tsections& c, const std::string& key, std::array<uint16_t, VOICES>& dest) {
    std::array<uint8_t, 2 * VOICES> bytes{};
    for (int v = 0; v < VOICES; ++v) {
        bytes[2 * v] = static_cast<uint8_t>(dest[v]);
        bytes[2 * v + 1] = static_cast<uint8_t>(dest[v] >> 8);
    }
    TakeBytes(c, key, bytes);
    // Bytes 0xE8 0x03 decode to 0x03E8, which is 1000.
    for (int v = 0; v < VOICES; ++v) dest[v] = static_cast<uint16_t>(bytes[2 * v] | (bytes[2 * v + 1] << 8));
}

// The values a ".sig" and a ".seq" file share; missing sections leave their field.
void TakeSignalSections(const Tsections& c, Tsignal& sig, const std::string& sfx) {
    Tsequence& q = sig.seq;
    c.GetString(K_NAME + sfx, q.name);
    uint8_t seq_no = 0;
    // The slot number indexes the device's descriptors: only a valid one is taken.
    if (c.GetByte(K_SEQ_NO + sfx, seq_no) && seq_no < SIGNAL_SLOTS) sig.seq_no = seq_no;
    c.GetWord(K_LENGTH + sfx, q.length);
    c.GetLong(K_SAMPLES + sfx, q.samples);
    c.GetLong(K_ADDRESS + sfx, q.address);
    c.GetByte(K_GAIN + sfx, q.gain);
    c.GetWord(K_PAUSE + sfx, q.pause);
    c.GetByte(K_TYP + sfx, q.typ);
    TakeFrequencies(c, K_FREQUENCY + sfx, q.frequency);
    TakeBytes(c, K_AMPLITUDE + sfx, q.amplitude);
    TakeBytes(c, K_MATRIX + sfx, q.matrix);
}

void TakeWave(const Tsections& c, const std::string& key, std::vector<int16_t>& wave) {
    const auto* data = c.Bytes(key);
    if (!data) return;
    // Low byte first; an odd last byte is the low byte of a last sample.
    wave.assign((data->size() + 1) / 2, 0);
    for (size_t i = 0; i + 1 < data->size(); i += 2)
        wave[i / 2] = static_cast<int16_t>((*data)[i] | ((*data)[i + 1] << 8));
    // With 5 bytes there are 3 samples, and the third is the last byte alone (0..255) with a zero
    // high byte.
    if (data->size() % 2) wave.back() = data->back();
}

std::string WithoutCr(std::string s) {
    // Only carriage returns are removed; line feeds and all other characters remain.
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// The reason is always logged; it is copied to error only when the caller passed a pointer.
bool Write(const Tcontainer& c, const std::string& path, std::string* error) {
    std::string why;
    if (c.Save(path, &why)) return true;
    Log("Tcontainer.Save(): " + why);
    if (error) *error = why;
    return false;
}

bool Read(Tcontainer& c, const std::string& path, std::string* error) {
    std::string why;
    if (c.Load(path, &why)) return true;
    // A failure with no reason (the missing-file case in the header) returns false without a log
    // entry.
    if (!why.empty()) Log("Tcontainer.Load(): " + why);
    if (error) *error = why;
    return false;
}

// A file without any of the signal keys is not a signal file.
bool HasSignalKey(const Tsections& c) {
    // The bare keys are checked, so any single one, even the version alone, makes the file count
    // as a signal file. Slot-suffixed keys alone do not.
    for (const char* key : {K_NAME, K_SEQ_NO, K_LENGTH, K_SAMPLES, K_ADDRESS, K_GAIN, K_PAUSE, K_TYP, K_AMPLITUDE,
                            K_FREQUENCY, K_MATRIX, K_WAVE, K_VERSION})
        if (c.Find(key) >= 0) return true;
    return false;
}

// A ".seq" file carries at least one key of a slot 0..4 ("Name2", "Wave0" ...).
bool HasSlotKey(const Tsections& c) {
    // Each base key is tried with every slot digit from 0 to SIGNAL_SLOTS-1, for example "Wave0"
    // up to "Wave4"; the first match ends the scan.
    for (const char* key : {K_NAME, K_SEQ_NO, K_LENGTH, K_SAMPLES, K_ADDRESS, K_GAIN, K_PAUSE, K_TYP, K_AMPLITUDE,
                            K_FREQUENCY, K_MATRIX, K_WAVE})
        for (int i = 0; i < SIGNAL_SLOTS; ++i)
            if (c.Find(key + std::to_string(i)) >= 0) return true;
    return false;
}

// The file of a set without any signal, as the writer makes it: the end mark
// first (a configuration file's trailer may follow it).
bool IsEmptySetFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::string text;
    // A file over 4096 bytes, or one whose size or text cannot be read, is never taken as an empty
    // set.
    if (ec || size > 4096 || !ReadWholeFile(path, text)) return false;
    for (std::string line : SplitText(text, '\n', false, false)) {
        // Carriage returns, spaces and tabs are removed inside the line, so " [ END ]\r" becomes
        // "[END]".
        line.erase(std::remove_if(line.begin(), line.end(), [](char ch) { return ch == '\r' || ch == ' ' || ch == '\t'; }),
                   line.end());
        // Only the first non-blank line decides. A file made entirely of blank lines returns
        // false.
        if (!line.empty()) return line == "[END]";
    }
    return false;
}

}  // namespace

bool SaveSigFile(Tsignal& sig, const std::string& path, const std::string& version, int slot_count,
                 std::string* error) {
    // The error is cleared first, so a synthesis failure returns false with an empty error and
    // writes no file.
    if (error) error->clear();
    // Synthesis fills sig.wave, so the signal is passed non-const and its samples change even if
    // the write later fails.
    if (sig.seq.typ == TYP_TONE && !SynthesizeSignal(sig, slot_count)) return false;
    Tcontainer c;
    AddSignalSections(c, sig, "");
    c.AddString(K_VERSION, WithoutCr(version));
    return Write(c, path, error);
}

bool LoadSigFile(Tsignal& sig, const std::string& path, std::string* error) {
    Tcontainer c;
    if (!Read(c, path, error)) return false;
    if (!HasSignalKey(c)) {
        const std::string why = path + ": no signal in the file";
        Log("Tsignal.LoadFromFile(): " + why);
        if (error) *error = why;
        return false;
    }
    // The matrix is zeroed before reading, so a file without "Matrix" yields an empty matrix,
    // while every other missing field keeps its value. present is set to 1 whatever the file
    // holds.
    sig.seq.matrix.fill(0);
    sig.seq.present = 1;
    TakeSignalSections(c, sig, "");
    c.GetString(K_VERSION, sig.seq.version);
    return true;
}

bool BuildSeqContainer(Taudio_data& audio, Tcontainer& out, int slot_count) {
    // On a synthesis failure, out keeps the sections of the slots before the failing one.
    out.Clear();
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        Tsignal& sig = audio.slot[i];
        // Absent slots write no keys. On loading, the missing "Name<i>" then marks them absent
        // again.
        if (!sig.Present()) continue;
        if (sig.seq.typ == TYP_TONE && !SynthesizeSignal(sig, slot_count)) return false;
        AddSignalSections(out, sig, std::to_string(i));
    }
    return true;
}

bool SaveSeqFile(Taudio_data& audio, const std::string& path, int slot_count, std::string* error) {
    if (error) error->clear();
    Tcontainer c;
    if (!BuildSeqContainer(audio, c, slot_count)) return false;
    return Write(c, path, error);
}

void ApplySeqContainer(const Tcontainer& in, Taudio_data& audio) {
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        Tsignal& sig = audio.slot[i];
        const std::string sfx = std::to_string(i);
        // All five slots are touched even when the file mentions only some. An absent slot still
        // keeps any field the file has no key for.
        sig.samples_loaded = true;
        sig.seq.present = in.Find(K_NAME + sfx) >= 0 ? 1 : 0;
        TakeSignalSections(in, sig, sfx);
        TakeWave(in, K_WAVE + sfx, sig.wave);
    }
}

bool LoadSeqFile(Taudio_data& audio, const std::string& path, std::string* error) {
    Tcontainer c;
    if (!Read(c, path, error)) return false;
    // Garbage, an empty file or some other text reads as five empty slots;
    // only the writer's own empty set may say that.
    if (!HasSlotKey(c) && !IsEmptySetFile(path)) {
        const std::string why = path + ": not a signal set (no signal section)";
        Log("Taudio_data.LoadFromFile(): " + why);
        if (error) *error = why;
        return false;
    }
    ApplySeqContainer(c, audio);
    return true;
}

/*
 * Converts both generations' signal memories to and from the state file's JSON. SignalsToJson
 * writes the five PX710 descriptors, each with the flash samples it points to, and the occupied
 * PLUS descriptors with the samples stored under their IDs. SignalsFromJson reads "dsp" and "dsp1"
 * back, each only when it is an object. Descriptors are mapped field by field through Tfield
 * tables of offset and width, and names pass through CP1252. Every number is range-checked with
 * Integer. The first error stops the load with a message naming the JSON path, and whatever was
 * read before it stays in the state.
 */
#include "sim_signals_json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "shell/u_cp1252.h"

using nlohmann::json;

namespace {

// A named field of a raw descriptor: offset and width (1, 2 or 4 bytes).
struct Tfield {
    const char* key;
    size_t at;
    // Any width other than 1 or 2 is read and written as 4 bytes.
    size_t width;
};

// PX710 descriptor (160 bytes); name 0..19, matrix 36, amplitudes 136, frequencies 144.
const Tfield DESC1_FIELDS[] = {{"length", 20, 2}, {"samples", 22, 4}, {"address", 26, 4}, {"pause", 30, 2},
                               {"reserved", 32, 1}, {"gain", 33, 1}, {"typ", 34, 1}, {"present", 35, 1}};
// The matrix fills bytes 36..135, the 8 amplitude bytes fill 136..143, and the 8 16-bit
// frequencies fill 144..159, which ends the 160 bytes.
constexpr size_t D1_NAME = 0, D1_MATRIX = 36, D1_AMPLITUDE = 136, D1_FREQUENCY = 144;
constexpr size_t D1_SAMPLES = 22, D1_ADDRESS = 26, D1_PRESENT = 35;

// PLUS descriptor (58 bytes); name 18..37.
const Tfield DESC2_FIELDS[] = {{"id", 0, 2},      {"type", 2, 1},    {"active", 4, 1},
                               {"gain", 6, 2},    {"samples", 8, 4}, {"pause", 12, 4}};
constexpr size_t D2_NAME = 18, D2_NAME_BYTES = 20, D2_TYPE = 2, D2_ID = 0;

uint32_t GetField(const uint8_t* p, const Tfield& f) {
    return f.width == 1 ? p[f.at] : f.width == 2 ? Le16(p + f.at) : Le32(p + f.at);
}

void SetField(uint8_t* p, const Tfield& f, uint32_t v) {
    if (f.width == 1) p[f.at] = static_cast<uint8_t>(v);
    else if (f.width == 2) SetLe16(p + f.at, static_cast<uint16_t>(v));
    else SetLe32(p + f.at, v);
}

std::string NameOf(const uint8_t* p, size_t width) {
    // The name ends at the first 0 byte, or takes the whole width when there is none: "ABC"
    // followed by zeros gives 3 bytes.
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, width));
    return cp1252::ToUtf8(std::string(reinterpret_cast<const char*>(p), end ? static_cast<size_t>(end - p) : width));
}

// Always returns false, so callers can write return Fail(...).
bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

bool Integer(const json& v, int64_t min, int64_t max, int64_t& out) {
    if (!v.is_number_integer()) return false;
    // Large unsigned JSON values are checked against max before get<int64_t>, which would
    // otherwise wrap; 2^64-1 is rejected here instead of being read as -1.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max)) return false;
    out = v.get<int64_t>();
    return out >= min && out <= max;
}

// Integers of one range, at most maxCount (exactly when exact).
bool Numbers(const json& v, size_t maxCount, bool exact, int64_t min, int64_t max, std::vector<int64_t>& out) {
    if (!v.is_array() || v.size() > maxCount || (exact && v.size() != maxCount)) return false;
    out.clear();
    for (const json& e : v) {
        int64_t x = 0;
        if (!Integer(e, min, max, x)) return false;
        out.push_back(x);
    }
    return true;
}

// Fields, name and nothing else of a descriptor object into raw bytes.
bool FieldsFromJson(const json& o, const Tfield* fields, size_t n, uint8_t* raw, size_t nameAt, std::string& error,
                    const std::string& where) {
    // A field absent from the object keeps what raw already holds; both callers zero raw first, so
    // an absent field reads as 0.
    if (!o.is_object()) return Fail(error, where + ": object expected");
    for (size_t i = 0; i < n; ++i) {
        const Tfield& f = fields[i];
        if (!o.contains(f.key)) continue;
        const int64_t max = f.width == 4 ? 0xFFFFFFFFLL : f.width == 2 ? 0xFFFF : 0xFF;
        // The gain of a PLUS descriptor is signed tenths of a dB.
        const bool signedGain = fields == DESC2_FIELDS && std::strcmp(f.key, "gain") == 0;
        int64_t v = 0;
        if (!Integer(o[f.key], signedGain ? -32768 : 0, signedGain ? 32767 : max, v))
            return Fail(error, where + "." + f.key + ": out of range");
        SetField(raw, f, static_cast<uint32_t>(v));
    }
    if (o.contains("name")) {
        if (!o["name"].is_string()) return Fail(error, where + ".name: text expected");
        // The 20-character limit counts CP1252 bytes after conversion. The area is cleared first,
        // so a shorter name ends in zeros, while a full 20 bytes leaves no terminating 0.
        const std::string bytes = cp1252::FromUtf8(o["name"].get<std::string>());
        if (bytes.size() > D2_NAME_BYTES) return Fail(error, where + ".name: at most 20 characters");
        std::memset(raw + nameAt, 0, D2_NAME_BYTES);
        std::memcpy(raw + nameAt, bytes.data(), bytes.size());
    }
    return true;
}

// ---------------------------------------------------------------- PX710

json Desc1Json(const Tsample_flash_state& s, size_t index) {
    const uint8_t* p = s.desc[index].data();
    json o = {{"name", NameOf(p + D1_NAME, 20)}};
    for (const Tfield& f : DESC1_FIELDS) o[f.key] = GetField(p, f);
    o["matrix"] = std::vector<int>(p + D1_MATRIX, p + D1_MATRIX + 100);
    o["amplitude"] = std::vector<int>(p + D1_AMPLITUDE, p + D1_AMPLITUDE + 8);
    std::vector<int> freq;
    // Frequencies are 16-bit little-endian values, unlike the byte-wide matrix and amplitudes.
    for (size_t v = 0; v < 8; ++v) freq.push_back(Le16(p + D1_FREQUENCY + 2 * v));
    o["frequency"] = freq;
    // The samples the descriptor points to, as far as they lie in the flash.
    std::vector<int> wave;
    const uint32_t address = Le32(p + D1_ADDRESS), samples = Le32(p + D1_SAMPLES);
    // The wave is shown only when the present byte is set and the address lies inside the flash,
    // clipped to whole samples before the end. Worked example: at 0x1FFFFC, a descriptor of 10
    // samples shows (0x200000-0x1FFFFC)/2 = 2.
    if (p[D1_PRESENT] != 0 && address < SIM_FLASH_SIZE) {
        const uint32_t n = std::min<uint32_t>(samples, (SIM_FLASH_SIZE - address) / 2);
        for (uint32_t i = 0; i < n; ++i) wave.push_back(static_cast<int16_t>(Le16(&s.flash[address + 2 * i])));
    }
    o["wave"] = wave;
    return o;
}

bool ArrayInto(const json& o, const char* key, size_t n, int64_t max, uint8_t* raw, size_t at, size_t width,
               std::string& error, const std::string& where) {
    // A missing array leaves its bytes as they are, which is zero after Desc1FromJson's fill.
    if (!o.contains(key)) return true;
    std::vector<int64_t> v;
    if (!Numbers(o[key], n, true, 0, max, v))
        return Fail(error, where + "." + key + ": " + std::to_string(n) + " numbers expected");
    for (size_t i = 0; i < n; ++i) {
        if (width == 1) raw[at + i] = static_cast<uint8_t>(v[i]);
        else SetLe16(raw + at + 2 * i, static_cast<uint16_t>(v[i]));
    }
    return true;
}

bool Desc1FromJson(const json& o, Tsample_flash_state& s, size_t index, std::string& error) {
    const std::string where = "dsp.signals[" + std::to_string(index) + "]";
    auto& raw = s.desc[index];
    // The descriptor becomes exactly what the JSON gives, with every absent field 0.
    raw.fill(0);
    if (!FieldsFromJson(o, DESC1_FIELDS, std::size(DESC1_FIELDS), raw.data(), D1_NAME, error, where) ||
        !ArrayInto(o, "matrix", 100, 255, raw.data(), D1_MATRIX, 1, error, where) ||
        !ArrayInto(o, "amplitude", 8, 255, raw.data(), D1_AMPLITUDE, 1, error, where) ||
        !ArrayInto(o, "frequency", 8, 65535, raw.data(), D1_FREQUENCY, 2, error, where))
        return false;
    // The PX710 keeps at most 19 name characters and a 0.
    if (raw[D1_NAME + 19] != 0) return Fail(error, where + ".name: at most 19 characters");
    // A wave is written into the flash at the descriptor's address whatever the present byte says;
    // the flash around it is left as it was.
    if (!o.contains("wave")) return true;
    std::vector<int64_t> wave;
    const uint32_t address = Le32(raw.data() + D1_ADDRESS);
    // At most SIM_FLASH_SIZE/2 = 1048576 samples, any count up to that.
    if (!Numbers(o["wave"], SIM_FLASH_SIZE / 2, false, -32768, 32767, wave))
        return Fail(error, where + ".wave: samples -32768..32767 expected");
    // An address equal to the flash size passes only with an empty wave. Worked example: 0x1FFFFE
    // leaves room for exactly one sample.
    if (address > SIM_FLASH_SIZE || (SIM_FLASH_SIZE - address) / 2 < wave.size())
        return Fail(error, where + ".wave: does not fit in the flash at its address");
    // Negative samples are stored as their 16-bit two's complement, little-endian.
    for (size_t i = 0; i < wave.size(); ++i) SetLe16(&s.flash[address + 2 * i], static_cast<uint16_t>(wave[i]));
    return true;
}

// ---------------------------------------------------------------- PX710-PLUS

json Desc2Json(const Tseq_store_state& s, size_t index) {
    const uint8_t* p = s.desc[index].data();
    json o = {{"index", index}, {"name", NameOf(p + D2_NAME, D2_NAME_BYTES)}};
    for (const Tfield& f : DESC2_FIELDS) o[f.key] = GetField(p, f);
    // The loop above wrote gain as unsigned; it is replaced by the signed value, so 0xFFF6 shows
    // as -10.
    o["gain"] = static_cast<int16_t>(Le16(p + 6));
    const auto it = s.samples.find(Le16(p + D2_ID));
    // Samples are found by the descriptor's ID, not its slot, and a descriptor with none gets an
    // empty wave.
    o["wave"] = it != s.samples.end() ? it->second : std::vector<int16_t>{};
    return o;
}

bool Desc2FromJson(const json& o, Tseq_store_state& s, std::set<size_t>& seen, std::string& error) {
    const std::string where = "dsp1.signals[]";
    int64_t index = 0;
    // The index is required and must be 0..19; seen is shared across the whole array, so each slot
    // can be given once.
    if (!o.is_object() || !o.contains("index") || !Integer(o["index"], 0, SIM_DESC2_COUNT - 1, index) ||
        !seen.insert(static_cast<size_t>(index)).second)
        return Fail(error, where + ".index: a distinct index 0..19 expected");
    // The record starts at zero, so absent fields read as 0.
    Tsim_desc2 raw{};
    if (!FieldsFromJson(o, DESC2_FIELDS, std::size(DESC2_FIELDS), raw.data(), D2_NAME, error, where)) return false;
    // Type 0 marks a free slot, so a loaded descriptor needs 1..6.
    if (raw[D2_TYPE] < 1 || raw[D2_TYPE] > 6) return Fail(error, where + ".type: 1..6 expected");
    s.desc[static_cast<size_t>(index)] = raw;
    if (!o.contains("wave")) return true;
    std::vector<int64_t> wave;
    if (!Numbers(o["wave"], 0xFFFFFFFFu, false, -32768, 32767, wave))
        return Fail(error, where + ".wave: samples -32768..32767 expected");
    const uint16_t id = Le16(raw.data() + D2_ID);
    // The samples are stored under the descriptor's ID, as the store keeps them.
    s.samples[id].assign(wave.begin(), wave.end());
    return true;
}

bool SeqStoreFromJson(const json& d, Tseq_store_state& s, std::string& error) {
    int64_t v = 0;
    // Each key is optional, and an absent key keeps the current value.
    if (d.contains("erasePending")) {
        if (!Integer(d["erasePending"], 0, 0xFFFF, v)) return Fail(error, "dsp1.erasePending: 0..65535 expected");
        s.erasePending = static_cast<uint16_t>(v);
    }
    if (d.contains("erasePolls")) {
        // With 0, command 30 adds no erase work.
        if (!Integer(d["erasePolls"], 0, 1000, v)) return Fail(error, "dsp1.erasePolls: 0..1000 expected");
        s.erasePolls = static_cast<int>(v);
    }
    if (d.contains("lockChanges")) {
        if (!Integer(d["lockChanges"], 0, INT64_MAX, v)) return Fail(error, "dsp1.lockChanges: out of range");
        s.lockChanges = static_cast<uint64_t>(v);
    }
    std::vector<int64_t> lock;
    if (d.contains("outputLock")) {
        if (!Numbers(d["outputLock"], 6, true, 0, 255, lock)) return Fail(error, "dsp1.outputLock: 6 bytes expected");
        std::copy(lock.begin(), lock.end(), s.outputLock.begin());
    }
    // Without "signals", the table and its samples stay as they are.
    if (!d.contains("signals")) return true;
    if (!d["signals"].is_array()) return Fail(error, "dsp1.signals: array expected");
    // The table is what the file gives: every other place is empty.
    s.desc = {};
    // The samples and the prepared and deleted sets are cleared with the table; fresh, spent and
    // erasedAll are left as they are.
    s.samples.clear();
    s.prepared.clear();
    s.deleted.clear();
    std::set<size_t> seen;
    for (const json& o : d["signals"])
        if (!Desc2FromJson(o, s, seen, error)) return false;
    return true;
}

// The path is where + key, giving for example "dsp.sectorErases: out of range".
bool Counter(const json& d, const char* key, uint64_t& out, std::string& error, const std::string& where) {
    if (!d.contains(key)) return true;
    int64_t v = 0;
    if (!Integer(d[key], 0, INT64_MAX, v)) return Fail(error, where + key + ": out of range");
    out = static_cast<uint64_t>(v);
    return true;
}

bool SampleFlashFromJson(const json& d, Tsample_flash_state& s, std::string& error) {
    // The JSON key "signalCommits" holds tableCommits.
    if (!Counter(d, "signalCommits", s.tableCommits, error, "dsp.") ||
        !Counter(d, "sectorErases", s.sectorErases, error, "dsp."))
        return false;
    if (!d.contains("signals")) return true;
    const json& a = d["signals"];
    // Exactly five objects, each loaded into the slot of the same position.
    if (!a.is_array() || a.size() != SIM_DESC1_COUNT) return Fail(error, "dsp.signals: array of 5 expected");
    for (size_t i = 0; i < SIM_DESC1_COUNT; ++i)
        if (!Desc1FromJson(a[i], s, i, error)) return false;
    return true;
}

}  // namespace

void SignalsToJson(const Tsim_state& s, json& j) {
    json gen1 = json::array();
    // All five slots are written, empty ones too.
    for (size_t i = 0; i < SIM_DESC1_COUNT; ++i) gen1.push_back(Desc1Json(s.dsp.signals, i));
    j["dsp"]["signals"] = gen1;
    j["dsp"]["signalCommits"] = s.dsp.signals.tableCommits;
    j["dsp"]["sectorErases"] = s.dsp.signals.sectorErases;
    const Tseq_store_state& q = s.dsp1.signals;
    json gen2 = json::array();
    for (size_t i = 0; i < SIM_DESC2_COUNT; ++i)
        if (q.desc[i][D2_TYPE] != 0) gen2.push_back(Desc2Json(q, i));
    j["dsp1"]["signals"] = gen2;
    j["dsp1"]["erasePending"] = q.erasePending;
    j["dsp1"]["erasePolls"] = q.erasePolls;
    j["dsp1"]["outputLock"] = q.outputLock;
    j["dsp1"]["lockChanges"] = q.lockChanges;
}

bool SignalsFromJson(const json& j, Tsim_state& s, std::string& error) {
    // A "dsp" or "dsp1" that is not an object is ignored rather than refused. An error in "dsp"
    // stops the load before "dsp1" is read.
    if (j.contains("dsp") && j["dsp"].is_object() && !SampleFlashFromJson(j["dsp"], s.dsp.signals, error))
        return false;
    if (j.contains("dsp1") && j["dsp1"].is_object() && !SeqStoreFromJson(j["dsp1"], s.dsp1.signals, error))
        return false;
    return true;
}

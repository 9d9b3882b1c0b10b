/*
 * Decodes the first-generation state block by fixed offsets and turns it, the level table and the
 * second generation's extended status into the texts and bar positions the service windows show.
 * Every state field goes through Byte or Word, which yield nothing for bytes past those held, and
 * StatusView writes "?" for each such field. Master rows sit at offsets 0..16 and slave rows at
 * 17..33, followed by the regulation byte, two type/channel pairs and four words ending at offset
 * 46, which fills the 47 bytes.
 */
#include "audio/u_dsp_state.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr size_t REGULATION = 34;
constexpr size_t PAIRS[2] = {35, 37};
constexpr size_t INPUT_TIME = 39, OUTPUT_TIME = 41, OVERFLOW = 43, RETRIGGER = 45;
constexpr size_t SLAVE_FIRST = 17;
constexpr int BAR_LOW = 300, BAR_HIGH = 900;
constexpr size_t PLUS_A_LEVEL = 16;
constexpr int L_VALUE = 0, A_VALUE = 1, FIRST_BAND = 5;
}  // namespace

TdspState::TdspState(const uint8_t* payload, size_t length) {
    if (payload && length > 0) bytes.assign(payload, payload + length);
}

TdspState TdspState::FromHeldBlock(const std::vector<uint8_t>& held) {
    if (held.empty()) return TdspState();
    // The last held byte is the frame's check byte and is dropped: a 48-byte held block gives the
    // 47 state bytes.
    return TdspState(held.data(), held.size() - 1);
}

std::optional<int> TdspState::Byte(size_t at) const {
    if (at >= bytes.size()) return std::nullopt;
    return bytes[at];
}

std::optional<int> TdspState::Word(size_t at) const {
    // A word needs both of its bytes: in a 40-byte block the word at offset 39 is missing.
    if (at + 1 >= bytes.size()) return std::nullopt;
    return bytes[at] | (bytes[at + 1] << 8);
}

std::optional<int> TdspState::Master(int row) const {
    if (row < 1 || row > DSP_STATE_ROWS) return std::nullopt;
    return Byte(static_cast<size_t>(row - 1));
}

std::optional<int> TdspState::Slave(int row) const {
    if (row < 1 || row > DSP_STATE_ROWS) return std::nullopt;
    return Byte(SLAVE_FIRST + static_cast<size_t>(row - 1));
}

std::optional<bool> TdspState::Regulated() const {
    const auto b = Byte(REGULATION);
    if (!b) return std::nullopt;
    return *b == 1;
}

bool TdspState::Running(int t, int c) const {
    for (size_t at : PAIRS) {
        const auto type = Byte(at), channel = Byte(at + 1);
        // Both bytes of a pair must be present; a pair of 0xFF bytes matches no type 0..4.
        if (type && channel && *type == t && *channel == c) return true;
    }
    return false;
}

std::optional<int> TdspState::InputProcessTime() const {
    const auto w = Word(INPUT_TIME);
    return w ? std::optional<int>(ProcessTime(*w)) : std::nullopt;
}

std::optional<int> TdspState::OutputProcessTime() const {
    const auto w = Word(OUTPUT_TIME);
    return w ? std::optional<int>(ProcessTime(*w)) : std::nullopt;
}

std::optional<int> TdspState::OverflowCounter() const { return Word(OVERFLOW); }
std::optional<int> TdspState::RetriggerErrors() const { return Word(RETRIGGER); }

std::string NumberOrUnknown(const std::optional<int>& v) { return v ? std::to_string(*v) : std::string(1, '?'); }

// Example: 250 tenths gives bar 0, 645 gives 345, and 950 gives 600.
int LevelBar(int tenths) { return std::clamp(tenths, BAR_LOW, BAR_HIGH) - BAR_LOW; }

std::string LevelText(int tenths) {
    char buf[32];
    // Example: 452 tenths becomes "45.2 dB".
    std::snprintf(buf, sizeof buf, "%d.%d dB", tenths / 10, tenths % 10);
    return buf;
}

// 625 raw counts of the DSP show as 1000.
int ProcessTime(int raw) { return static_cast<int>(static_cast<long long>(raw) * 1000 / 625); }

int PlusALevel(const std::array<uint8_t, 22>& ext) { return ext[PLUS_A_LEVEL] | (ext[PLUS_A_LEVEL + 1] << 8); }

TlevelView LevelViewGen1(const std::array<uint16_t, LEVEL_VALUES>& levels) {
    TlevelView v;
    // Values 5..25 of the table are the 21 spectrum bands; value 0 is L and value 1 is A.
    for (int i = 0; i < SPECTRUM_BANDS; ++i) v.spectrum[static_cast<size_t>(i)] = LevelBar(levels[static_cast<size_t>(FIRST_BAND + i)]);
    v.lBar = LevelBar(levels[L_VALUE]);
    v.lText = LevelText(levels[L_VALUE]);
    v.aBar = LevelBar(levels[A_VALUE]);
    v.aText = LevelText(levels[A_VALUE]);
    return v;
}

TlevelView LevelViewPlus(const std::array<uint8_t, 22>& ext) {
    TlevelView v;
    const int a = PlusALevel(ext);
    v.aBar = LevelBar(a);
    v.aText = LevelText(a);
    // The extended status carries no L level and no spectrum, so the L bar and the bands stay 0
    // and the L text is "-".
    v.lText.assign(1, '-');
    return v;
}

TstatusView StatusView(const TdspState& s, const std::array<uint16_t, LEVEL_VALUES>& levels) {
    TstatusView v;
    for (int r = 1; r <= DSP_STATE_ROWS; ++r) {
        v.master[static_cast<size_t>(r - 1)] = NumberOrUnknown(s.Master(r));
        v.slave[static_cast<size_t>(r - 1)] = NumberOrUnknown(s.Slave(r));
    }
    v.second = {NumberOrUnknown(s.InputProcessTime()), NumberOrUnknown(s.OutputProcessTime()),
                NumberOrUnknown(s.OverflowCounter()), NumberOrUnknown(s.RetriggerErrors())};
    // All 26 level values, the bands included, appear as unclamped texts.
    for (int i = 0; i < LEVEL_VALUES; ++i) v.filters[static_cast<size_t>(i)] = LevelText(levels[static_cast<size_t>(i)]);
    return v;
}

// The parameter mapping of the conversion: first-generation controller (LIC)
// and DSP items onto the words of the PLUS image, as a table of rules run in
// order. Slots are those of the delivered para.dat; the target words are
// those of the PLUS catalogue (block / word).
#include <cstdint>

#include "config/u_convert.h"
#include "params/u_px710.h"

namespace {

using Tpairs = std::vector<std::pair<int, int>>;
using Tguards = std::vector<Tconv_guard>;

constexpr Tconv_source L(int slot, int item) { return {Tconv_side::lic, slot, item}; }
constexpr Tconv_source D(int slot, int item) { return {Tconv_side::dsp, slot, item}; }
Tconv_guard Is(Tconv_source s, int v) { return {s, Tconv_test::equal, v}; }
Tconv_guard Not(Tconv_source s, int v) { return {s, Tconv_test::not_equal, v}; }

Tconv_rule Rule(int step, int block, int index, Tconv_kind kind, Tconv_source source, Tguards guards) {
    Tconv_rule r;
    r.step = step;
    r.block = block;
    r.index = index;
    r.kind = kind;
    r.source = source;
    r.guards = std::move(guards);
    return r;
}
Tconv_rule Const(int step, int block, int index, int value, Tguards guards = {}) {
    Tconv_rule r = Rule(step, block, index, Tconv_kind::constant, {}, std::move(guards));
    r.value = value;
    return r;
}
Tconv_rule Copy(int step, int block, int index, Tconv_source s, int factor = 1, Tguards guards = {}) {
    Tconv_rule r = Rule(step, block, index, Tconv_kind::copy, s, std::move(guards));
    r.factor = factor;
    return r;
}
Tconv_rule Signed(int step, int block, int index, Tconv_source s, int factor) {
    Tconv_rule r = Rule(step, block, index, Tconv_kind::copy_signed, s, {});
    r.factor = factor;
    return r;
}
Tconv_rule Lookup(int step, int block, int index, Tconv_source s, Tpairs pairs, Tguards guards = {}) {
    Tconv_rule r = Rule(step, block, index, Tconv_kind::lookup, s, std::move(guards));
    r.pairs = std::move(pairs);
    return r;
}
Tconv_rule IsZero(int step, int block, int index, Tconv_source s) {
    return Rule(step, block, index, Tconv_kind::is_zero, s, {});
}

// Option inputs 1..3 of the controller (6, 7, 8) as the PLUS control choices 1..3.
const Tpairs OPTION_INPUT = {{6, 1}, {7, 2}, {8, 3}};
// Speaker 0 internal, 1 external, 2 both as the PLUS speaker codes.
const Tpairs SPEAKER = {{0, 1}, {1, 2}, {2, 3}};

// Lowering and (de)activation of signal block S, whose lowering mode is LIC item U.
void AddSignalBlockTimes(std::vector<Tconv_rule>& r, int S, int U) {
    constexpr int step = 21;
    const Tconv_source lowering = L(S, U), deactivation = L(S, 20);
    r.push_back(Const(step, S, 17, 0, {Is(lowering, 0)}));
    // 2: by the clock, with the time window of item U + 4.
    r.push_back(Const(step, S, 17, 4, {Is(lowering, 2)}));
    r.push_back(Rule(step, S, 20, Tconv_kind::time_lo, L(S, U + 4), {Is(lowering, 2)}));
    r.push_back(Rule(step, S, 21, Tconv_kind::time_hi, L(S, U + 4), {Is(lowering, 2)}));
    r.push_back(Lookup(step, S, 17, L(S, U + 2), OPTION_INPUT, {Not(lowering, 0), Not(lowering, 2)}));
    r.push_back(Copy(step, S, 18, D(S, 1), 10));
    r.push_back(IsZero(step, S, 19, L(S, U + 3)));
    r.push_back(Const(step, S, 22, 0, {Is(deactivation, 0)}));
    r.push_back(Const(step, S, 22, 4, {Is(deactivation, 2)}));
    r.push_back(Rule(step, S, 25, Tconv_kind::time_lo, L(S, 21), {Is(deactivation, 2)}));
    r.push_back(Rule(step, S, 26, Tconv_kind::time_hi, L(S, 21), {Is(deactivation, 2)}));
    r.push_back(Lookup(step, S, 22, L(S, 23), OPTION_INPUT, {Not(deactivation, 0), Not(deactivation, 2)}));
    r.push_back(IsZero(step, S, 23, L(S, 22)));
    r.push_back(IsZero(step, S, 24, L(S, 24)));
}

std::vector<Tconv_rule> BuildRules() {
    std::vector<Tconv_rule> r;
    // 1: release signal activation; with the networking flag its input decides.
    const Tguards networked = {Is(L(1, 2), 1)};
    r.push_back(Const(1, 14, 1, 2, networked));
    r.push_back(Const(1, 14, 1, 0, {Is(L(1, 2), 1), Is(L(6, 9), 0)}));
    r.push_back(Const(1, 1, 27, 1, {Is(L(1, 2), 1), Is(L(6, 9), 33)}));
    r.push_back(Const(1, 1, 27, 0, {Is(L(1, 2), 1), Is(L(6, 9), 34)}));
    r.push_back(Const(1, 1, 27, 2, {Is(L(1, 2), 1), Is(L(6, 9), 35)}));
    r.push_back(Lookup(1, 14, 1, L(1, 1), {{0, 0}, {1, 1}, {2, 3}, {4, 4}, {6, 5}}, {Not(L(1, 2), 1)}));
    r.push_back(Copy(2, 1, 14, L(1, 7)));
    r.push_back(Copy(3, 11, 5, L(1, 18)));
    r.push_back(Lookup(4, 14, 7, L(1, 19), {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {6, 4}}));
    r.push_back(Copy(5, 14, 8, L(2, 1)));
    r.push_back(Lookup(6, 1, 15, L(1, 17), SPEAKER));
    // 7: orientation signal activation and the function of option input 3.
    const Tguards orientationOn = {Not(L(3, 1), 0)};
    r.push_back(Const(7, 14, 3, 0, orientationOn));
    r.push_back(Const(7, 14, 9, 0, orientationOn));
    r.push_back(Lookup(7, 14, 3, L(3, 2), {{0, 1}, {3, 1}, {4, 2}}, orientationOn));
    r.push_back(Lookup(7, 14, 9, L(3, 2), {{0, 1}}, orientationOn));
    r.push_back(Const(7, 14, 3, 0, {Is(L(3, 1), 0)}));
    r.push_back(Const(7, 14, 9, 0, {Is(L(3, 1), 0)}));
    r.push_back(Copy(8, 3, 14, L(3, 7)));
    r.push_back(Lookup(9, 3, 15, L(3, 16), SPEAKER));
    r.push_back(Const(10, 14, 4, 0, {Is(L(4, 1), 0)}));
    r.push_back(Lookup(10, 14, 4, L(4, 2), OPTION_INPUT, {Not(L(4, 1), 0)}));
    r.push_back(Lookup(11, 4, 15, L(4, 16), SPEAKER));
    r.push_back(Copy(12, 4, 14, L(4, 7)));
    r.push_back(Lookup(13, 14, 5, L(5, 2), {{0, 1}, {1, 2}, {2, 3}}, {Not(L(5, 1), 0)}));
    r.push_back(Const(13, 14, 5, 0, {Is(L(5, 1), 0)}));
    r.push_back(Const(14, 5, 15, 1));
    // 15..18: levels in whole dB on the DSP board, tenths of a dB in the image.
    for (int i = 0; i < 4; ++i) r.push_back(Copy(15, 1, 10 + i, D(1, 4 + i), 10));
    r.push_back(Signed(16, 1, 16, D(1, 3), 10));
    for (int block : {3, 4}) {
        const int step = block == 3 ? 17 : 18;
        for (int i = 0; i < 4; ++i) r.push_back(Copy(step, block, 10 + i, D(block, 4 + i), 10));
        r.push_back(Signed(step, block, 16, D(block, 3), 10));
    }
    r.push_back(Copy(19, 5, 10, D(5, 2), 10));
    r.push_back(Copy(19, 5, 11, D(5, 2), 10));
    r.push_back(Const(20, 14, 17, 1));
    r.push_back(Const(20, 14, 18, 0));
    for (auto [S, U] : {std::pair{1, 9}, {3, 8}, {4, 9}, {5, 7}}) AddSignalBlockTimes(r, S, U);
    // 22..25: the three switching outputs; pulse times in 100 ms on the controller.
    for (int o = 0; o < 3; ++o) r.push_back(Copy(22, 12, 1 + 5 * o, L(6, 3 + 4 * o), 100));
    for (int o = 0; o < 3; ++o) r.push_back(Copy(23, 12, 2 + 5 * o, L(6, 4 + 4 * o), 100));
    for (int o = 0; o < 3; ++o) r.push_back(IsZero(24, 12, 5 + 5 * o, L(6, 2 + 4 * o)));
    r.push_back(Copy(25, 12, 21, L(6, 13)));
    // 26..29: optical feedback.
    r.push_back(Lookup(26, 13, 1, L(7, 1), {{0, 0}, {1, 11}, {5, 12}}));
    r.push_back(Copy(26, 13, 1, L(7, 4), 1, {Is(L(7, 1), 2)}));
    r.push_back(Lookup(27, 13, 2, L(7, 2), {{1, 0}, {2, 1}, {3, 3}, {4, 2}, {5, 4}}));
    r.push_back(IsZero(28, 13, 4, L(7, 3)));
    r.push_back(Copy(29, 13, 3, L(7, 5)));
    // 30: the band-stop filters, their frequency only while switched on.
    for (int f = 0; f < 3; ++f) {
        r.push_back(Rule(30, 14, 10 + f, Tconv_kind::word, D(6, 4 + 2 * f), {Is(D(6, 3 + 2 * f), 1)}));
        r.push_back(Const(30, 14, 10 + f, 0, {Not(D(6, 3 + 2 * f), 1)}));
    }
    return r;
}

const Tpara_item* Carried(const Tpx710& gen1, Tconv_source s) {
    const Tpara& para = s.side == Tconv_side::dsp ? gen1.dsp.para : gen1.lic.para;
    const Tpara_item* it = para.Item(s.slot, s.item);
    return it && it->valid == 1 ? it : nullptr;
}

int64_t Bcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
int64_t BcdTime(uint8_t hours, uint8_t minutes) { return Bcd(hours) * 100 + Bcd(minutes); }

// The value a rule gives, or false when it leaves its target as it is.
bool RuleValue(const Tconv_rule& r, const Tpx710& gen1, int64_t& v) {
    for (const Tconv_guard& g : r.guards) {
        const Tpara_item* it = Carried(gen1, g.source);
        if (!it || (it->value[0] == g.value) != (g.test == Tconv_test::equal)) return false;
    }
    if (r.kind == Tconv_kind::constant) {
        v = r.value;
        return true;
    }
    const Tpara_item* it = Carried(gen1, r.source);
    if (!it) return false;
    const Tvalue& b = it->value;
    switch (r.kind) {
    case Tconv_kind::constant: break;
    case Tconv_kind::copy: v = int64_t{b[0]} * r.factor; return true;
    case Tconv_kind::copy_signed: v = int64_t{static_cast<int8_t>(b[0])} * r.factor; return true;
    case Tconv_kind::lookup:
        for (const auto& [from, to] : r.pairs)
            if (b[0] == from) {
                v = to;
                return true;
            }
        return false;
    case Tconv_kind::is_zero: v = b[0] == 0 ? 1 : 0; return true;
    case Tconv_kind::word: v = b[0] | (int64_t{b[1]} << 8); return true;
    case Tconv_kind::time_lo: v = BcdTime(b[0], b[1]); return true;
    case Tconv_kind::time_hi: v = BcdTime(b[2], b[3]); return true;
    }
    return false;
}

}  // namespace

const std::vector<Tconv_rule>& ConversionRules() {
    static const std::vector<Tconv_rule> rules = BuildRules();
    return rules;
}

void MapConfiguration(const Tpx710& gen1, Tpara_plus& image) {
    for (const Tconv_rule& r : ConversionRules()) {
        int64_t v = 0;
        // A word holds the low 16 bits (two's complement for the signed levels).
        if (RuleValue(r, gen1, v)) image.SetWord(r.block, r.index, static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF));
    }
}

/*
 * Sets up the default simulated unit, holds the field checks and text conversions shared by the
 * options and the state file, and writes the whole state to JSON. The constructor fills the
 * first-generation boards through the two Default functions and then sets up the second-generation
 * parts. StateToJson puts each board under its own key and lets the params, signals and event
 * helpers add keys to those objects, so each object must exist before its helper runs.
 */
#include "sim_state.h"

#include <cctype>

#include "sim_clock.h"
#include "sim_params_json.h"
#include "sim_signals_json.h"

using nlohmann::json;

namespace {

void DefaultGen1Dsp(Tgen1_dsp_state& d) {
    InstallApplication(d.flash);
    // Channel 2 then channel 1: I2C error, I2C error counter, I2C ok counter,
    // R1, R2, R3A..R3D, R4A, R4B, R5A..R5D, R6A, R6B.
    const uint8_t ch2[17] = {0, 0, 187, 12, 34, 20, 21, 22, 23, 40, 41, 50, 51, 52, 53, 60, 61};
    const uint8_t ch1[17] = {0, 1, 185, 11, 33, 19, 20, 21, 22, 39, 40, 49, 50, 51, 52, 59, 60};
    // Channel 2 fills stateBlock[0..16] and channel 1 fills stateBlock[17..33].
    for (int i = 0; i < 17; ++i) {
        d.stateBlock[static_cast<size_t>(i)] = ch2[i];
        d.stateBlock[static_cast<size_t>(17 + i)] = ch1[i];
    }
    d.stateBlock[34] = 1;  // level regulation on
    for (size_t i = 35; i <= 38; ++i) d.stateBlock[i] = 0xFF;  // no simulation running
    // The two process times are stored low byte first: 400 is 0x190, which gives 0x90 then 0x01.
    // stateBlock[43..46] stay zero from the initializer.
    d.stateBlock[39] = 400 & 0xFF;  // input process time, raw
    d.stateBlock[40] = 400 >> 8;
    d.stateBlock[41] = 350 & 0xFF;  // output process time, raw
    d.stateBlock[42] = 350 >> 8;
    // Level table: L, A, three broadband values, then 21 spectrum bands.
    const uint16_t head[5] = {612, 585, 571, 560, 548};
    for (size_t i = 0; i < 5; ++i) d.levels[i] = head[i];
    // The filler band values lie in 450..649. Band 5 gives 450 + 365 % 200 = 615, and band 6 gives
    // 450 + 438 % 200 = 488.
    for (size_t i = 5; i < 26; ++i) d.levels[i] = static_cast<uint16_t>(450 + (i * 73) % 200);
    d.values = {12, 34, 56, 78, 90};
    // Input and output gains and corrections; -3 as its 16-bit word.
    d.sysParams = {12, 0, 6, 0, 0xFFFD, 0, 2, 0};
}

void DefaultController(Tcontroller_state& c) {
    c.id = {0x01, 0x2C, 0x5F, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

Tsim_state::Tsim_state() {
    DefaultGen1Dsp(dsp);
    DefaultController(controller);
    dsp2.fw = {4, 1, 9};
    dsp1.channelBits = {1, 0, 0, 0, 0, 0};
    // The working and the stored parameter blocks both start from the same defaults.
    dsp1.paraBlocks.stored = dsp1.paraBlocks.pending = DefaultParaBlocks();
    InstallPlusApplication(dsp1.flash);
    InstallPlusApplication(dsp2.flash);
}

// ------------------------------------------------------------------ checks

bool ValidVersionText(const std::string& t) {
    // For example, "01.35.05a" passes. The ninth character may be any printable ASCII character, a
    // blank included.
    if (t.size() != 9 || t[2] != '.' || t[5] != '.') return false;
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return t[8] >= 0x20 && t[8] < 0x7F;
}

bool ValidHwText(const std::string& t) {
    // Fifteen pairs and fourteen blanks make 44 characters. Every position 2, 5, 8 ... must be a
    // blank, and lower-case hex is refused.
    if (t.size() != 44) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i % 3 == 2) {
            if (t[i] != ' ') return false;
        } else if (!IsUpperHex(t[i])) {
            return false;
        }
    }
    return true;
}

bool ValidHex8(const std::string& t) {
    if (t.size() != 8) return false;
    for (char c : t)
        if (!IsUpperHex(c)) return false;
    return true;
}

bool ParseFwVersion(const std::string& text, Tfw_version& fw) {
    unsigned parts[3] = {0, 0, 0};
    size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            // A dot needs digits before it, and a third dot fails before parts would be indexed
            // past its three entries.
            if (digits == 0 || ++part > 2) return false;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 5) {
            // Five digits per part keep this sum far from overflow; values above 65535 are refused
            // after the loop. So "4.2.17" yields {4, 2, 17}, while "4.2.99999", "4..2" and "4.2."
            // fail.
            parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    if (part != 2 || digits == 0) return false;
    for (unsigned p : parts)
        if (p > 0xFFFF) return false;
    fw = {static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]), static_cast<uint16_t>(parts[2])};
    return true;
}

std::string FwVersionText(const Tfw_version& fw) {
    return std::to_string(fw.major) + "." + std::to_string(fw.minor) + "." + std::to_string(fw.revision);
}

bool ParseHexBytes(const std::string& text, uint8_t* out, size_t n) {
    // Unlike ValidHex8, this accepts lower-case digits. On failure the bytes already written stay
    // in out, which is why the state reader checks into a scratch buffer first.
    if (text.size() != 2 * n) return false;
    for (size_t i = 0; i < n; ++i) {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[2 * i + k])));
            if (!IsUpperHex(c)) return false;
            v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
        }
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

namespace {

// Writes upper-case pairs without separators, the form that ParseHexBytes reads back: {0x01, 0x2C}
// gives "012C".
std::string HexText(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 0x0F];
    }
    return s;
}

// These are the identification keys common to dsp1 and dsp2; ReadPlusDsp reads the same keys.
json PlusDspJson(const Tplus_dsp_state& d) {
    return {{"version", d.version},   {"boot", d.boot},         {"fw", FwVersionText(d.fw)},
            {"fwDate", d.fwDate},     {"hwVersion", d.hwVersion}, {"minBuild", d.minBuild},
            {"flash", PlusFlashToJson(d.flash)}};
}

}  // namespace

json StateToJson(const Tsim_state& s) {
    json j;
    j["generation"] = s.generation;
    j["clock"] = ClockToJson(s.clock);
    j["dsp"] = {{"version", s.dsp.version},
                {"boot", s.dsp.boot},
                {"stateBlock", s.dsp.stateBlock},
                {"levels", s.dsp.levels},
                {"activeMaskA", s.dsp.activeMaskA},
                {"activeMaskB", s.dsp.activeMaskB},
                {"shutdownMask", s.dsp.shutdownMask},
                {"loweringMask", s.dsp.loweringMask},
                {"values", s.dsp.values},
                {"sysParams", s.dsp.sysParams},
                {"codec0", s.dsp.codec0},
                {"codec1", s.dsp.codec1},
                {"flash", DspFlashToJson(s.dsp.flash)}};
    const Tcontroller_state& c = s.controller;
    j["controller"] = {{"present", c.present},         {"id", HexText(c.id.data(), c.id.size())},
                       {"mainVersion", c.mainVersion}, {"mainSuffix128", c.mainSuffix128},
                       {"coVersion", c.coVersion},     {"bootVersion", c.bootVersion},
                       {"hw", c.hw},                   {"errorMain", c.errorMain},
                       {"errorCo", c.errorCo},         {"update", LicBootToJson(c.update)}};
    ParamsToJson(s.params, j);
    json d1 = PlusDspJson(s.dsp1);
    d1["opState"] = s.dsp1.opState;
    d1["updateState"] = s.dsp1.updateState;
    d1["eventCount"] = s.dsp1.eventCount;
    d1["sampleCheck"] = s.dsp1.sampleCheck;
    d1["aLevel"] = s.dsp1.aLevel;
    d1["channelBits"] = s.dsp1.channelBits;
    ParaBlocksToJson(s.dsp1.paraBlocks, s.dsp1.foreignLock, d1);
    EventsToJson(s.dsp1.events, d1);
    j["dsp1"] = d1;
    json d2 = PlusDspJson(s.dsp2);
    d2["present"] = s.dsp2.present;
    d2["temperature"] = s.dsp2.temperature;
    d2["powerOnResets"] = s.dsp2.powerOnResets;
    // This value is derived from the clock, the reset count and the temperature at dump time;
    // StateFromJson does not read this key back.
    d2["clockStatus"] = PlusClockStatus(s.clock, s.dsp2.powerOnResets, s.dsp2.temperature);
    j["dsp2"] = d2;
    // This call must follow the dsp and dsp1 assignments, because it adds keys to those existing
    // objects.
    SignalsToJson(s, j);
    // received sits at the top level and the other counters sit under counters, as ReadCounters
    // expects.
    j["received"] = s.counters.received;
    j["counters"] = {{"answered", s.counters.answered}, {"dropped", s.counters.dropped},
                     {"corrupted", s.counters.corrupted}, {"rejected", s.counters.rejected},
                     {"garbageBytes", s.counters.garbageBytes}};
    return j;
}

// Reading a state file: every key is optional, every present key is checked
// for its type and range before anything is taken over.
#include <limits>

#include "sim_params_json.h"
#include "sim_signals_json.h"
#include "sim_state.h"

using nlohmann::json;

namespace {

// Reads single keys with checks. Each method returns true and leaves its target alone when the key
// is absent, and it writes the target only after every check has passed. On failure it stores the
// message in error. Callers chain the calls with &&, so the first failure ends the read and its
// message is the one reported.
class Treader {
public:
    std::string error;

    // out stays null for an absent key, and callers test it to skip the whole section.
    bool Object(const json& parent, const char* key, const json*& out, const std::string& where) {
        out = nullptr;
        if (!parent.contains(key)) return true;
        if (!parent[key].is_object()) return Fail(where + key + ": object expected");
        out = &parent[key];
        return true;
    }

    template <typename T>
    bool Int(const json& o, const char* key, T& out, int64_t min, int64_t max, const std::string& where) {
        if (!o.contains(key)) return true;
        const json& v = o[key];
        if (!v.is_number_integer()) return Fail(where + key + ": integer expected");
        // An unsigned value above the int64_t range would wrap when read as int64_t. For example,
        // 2^64 - 1 would become -1 and pass a minimum of -60, so such values are compared as
        // uint64_t first.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max))
            return Fail(where + key + ": out of range");
        const int64_t x = v.get<int64_t>();
        // The bounds must fit T, because the cast below does no checking. The counters pass 0 and
        // the int64_t maximum, so their uint64_t targets always fit.
        if (x < min || x > max) return Fail(where + key + ": out of range");
        out = static_cast<T>(x);
        return true;
    }

    bool Bool(const json& o, const char* key, bool& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_boolean()) return Fail(where + key + ": true or false expected");
        out = o[key].get<bool>();
        return true;
    }

    template <typename Check>
    bool Text(const json& o, const char* key, std::string& out, Check ok, const std::string& where) {
        if (!o.contains(key)) return true;
        // The check sees the text before it is taken over; a value that is not a string fails with
        // the same message.
        if (!o[key].is_string() || !ok(o[key].get<std::string>())) return Fail(where + key + ": bad text");
        out = o[key].get<std::string>();
        return true;
    }

    template <typename T, size_t N>
    bool Array(const json& o, const char* key, std::array<T, N>& out, int64_t max, const std::string& where) {
        if (!o.contains(key)) return true;
        const json& a = o[key];
        // The length must be exactly N. Elements are collected in tmp, so a bad element leaves out
        // unchanged.
        if (!a.is_array() || a.size() != N) return Fail(where + key + ": array of " + std::to_string(N) + " expected");
        std::array<T, N> tmp{};
        for (size_t i = 0; i < N; ++i) {
            if (!a[i].is_number_integer() || a[i].get<int64_t>() < 0 || a[i].get<int64_t>() > max)
                return Fail(where + key + ": bad element " + std::to_string(i));
            tmp[i] = static_cast<T>(a[i].get<int64_t>());
        }
        out = tmp;
        return true;
    }

    // Codec registers written: [[register, value], ...].
    bool Registers(const json& o, const char* key, std::map<int, uint8_t>& out, const std::string& where) {
        if (!o.contains(key)) return true;
        const json& a = o[key];
        if (!a.is_array()) return Fail(where + key + ": array of [register, value] expected");
        std::map<int, uint8_t> tmp;
        for (const json& e : a) {
            if (!e.is_array() || e.size() != 2 || !e[0].is_number_integer() || !e[1].is_number_integer() ||
                e[0].get<int64_t>() < 0 || e[0].get<int64_t>() > 255 || e[1].get<int64_t>() < 0 ||
                e[1].get<int64_t>() > 255)
                return Fail(where + key + ": bad register entry");
            // A register listed twice keeps its last value.
            tmp[static_cast<int>(e[0].get<int64_t>())] = static_cast<uint8_t>(e[1].get<int64_t>());
        }
        // The whole map is replaced, so registers missing from the file are gone afterwards.
        out = std::move(tmp);
        return true;
    }

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
};

bool ReadPlusDsp(Treader& r, const json& o, Tplus_dsp_state& d, const std::string& w) {
    // fw is read as text, starting from the current version so that an absent key re-parses to the
    // same value. The check lambda parses only to validate, and ParseFwVersion runs again below to
    // store the result.
    std::string fw = FwVersionText(d.fw);
    if (!(r.Int(o, "version", d.version, 0, 255, w) && r.Bool(o, "boot", d.boot, w) &&
          r.Text(o, "fw", fw, [](const std::string& t) { Tfw_version v; return ParseFwVersion(t, v); }, w) &&
          r.Text(o, "fwDate", d.fwDate, [](const std::string& t) { return t.size() <= 20; }, w) &&
          r.Int(o, "hwVersion", d.hwVersion, 0, 255, w) && r.Int(o, "minBuild", d.minBuild, 0, 65535, w)))
        return false;
    ParseFwVersion(fw, d.fw);
    // The flash helper's message gets the section prefix, dsp1. or dsp2., put in front of it.
    if (o.contains("flash") && !PlusFlashFromJson(o["flash"], d.flash, r.error)) return (r.error = w + r.error, false);
    return true;
}

bool ReadGen1(Treader& r, const json& j, Tsim_state& s) {
    const json* o = nullptr;
    if (!r.Object(j, "dsp", o, "")) return false;
    if (o) {
        const std::string w = "dsp.";
        Tgen1_dsp_state& d = s.dsp;
        if (!(r.Int(*o, "version", d.version, 0, 255, w) && r.Bool(*o, "boot", d.boot, w) &&
              r.Array(*o, "stateBlock", d.stateBlock, 255, w) && r.Array(*o, "levels", d.levels, 65535, w) &&
              r.Int(*o, "activeMaskA", d.activeMaskA, 0, 255, w) && r.Int(*o, "activeMaskB", d.activeMaskB, 0, 255, w) &&
              r.Int(*o, "shutdownMask", d.shutdownMask, 0, 255, w) &&
              r.Int(*o, "loweringMask", d.loweringMask, 0, 255, w) && r.Array(*o, "values", d.values, 255, w) &&
              r.Array(*o, "sysParams", d.sysParams, 65535, w) && r.Registers(*o, "codec0", d.codec0, w) &&
              r.Registers(*o, "codec1", d.codec1, w)))
            return false;
        if (o->contains("flash")) {
            // DspFlashFromJson writes its message straight into r.error.
            if (!DspFlashFromJson((*o)["flash"], d.flash, r.error)) return false;
        }
    }
    if (!r.Object(j, "controller", o, "")) return false;
    if (!o) return true;
    const std::string w = "controller.";
    Tcontroller_state& c = s.controller;
    std::string id;
    // The id is checked by parsing it into a scratch buffer. It is copied into c.id only after the
    // whole controller section has passed.
    if (!(r.Bool(*o, "present", c.present, w) &&
          r.Text(*o, "id", id, [](const std::string& t) { uint8_t b[9]; return ParseHexBytes(t, b, 9); }, w) &&
          r.Text(*o, "mainVersion", c.mainVersion, ValidVersionText, w) &&
          r.Bool(*o, "mainSuffix128", c.mainSuffix128, w) && r.Text(*o, "coVersion", c.coVersion, ValidVersionText, w) &&
          r.Text(*o, "bootVersion", c.bootVersion, [](const std::string& t) { return t.size() == 8; }, w) &&
          r.Text(*o, "hw", c.hw, ValidHwText, w) && r.Text(*o, "errorMain", c.errorMain, ValidHex8, w) &&
          r.Text(*o, "errorCo", c.errorCo, ValidHex8, w)))
        return false;
    // id stays empty only when the key is absent, because a present empty text fails the length
    // check.
    if (!id.empty()) ParseHexBytes(id, c.id.data(), c.id.size());
    if (o->contains("update") && !LicBootFromJson((*o)["update"], c.update, r.error)) return false;
    return true;
}

bool ReadGen2(Treader& r, const json& j, Tsim_state& s) {
    const json* o = nullptr;
    if (!r.Object(j, "dsp1", o, "")) return false;
    if (o) {
        const std::string w = "dsp1.";
        Tdsp1_state& d = s.dsp1;
        // The common identification keys are read before the dsp1 extras.
        if (!(ReadPlusDsp(r, *o, d, w) && r.Int(*o, "opState", d.opState, 0, 255, w) &&
              r.Int(*o, "updateState", d.updateState, 0, 1, w) &&
              r.Int(*o, "eventCount", d.eventCount, 0, 65535, w) &&
              r.Int(*o, "sampleCheck", d.sampleCheck, 0, 65535, w) && r.Int(*o, "aLevel", d.aLevel, 0, 65535, w) &&
              r.Array(*o, "channelBits", d.channelBits, 255, w)))
            return false;
        if (!ParaBlocksFromJson(*o, d.paraBlocks, d.foreignLock, r.error)) return false;
        // This runs after eventCount has been taken over, so it receives the file's value when
        // that key is present.
        if (!EventsFromJson(*o, d.events, d.eventCount, r.error)) return false;
    }
    if (!r.Object(j, "dsp2", o, "")) return false;
    if (!o) return true;
    const std::string w = "dsp2.";
    Tdsp2_state& d = s.dsp2;
    // The range -60..195 keeps the sent value, temperature + 60, within 0..255.
    return ReadPlusDsp(r, *o, d, w) && r.Bool(*o, "present", d.present, w) &&
           r.Int(*o, "temperature", d.temperature, -60, 195, w) &&
           r.Int(*o, "powerOnResets", d.powerOnResets, 0, 255, w);
}

bool ReadCounters(Treader& r, const json& j, Tsim_state& s) {
    // The counters are unsigned but capped at the int64_t maximum, the largest bound Int can take.
    constexpr int64_t big = std::numeric_limits<int64_t>::max();
    if (j.contains("received")) {
        const json& rec = j["received"];
        if (!rec.is_object()) return r.Fail("received: object expected");
        std::map<std::string, uint64_t> tmp;
        for (auto it = rec.begin(); it != rec.end(); ++it) {
            uint64_t v = 0;
            // Keys longer than 64 characters are refused, and each value is read by its own key
            // through Int.
            if (it.key().size() > 64 || !r.Int(rec, it.key().c_str(), v, 0, big, "received.")) return false;
            tmp[it.key()] = v;
        }
        // received is replaced as a whole, so a counter missing from the file is gone. The other
        // keys keep their current values when they are absent.
        s.counters.received = tmp;
    }
    const json* o = nullptr;
    if (!r.Object(j, "counters", o, "")) return false;
    if (!o) return true;
    Tcounters& c = s.counters;
    const std::string w = "counters.";
    return r.Int(*o, "answered", c.answered, 0, big, w) && r.Int(*o, "dropped", c.dropped, 0, big, w) &&
           r.Int(*o, "corrupted", c.corrupted, 0, big, w) && r.Int(*o, "rejected", c.rejected, 0, big, w) &&
           r.Int(*o, "garbageBytes", c.garbageBytes, 0, big, w);
}

}  // namespace

bool StateFromJson(const json& j, Tsim_state& out, std::string& error) {
    Treader r;
    if (!j.is_object()) {
        error = "the state must be a JSON object";
        return false;
    }
    // Work on a copy: a file that fails half way changes nothing.
    Tsim_state s = out;
    const json* clock = nullptr;
    // About 100 years either way is more than any unit's clock can be off.
    constexpr int64_t maxOffset = 100LL * 366 * 24 * 3600;
    // The keys are read in a fixed order: generation, clock, both generations' boards, counters,
    // parameter stores, then signals. The first failure stops the chain, and the helpers at the
    // end write their messages into r.error themselves.
    const bool ok = r.Int(j, "generation", s.generation, 1, 2, "") && r.Object(j, "clock", clock, "") &&
                    (!clock || (r.Bool(*clock, "present", s.clock.present, "clock.") &&
                                r.Int(*clock, "offsetSeconds", s.clock.offsetSeconds, -maxOffset, maxOffset,
                                      "clock.") &&
                                r.Bool(*clock, "errorFlag", s.clock.errorFlag, "clock.") &&
                                r.Int(*clock, "driftPerMinute", s.clock.driftPerMinute, -3600, 3600, "clock."))) &&
                    ReadGen1(r, j, s) && ReadGen2(r, j, s) && ReadCounters(r, j, s) &&
                    ParamsFromJson(j, s.params, r.error) && SignalsFromJson(j, s, r.error);
    if (!ok) {
        error = r.error;
        return false;
    }
    // Keys absent from the file come back with out's own values, because s began as a copy of out.
    out = s;
    return true;
}

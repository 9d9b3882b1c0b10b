/*
 * Moves the parameter state into and out of the JSON state object. ParamsToJson writes each store
 * keyed "group/item", together with the counters, the write log, the maintenance history, a
 * lowering flag derived from the stores and the commit guard as hex. ParamsFromJson applies the
 * lowering flag, then the store items, then the guard, then the counters and the write log. It
 * stops at the first error, and each level prefixes the message from the helper below it. Integer
 * and Bytes carry out every numeric and byte range check.
 */
#include "sim_params_json.h"

#include <limits>

#include "sim_state.h"

using nlohmann::json;

namespace {

bool Fail(std::string& error, std::string what) {
    error = std::move(what);
    return false;
}

json StoreJson(const Tparam_store& store) {
    json o = json::object();
    for (const auto& [at, item] : store)
        o[ParamKey(at.first, at.second)] = {{"value", item.value}, {"rights", item.rights}};
    return o;
}

json WriteJson(const Twrite_record& w) {
    json o = {{"side", w.dsp ? "dsp" : "lic"}, {"group", w.group},   {"item", w.item},
              {"value", w.value},               {"rights", w.rights}, {"accepted", w.accepted}};
    if (!w.refusal.empty()) o["refusal"] = w.refusal;
    return o;
}

std::string GuardText(const std::array<uint8_t, 4>& g) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : g) {
        // Each byte becomes two upper-case hex digits, high nibble first: {0x5A, 0xA5} gives
        // "5AA5".
        s += digits[b >> 4];
        s += digits[b & 0x0F];
    }
    return s;
}

bool Integer(const json& v, int64_t min, int64_t max, int64_t& out) {
    if (!v.is_number_integer()) return false;
    // An unsigned number above max is refused here, before it would be converted to int64_t.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max)) return false;
    out = v.get<int64_t>();
    return out >= min && out <= max;
}

bool Bytes(const json& v, size_t maxCount, std::vector<uint8_t>& out) {
    if (!v.is_array() || v.size() > maxCount) return false;
    out.clear();
    for (const json& e : v) {
        int64_t b = 0;
        if (!Integer(e, 0, 255, b)) return false;
        out.push_back(static_cast<uint8_t>(b));
    }
    return true;
}

// The type an item outside the definitions gets from its value length.
int TypeOfLength(size_t n) {
    // Tries the types in this order, and the first matching length wins. One byte gives type 0
    // (not 1, 2 or 6), 2 gives 7, 4 gives 3, 5 gives 4 and 6 gives 5. Three bytes give -1.
    for (int t : {0, 7, 3, 4, 5})
        if (ParamTypeBytes(t) == n) return t;
    return -1;
}

bool ItemFromJson(const json& e, Tparam_item& item, bool known, std::string& error) {
    if (!e.is_object()) return Fail(error, "object expected");
    // Rights are applied first, but only to the caller's copy; StoreFromJson stores that copy only
    // when the whole item succeeds.
    int64_t rights = item.rights;
    if (e.contains("rights") && !Integer(e["rights"], 0, 15, rights)) return Fail(error, "rights: 0..15 expected");
    item.rights = static_cast<uint8_t>(rights);
    // A defined item may change only its rights; an undefined item needs a value to derive its
    // type from.
    if (!e.contains("value")) return known || Fail(error, "value needed for an item without definition");
    std::vector<uint8_t> v;
    if (!Bytes(e["value"], 6, v) || v.empty()) return Fail(error, "value: 1..6 bytes expected");
    if (!known) {
        const int t = TypeOfLength(v.size());
        if (t < 0) return Fail(error, "value: no type has " + std::to_string(v.size()) + " bytes");
        item.type = static_cast<uint8_t>(t);
    }
    // Pads or truncates to the type's length: a type 3 item given [1] becomes [1,0,0,0], and a
    // type 0 item given [1,2] keeps only [1].
    v.resize(ParamTypeBytes(item.type), 0);
    item.value = v;
    return true;
}

bool StoreFromJson(const json& o, bool dsp, Tparam_store& store, std::string& error) {
    if (!o.is_object()) return Fail(error, "object expected");
    for (auto it = o.begin(); it != o.end(); ++it) {
        int group = 0, item = 0;
        // The key decides the side: a group below 100 belongs only under "dsp", so "108/1" given
        // under "dsp" is refused.
        if (!ParseParamKey(it.key(), group, item) || (group < 100) != dsp)
            return Fail(error, it.key() + ": no item of this side");
        const auto found = store.find({group, item});
        // Works on a copy, so a failed item leaves its stored entry untouched; items of the same
        // object that were applied earlier stay changed.
        Tparam_item entry = found == store.end() ? Tparam_item{} : found->second;
        if (!ItemFromJson(it.value(), entry, found != store.end(), error)) return Fail(error, it.key() + ": " + error);
        store[{group, item}] = entry;
    }
    return true;
}

bool WriteFromJson(const json& e, Twrite_record& w) {
    int64_t group = 0, item = 0, rights = 0;
    // Every key except "refusal" must be present with the right type. Group and item accept 0..255
    // here, wider than ParseParamKey allows, and value accepts up to 255 bytes.
    if (!e.is_object() || !e.contains("side") || !e["side"].is_string() || !e.contains("accepted") ||
        !e["accepted"].is_boolean() || !e.contains("group") || !Integer(e["group"], 0, 255, group) ||
        !e.contains("item") || !Integer(e["item"], 0, 255, item) || !e.contains("rights") ||
        !Integer(e["rights"], 0, 255, rights) || !e.contains("value") || !Bytes(e["value"], 255, w.value))
        return false;
    const std::string side = e["side"].get<std::string>();
    if (side != "lic" && side != "dsp") return false;
    if (e.contains("refusal") && !e["refusal"].is_string()) return false;
    w.dsp = side == "dsp";
    w.group = static_cast<int>(group);
    w.item = static_cast<int>(item);
    w.rights = static_cast<int>(rights);
    w.accepted = e["accepted"].get<bool>();
    w.refusal = e.value("refusal", std::string());
    return true;
}

bool Counter(const json& j, const char* key, uint64_t& out, std::string& error) {
    if (!j.contains(key)) return true;
    int64_t v = 0;
    // An absent key leaves the counter as it was, so a partial state file keeps the current
    // counts.
    if (!Integer(j[key], 0, std::numeric_limits<int64_t>::max(), v)) return Fail(error, std::string(key) + ": count expected");
    out = static_cast<uint64_t>(v);
    return true;
}

bool HistoryFromJson(const json& j, std::vector<Tmaintenance_step>& out) {
    if (!j.is_array()) return false;
    // Builds into a local vector, so a bad entry leaves the existing history unchanged.
    std::vector<Tmaintenance_step> steps;
    for (const json& e : j) {
        if (!e.is_object() || !e.contains("on") || !e["on"].is_boolean()) return false;
        Tmaintenance_step step;
        step.on = e["on"].get<bool>();
        if (e.contains("received")) {
            if (!e["received"].is_object()) return false;
            for (const auto& [key, count] : e["received"].items()) {
                int64_t n = 0;
                if (!Integer(count, 0, std::numeric_limits<int64_t>::max(), n)) return false;
                step.received[key] = static_cast<uint64_t>(n);
            }
        }
        steps.push_back(std::move(step));
    }
    out = std::move(steps);
    return true;
}

bool CountersFromJson(const json& j, Tparams_state& p, std::string& error) {
    if (j.contains("maintenance")) {
        const json& m = j["maintenance"];
        if (!m.is_object()) return Fail(error, "maintenance: object expected");
        if (!Counter(m, "on", p.maintenanceOn, error) || !Counter(m, "off", p.maintenanceOff, error))
            return Fail(error, "maintenance." + error);
        if (m.contains("history") && !HistoryFromJson(m["history"], p.maintenanceHistory))
            return Fail(error, "maintenance.history: [{\"on\": bool, \"received\": {key: count}}] expected");
    }
    // The message from Counter is passed on without a prefix, for example "commits: count
    // expected".
    if (!Counter(j, "commits", p.commits, error) || !Counter(j, "dspStores", p.dspStores, error)) return false;
    if (j.contains("accessLevel")) {
        int64_t level = 0;
        if (!Integer(j["accessLevel"], -1, 255, level)) return Fail(error, "accessLevel: -1..255 expected");
        p.accessLevel = static_cast<int>(level);
    }
    if (!j.contains("writes")) return true;
    if (!j["writes"].is_array()) return Fail(error, "writes: array expected");
    std::vector<Twrite_record> writes;
    for (const json& e : j["writes"]) {
        Twrite_record w;
        // The bad entry is numbered from 0, by the count of entries already read.
        if (!WriteFromJson(e, w)) return Fail(error, "writes: bad entry " + std::to_string(writes.size()));
        writes.push_back(w);
    }
    // The write log is replaced only when every entry parses.
    p.writes = writes;
    return true;
}

}  // namespace

void ParamsToJson(const Tparams_state& p, json& j) {
    j["params"] = {{"lic", StoreJson(p.lic)}, {"dsp", StoreJson(p.dsp)}};
    j["accessLevel"] = p.accessLevel;
    json history = json::array();
    for (const Tmaintenance_step& step : p.maintenanceHistory)
        history.push_back({{"on", step.on}, {"received", step.received}});
    j["maintenance"] = {{"on", p.maintenanceOn}, {"off", p.maintenanceOff}, {"history", history}};
    j["commits"] = p.commits;
    j["dspStores"] = p.dspStores;
    j["writes"] = json::array();
    for (const Twrite_record& w : p.writes) j["writes"].push_back(WriteJson(w));
    // "lowering" is not a stored field: it is true whenever value byte 0 of 108/4 is nonzero.
    j["lowering"] = ParamByte(p.lic, STATUS_GROUP, ITEM_LOWERING) != 0;
    j["commitGuard"] = GuardText(p.commitGuard);
}

bool ParamsFromJson(const json& j, Tparams_state& p, std::string& error) {
    // The flag first, so that a lowering byte given among the items wins.
    if (j.contains("lowering")) {
        if (!j["lowering"].is_boolean()) return Fail(error, "lowering: true or false expected");
        const bool on = j["lowering"].get<bool>();
        // Writes only when the flag differs, so an existing byte of 0x03 survives "lowering":
        // true. Turning the flag on writes LOWERING_ON.
        if (on != (ParamByte(p.lic, STATUS_GROUP, ITEM_LOWERING) != 0))
            SetParamByte(p.lic, STATUS_GROUP, ITEM_LOWERING, on ? LOWERING_ON : 0);
    }
    if (j.contains("params")) {
        const json& o = j["params"];
        if (!o.is_object()) return Fail(error, "params: object expected");
        for (const char* side : {"lic", "dsp"})
            if (o.contains(side) && !StoreFromJson(o[side], side[0] == 'd', side[0] == 'd' ? p.dsp : p.lic, error))
                return Fail(error, std::string("params.") + side + "." + error);
    }
    if (j.contains("commitGuard")) {
        const json& g = j["commitGuard"];
        if (!g.is_string() || !ParseHexBytes(g.get<std::string>(), p.commitGuard.data(), 4))
            return Fail(error, "commitGuard: 8 hex digits expected");
    }
    // Counters come last, so after a counter error the stores and the guard have already changed.
    return CountersFromJson(j, p, error);
}

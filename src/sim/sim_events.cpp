/*
 * Holds the event store behind DSP 1's event commands, together with its JSON form. Events are
 * kept newest first in a capped vector. Each logged event also queues a five-byte entry in a
 * bounded fresh list, which command 40 drains oldest first. Callers pass the status-word count by
 * reference: LogEvent, SeedEvents and the delete command set it from the store, and EventsFromJson
 * does so when it loads a list without "eventCount". SeedEvents builds a reproducible history with
 * a small linear congruential generator.
 */
#include "sim_events.h"

#include <algorithm>
#include <ctime>

using nlohmann::json;

namespace {

// Only the low 16 bits of the running number are kept, little-endian, e.g. 300 gives 0x2C, 0x01.
// The data byte is 0 when the event has no data.
std::array<uint8_t, 5> FreshEntry(uint32_t number, const Tsim_event& e) {
    // Running number, type, first data byte, hour: what the unit's own
    // display shows of a new event.
    return {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>((number >> 8) & 0xFF), e.type,
            e.data.empty() ? uint8_t{0} : e.data[0], e.time[0]};
}

void QueueFresh(Tsim_events& s, const Tsim_event& e) {
    // Post-increment: the entry gets the current running number, then it advances. Past 100
    // entries the oldest is dropped from the front.
    s.fresh.push_back(FreshEntry(s.logged++, e));
    if (s.fresh.size() > SIM_EVENT_FRESH_MAX) s.fresh.erase(s.fresh.begin());
}

std::vector<uint8_t> ReadAnswer(const Tsim_events& s, const std::vector<uint8_t>& in) {
    // A little-endian index where 0 is the newest event; EventCommand guarantees the two bytes.
    const size_t index = static_cast<size_t>(in[0] | (in[1] << 8));
    if (index >= s.events.size()) return {0};  // no event follows
    const Tsim_event& e = s.events[index];
    // A 9-byte header: 1 (an event follows), the type, n, then six time bytes. n is announced when
    // it is set and may then disagree with the data length; otherwise it is the data size.
    std::vector<uint8_t> p{1, e.type, static_cast<uint8_t>(e.announced >= 0 ? e.announced : static_cast<int>(e.data.size()))};
    p.insert(p.end(), e.time.begin(), e.time.end());
    p.insert(p.end(), e.data.begin(), e.data.end());
    return p;
}

std::vector<uint8_t> NewestAnswer(Tsim_events& s) {
    // As many whole entries as one frame carries, oldest first.
    const size_t n = std::min(s.fresh.size(), size_t{255 / 5});
    std::vector<uint8_t> p;
    for (size_t i = 0; i < n; ++i) p.insert(p.end(), s.fresh[i].begin(), s.fresh[i].end());
    s.fresh.erase(s.fresh.begin(), s.fresh.begin() + static_cast<long>(n));
    return p;
}

// A small deterministic generator, so that a seeded unit is the same in every run.
struct Tlcg {
    uint32_t x;
    uint32_t Next() {
        // Wraps mod 2^32 through unsigned arithmetic; Next returns the top 24 bits of the new
        // state.
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    }
};

Tsim_event Stamp(Tsim_event e, std::time_t t) {
    std::tm tm{};
    // Stamped in UTC via gmtime_r, unlike the device clock, which uses local time; e.g. 2026
    // becomes year byte 26.
    gmtime_r(&t, &tm);
    e.time = {static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min), static_cast<uint8_t>(tm.tm_sec),
              static_cast<uint8_t>(tm.tm_year - 100), static_cast<uint8_t>(tm.tm_mon + 1),
              static_cast<uint8_t>(tm.tm_mday)};
    return e;
}

// The error numbers the unit knows (15 and 16 are unused).
constexpr uint8_t KNOWN_ERRORS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23};

Tsim_event Plausible(size_t i, Tlcg& r) {
    Tsim_event e;
    // Every seven events hold two resets, four errors and a firmware change.
    switch (i % 7) {
    case 0:
    case 6: e.type = 1; break;
    case 4: {
        e.type = 4;
        // The version lies in 30 to 45; the first data byte is 0 about one time in five, otherwise
        // 1.
        const uint8_t version = static_cast<uint8_t>(30 + r.Next() % 16);
        e.data = {static_cast<uint8_t>(r.Next() % 5 == 0 ? 0 : 1), version};
        break;
    }
    default: {
        e.type = 2;
        const uint8_t number = KNOWN_ERRORS[r.Next() % std::size(KNOWN_ERRORS)];
        // Error number k sets bit k - 1, e.g. 17 gives 0x00010000, sent as the bytes 00 00 01 00.
        uint32_t mask = uint32_t{1} << (number - 1);
        // Now and then a lower error comes along in the same mask.
        if (number > 1 && r.Next() % 3 == 0) mask |= uint32_t{1} << (r.Next() % (number - 1));
        e.data = {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask >> 16),
                  static_cast<uint8_t>(mask >> 24)};
        break;
    }
    }
    return e;
}

template <typename T>
bool Byte(const json& v, T& out) {
    // Rejects non-integers and values outside 0 to 255; because it also fills the int announced, n
    // is limited to that range too.
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255) return false;
    out = static_cast<T>(v.get<int64_t>());
    return true;
}

// Fields that are missing keep the Tsim_event defaults: type 1, zero time, no data, announced -1.
bool EventFromJson(const json& j, Tsim_event& e, std::string& error) {
    if (!j.is_object()) return (error = "an event must be an object", false);
    if (j.contains("type") && !Byte(j["type"], e.type)) return (error = "type: 0..255 expected", false);
    if (j.contains("time")) {
        const json& t = j["time"];
        if (!t.is_array() || t.size() != 6) return (error = "time: six bytes expected", false);
        for (size_t i = 0; i < 6; ++i)
            if (!Byte(t[i], e.time[i])) return (error = "time: bytes 0..255 expected", false);
    }
    if (j.contains("data")) {
        const json& d = j["data"];
        if (!d.is_array() || d.size() > SIM_EVENT_MAX_DATA)
            return (error = "data: at most " + std::to_string(SIM_EVENT_MAX_DATA) + " bytes expected", false);
        e.data.resize(d.size());
        for (size_t i = 0; i < d.size(); ++i)
            if (!Byte(d[i], e.data[i])) return (error = "data: bytes 0..255 expected", false);
    }
    if (j.contains("n") && !Byte(j["n"], e.announced)) return (error = "n: 0..255 expected", false);
    return true;
}

}  // namespace

// Other command numbers are not handled by this store.
bool IsEventCommand(uint8_t cmd) { return cmd == 40 || cmd == 42 || cmd == 52; }

std::optional<std::vector<uint8_t>> EventCommand(Tsim_events& s, uint16_t& count, uint8_t cmd,
                                                 const std::vector<uint8_t>& in) {
    switch (cmd) {
    case 40: return NewestAnswer(s);
    case 42:
        // Anything other than the two-byte index gets no answer.
        if (in.size() != 2) return std::nullopt;
        return ReadAnswer(s, in);
    case 52:
        // With refuseDelete the store is untouched and no answer is sent; deletes counts only
        // answered deletes.
        if (s.refuseDelete) return std::nullopt;
        s.events.clear();
        // Waiting fresh entries go too, but logged is not reset, so running numbers continue after
        // a delete.
        s.fresh.clear();
        count = 0;
        ++s.deletes;
        return std::vector<uint8_t>{};
    default: return std::nullopt;
    }
}

void LogEvent(Tsim_events& s, uint16_t& count, const Tsim_event& e) {
    // At capacity the oldest event, at the back, is dropped before the new one goes in front, so
    // the count always fits in 16 bits.
    if (s.events.size() >= SIM_EVENT_MAX) s.events.pop_back();
    s.events.insert(s.events.begin(), e);
    QueueFresh(s, e);
    count = static_cast<uint16_t>(s.events.size());
}

void SeedEvents(Tsim_events& s, uint16_t& count, int n) {
    // A negative n is treated as 0, and the total is capped at SIM_EVENT_MAX.
    const size_t total = std::min(static_cast<size_t>(std::max(n, 0)), SIM_EVENT_MAX);
    s.events.clear();
    s.fresh.clear();
    s.events.reserve(total);
    // The seed depends on the total, so different sizes give different histories, and each size
    // the same one every time.
    Tlcg r{0x5EED0000u + static_cast<uint32_t>(total)};
    // 30 November 2026, 18:00:00; the gaps shrink for long logs so that the
    // oldest event stays in this century.
    std::tm base{};
    base.tm_year = 126;
    base.tm_mon = 10;
    base.tm_mday = 30;
    base.tm_hour = 18;
    // timegm reads the base as UTC, matching Stamp's gmtime_r.
    std::time_t t = timegm(&base);
    // maxGap is 800000000 / total, clamped to 600 to 250000, e.g. 100 events give 250000 and 65535
    // events give 12207. With a mean gap of about 6163 s, 65535 events then reach back about 13
    // years.
    const uint32_t maxGap = std::clamp<uint32_t>(static_cast<uint32_t>(800000000u / std::max<size_t>(total, 1)), 600u,
                                                 250000u);
    for (size_t i = 0; i < total; ++i) {
        s.events.push_back(Stamp(Plausible(i, r), t));
        t -= 60 + static_cast<std::time_t>(r.Next() % maxGap);
    }
    // The newest ones are still waiting for the poll.
    s.logged = 0;
    // Queues events[min(total,100) - 1] down to events[0], so the fresh list stays oldest first
    // and those entries are numbered from 0; e.g. with 3 events, events[2], [1] and [0] get 0, 1
    // and 2. The next logged event then gets number total.
    for (size_t i = std::min(total, SIM_EVENT_FRESH_MAX); i-- > 0;) QueueFresh(s, s.events[i]);
    s.logged = static_cast<uint32_t>(total);
    count = static_cast<uint16_t>(total);
}

void EventsToJson(const Tsim_events& s, json& dsp1) {
    json list = json::array();
    for (const Tsim_event& e : s.events) {
        json j = {{"type", e.type}, {"time", e.time}, {"data", e.data}};
        // "n" is written only when announced is set, so loading the dump keeps -1 otherwise.
        if (e.announced >= 0) j["n"] = e.announced;
        list.push_back(j);
    }
    // The count is not written here.
    dsp1["events"] = {{"list", list},
                      {"fresh", s.fresh},
                      {"logged", s.logged},
                      {"refuseDelete", s.refuseDelete},
                      {"deletes", s.deletes}};
}

bool EventsFromJson(const json& dsp1, Tsim_events& out, uint16_t& count, std::string& error) {
    if (!dsp1.contains("events")) return true;
    const json& j = dsp1["events"];
    const std::string w = "dsp1.events.";
    if (!j.is_object()) return (error = "dsp1.events: object expected", false);
    // Works on a copy and assigns it only after every field has passed, so any error leaves out
    // unchanged.
    Tsim_events s = out;
    if (j.contains("list")) {
        const json& list = j["list"];
        if (!list.is_array() || list.size() > SIM_EVENT_MAX) return (error = w + "list: array expected", false);
        s.events.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            Tsim_event e;
            // The event's error gets its path in front, e.g. "dsp1.events.list[3].type: 0..255
            // expected".
            if (!EventFromJson(list[i], e, error)) return (error = w + "list[" + std::to_string(i) + "]." + error, false);
            s.events.push_back(e);
        }
    }
    if (j.contains("fresh")) {
        const json& f = j["fresh"];
        if (!f.is_array() || f.size() > SIM_EVENT_FRESH_MAX) return (error = w + "fresh: array expected", false);
        s.fresh.clear();
        for (const json& entry : f) {
            std::array<uint8_t, 5> a{};
            if (!entry.is_array() || entry.size() != 5) return (error = w + "fresh: entries of five bytes expected", false);
            for (size_t i = 0; i < 5; ++i)
                if (!Byte(entry[i], a[i])) return (error = w + "fresh: bytes 0..255 expected", false);
            s.fresh.push_back(a);
        }
    }
    if (j.contains("logged")) {
        // Negative values fail is_number_unsigned, and anything wider than 32 bits is rejected.
        if (!j["logged"].is_number_unsigned() || j["logged"].get<uint64_t>() > 0xFFFFFFFFu)
            return (error = w + "logged: out of range", false);
        s.logged = j["logged"].get<uint32_t>();
    }
    if (j.contains("refuseDelete")) {
        if (!j["refuseDelete"].is_boolean()) return (error = w + "refuseDelete: true or false expected", false);
        s.refuseDelete = j["refuseDelete"].get<bool>();
    }
    if (j.contains("deletes")) {
        if (!j["deletes"].is_number_unsigned()) return (error = w + "deletes: out of range", false);
        s.deletes = j["deletes"].get<uint64_t>();
    }
    out = s;
    // The count follows the list only when a list was given and dsp1 has no "eventCount";
    // otherwise count is left unchanged here.
    if (j.contains("list") && !dsp1.contains("eventCount")) count = static_cast<uint16_t>(out.events.size());
    return true;
}

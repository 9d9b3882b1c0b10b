#pragma once
// What the parameter transfer tests share: a PX710 whose catalogues come from
// the small fixture para.dat, talking to a scripted unit over ScriptLink that
// answers the parameter commands and records every request.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../shell/scoped_env.h"
#include "script_link.h"
#include "test_support.h"
#include "shell/u_access.h"
#include "link/u_frame.h"
#include "params/u_px710.h"

namespace para_test {

using Bytes = ScriptLink::Bytes;

// One text request as the unit saw it.
struct Request {
    std::string prefix;  // "bc" DSP board, "ac" controller
    uint8_t cmd = 0;
    Bytes payload;
    bool operator==(const Request&) const = default;
};

inline Request Parse(const Bytes& raw) {
    const std::string line(raw.begin(), raw.end());
    Request r;
    r.prefix = line.substr(0, 2);
    frame::TasciiFrame f;
    if (frame::DecodeAscii(line, r.prefix, -1, f) != frame::TasciiError::None) return Request{line, 0, {}};
    r.cmd = f.cmd;
    r.payload = f.payload;
    return r;
}

inline Bytes Answer(const std::string& requestPrefix, uint8_t cmd, const Bytes& payload) {
    const std::string prefix = requestPrefix == "bc" ? "cb" : "ca";
    return ScriptLink::Text(frame::EncodeAscii(prefix, cmd, payload.data(), payload.size()));
}

// A first-generation unit with both sides: the read commands send the frames
// of readItems, writes are answered with writeResult (per item when listed),
// command 35 with the status bytes, command 18 with the level it got.
class FakeUnit {
public:
    std::vector<Bytes> dspItems, licItems;            // item frames (payloads) a read sends
    std::optional<int> dspCount, licCount;            // announced count; default: the frames' number
    uint8_t writeResult = 1;
    std::map<std::pair<int, int>, std::optional<uint8_t>> itemResult;  // nullopt: no answer
    std::map<int, uint8_t> status;                    // command 35: item of group 108 -> byte
    std::optional<uint8_t> levelAnswer;               // command 18: default echoes the level
    bool silent = false;
    // Answered at once with a line that is no frame: the exchange fails fast,
    // retries included.
    std::set<std::pair<int, int>> garbled;  // (group, item) of writes
    bool garbleAll = false;
    std::vector<Request> requests;
    std::function<void(const Request&)> onRequest;
    // Sees the frames of every read (count first) before they go out: a test
    // spoils or removes some, as a bad line would.
    std::function<void(const Request&, std::vector<Bytes>&)> onRead;

    std::vector<Bytes> Respond(const Bytes& raw) {
        const Request r = Parse(raw);
        requests.push_back(r);
        if (onRequest) onRequest(r);
        if (silent) return {};
        if (garbleAll) return {Garbage()};
        if (r.prefix == "bc" && r.cmd == 16) return Read(r, dspItems, dspCount);
        if (r.prefix == "ac" && r.cmd == 1) return Read(r, licItems, licCount);
        if ((r.prefix == "bc" && r.cmd == 17) || (r.prefix == "ac" && r.cmd == 2)) return Write(r);
        if (r.prefix == "bc" && r.cmd == 37) return {Answer(r.prefix, 37, {})};
        if (r.prefix == "ac" && r.cmd == 99) return {Answer(r.prefix, 99, {1})};
        if (r.prefix == "ac" && r.cmd == 14) return {Answer(r.prefix, 14, Bytes(9, 1))};
        if (r.prefix == "ac" && r.cmd == 18 && r.payload.size() == 10)
            return {Answer(r.prefix, 18, {levelAnswer.value_or(r.payload[9])})};
        if (r.prefix == "ac" && r.cmd == 35 && r.payload.size() == 2)
            return {Answer(r.prefix, 35, {r.payload[0], status[r.payload[1]], status[r.payload[1] + 1]})};
        return {};
    }
    std::vector<Request> Commands(uint8_t cmd) const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (r.cmd == cmd) out.push_back(r);
        return out;
    }

private:
    static Bytes Garbage() { return ScriptLink::Text("zz0000\r"); }

public:
    // The frame with a wrong checksum.
    static Bytes Spoiled(Bytes frame) {
        frame[2] = frame[2] == '0' ? '1' : '0';
        return frame;
    }

private:
    std::vector<Bytes> Read(const Request& r, const std::vector<Bytes>& items, std::optional<int> count) {
        std::vector<Bytes> out{Answer(r.prefix, r.cmd, {static_cast<uint8_t>(count.value_or(int(items.size())))})};
        for (const Bytes& item : items) out.push_back(Answer(r.prefix, r.cmd, item));
        if (onRead) onRead(r, out);
        return out;
    }
    std::vector<Bytes> Write(const Request& r) {
        if (r.payload.size() < 2) return {};
        if (garbled.count({r.payload[0], r.payload[1]})) return {Garbage()};
        auto it = itemResult.find({r.payload[0], r.payload[1]});
        if (it == itemResult.end()) return {Answer(r.prefix, r.cmd, {writeResult})};
        if (!it->second) return {};
        return {Answer(r.prefix, r.cmd, {*it->second})};
    }
};

// Records the progress window.
class ProgressDialog : public ScriptedDialog {
public:
    struct Start {
        int min, max;
        std::string caption;
    };
    std::vector<Start> starts;
    std::vector<int> positions;
    int hides = 0;
    int cancelAfter = -1;  // positions after which the cancel button counts as pressed

    void ProgressStart(int min, int max, const std::string& caption) override { starts.push_back({min, max, caption}); }
    void ProgressSetPosition(int v) override { positions.push_back(v); }
    bool ProgressCancelled() override { return cancelAfter >= 0 && int(positions.size()) >= cancelAfter; }
    void ProgressHide() override { ++hides; }
};

// A connected PX710 on the fake unit with main firmware mainVersion.
class UnitFixture {
public:
    explicit UnitFixture(const std::string& mainVersion = "01.35.05a") {
        {
            ScopedEnv data("PTCONSOLE_DATA_DIR", std::string(PT_FIXTURES_DIR) + "/params");
            px = std::make_unique<Tpx710>();
        }
        px->proto.SetLink(&link);
        link.responder = [this](const Bytes& raw) { return unit.Respond(raw); };
        px->dsp.connected = px->lic.connected = true;
        px->proto.m_sVersionMain = mainVersion;
        px->proto.m_sVersionCo = "01.22.03a";
        savedLevel = Access().Level;
        savedCode = Access().Code;
        Access().Set("secret", 3);
    }
    ~UnitFixture() { Access().Set(savedCode, savedLevel); }

    Tpara_item& Dsp(int slot, int item) { return *px->dsp.para.Item(slot, item); }
    Tpara_item& Lic(int slot, int item) { return *px->lic.para.Item(slot, item); }
    // Stores a valid, unchanged value as a read would.
    static void Put(Tpara& p, int slot, int item, Tvalue v, uint8_t rights = 15) { p.insert_para(slot, item, v, rights); }

    TempHome home;
    ProgressDialog dialog;
    LogCapture log;
    ScriptLink link;
    FakeUnit unit;
    std::unique_ptr<Tpx710> px;

private:
    uint8_t savedLevel = 0;
    std::string savedCode;
};

}  // namespace para_test

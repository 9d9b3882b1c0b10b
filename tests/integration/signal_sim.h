#pragma once
// What the signal-memory tests share: a simulated unit started from a state
// file, the device objects connected to it as the program connects, and a
// dialogue port whose cancel button is pressed after a number of progress steps.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_fixture.h"
#include "test_support.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "audio/u_wave.h"

// Presses "Abbrechen" once the progress bar has moved cancelAfter times (never when < 0).
class CancellingDialog : public ScriptedDialog {
public:
    void ProgressStart(int, int max, const std::string& caption) override {
        captions.push_back(caption);
        lastMax = max;
    }
    void ProgressSetPosition(int value) override {
        ++moves;
        lastPosition = value;
    }
    bool ProgressCancelled() override { return cancelAfter >= 0 && moves >= cancelAfter; }
    void ProgressText(const std::string& text) override { texts.push_back(text); }

    int cancelAfter = -1;
    int moves = 0;
    int lastPosition = -1;
    int lastMax = -1;
    std::vector<std::string> captions;
    std::vector<std::string> texts;

    bool Said(const std::string& text, const std::string& caption) const {
        for (const RecordedMessage& m : Messages())
            if (m.text == text && m.caption == caption) return true;
        return false;
    }
};

// One simulated unit per test, with the program's device objects on it.
class SignalSim : public ::testing::Test {
protected:
    static constexpr int COM = 4;

    // gen: 1 or 2; state: merged into the simulator's start state.
    void Start(int gen, const nlohmann::json& state = nlohmann::json::object(), std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"--gen", std::to_string(gen)});
        if (!state.empty()) {
            const std::string path = home.Home() + "/state.json";
            std::ofstream(path) << state.dump();
            args.insert(args.end(), {"--state", path});
        }
        sim = std::make_unique<SimProcess>(args, COM, home.Home());
        ASSERT_TRUE(sim->Started());
        ASSERT_TRUE(px->Connect(COM, 0, true));
        ASSERT_TRUE(px->dsp.Identify());
        if (gen == 2) {
            ASSERT_TRUE(plus->dsp1.Identify());
            plus->dsp1.Present = true;
            return;
        }
        ASSERT_TRUE(px->lic.ReadId());
        for (auto [header, command] : {std::pair{HEADER_VERM, CMD_VERM}, {HEADER_VERC, CMD_VERC}}) {
            px->proto.ClearPayload();
            px->proto.RxTimeout = std::chrono::milliseconds(500);
            px->proto.cmd = command;
            ASSERT_TRUE(px->proto.Transceive(MODE_ASCII, header));
        }
    }

    nlohmann::json Stop() {
        px->Disconnect();
        return sim->StopAndDump();
    }

    static uint64_t Received(const nlohmann::json& dump, const std::string& key) {
        return dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
    }

    TempHome home;
    CancellingDialog dialog;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Tpx710> px = std::make_unique<Tpx710>();
    std::unique_ptr<Tpx710_plus> plus = std::make_unique<Tpx710_plus>(px->proto);
    Twave_plus work;
};

// n samples that differ from their neighbours and from erased flash.
inline std::vector<int16_t> Ramp(size_t n, int start = 100) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(start + 37 * static_cast<int>(i % 800) - 9000);
    return v;
}

// The configuration transfer of a PX710 against the simulator: a cancel in a
// device phase, a file without signal part, the lowering refusal, and the
// command line's round trip unit -> ".pxg" -> fresh unit for each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "audio/u_audio_data.h"
#include "audio/u_sigfile.h"
#include "cli_run.h"
#include "config/u_pxg.h"
#include "session/u_config_transfer.h"
#include "session/u_seq_manager.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {

// The switch history of a dump: set first, released last, frames of every
// listed command counted while it was set, and none after the last release.
void ExpectMaintenanceAround(const json& dump, const std::vector<std::string>& phaseKeys) {
    const json& h = dump["maintenance"]["history"];
    ASSERT_FALSE(h.empty()) << "the switch was never set";
    EXPECT_TRUE(h.front()["on"].get<bool>());
    EXPECT_FALSE(h.back()["on"].get<bool>()) << "the switch was left set";
    for (const std::string& key : phaseKeys) {
        const uint64_t atSet = h.front()["received"].value(key, uint64_t{0});
        const uint64_t atRelease = h.back()["received"].value(key, uint64_t{0});
        EXPECT_LT(atSet, atRelease) << "no " << key << " came while the switch was set";
        EXPECT_EQ(atRelease, dump["received"].value(key, uint64_t{0})) << key << " came after the switch was released";
    }
}

class ConfigTransfer : public SignalSim {
protected:
    void SetUp() override {
        savedLevel = Access().Level;
        savedCode = Access().Code;
        Access().Level = 3;
        Access().Code = "administrator";
    }
    void TearDown() override {
        Access().Level = savedLevel;
        Access().Code = savedCode;
    }

    // Stores a wave of n samples as signal slot i on the unit.
    void StoreWave(int i, size_t n, const std::string& name) {
        Tsignal& s = audio.slot[static_cast<size_t>(i)];
        s.seq_no = static_cast<uint8_t>(i);
        s.seq.present = 1;
        s.seq.typ = TYP_WAVE;
        s.seq.name = name;
        s.seq.samples = static_cast<uint32_t>(n);
        s.seq.gain = GAIN_ZERO;
        s.seq.pause = 100;
        s.wave = Ramp(n, 100 * i);
        ASSERT_TRUE(manager.TransmitSlot(s));
    }

    // Replaces the parameter line of file that starts with prefix.
    void SetFileValue(const std::string& prefix, const std::string& line) {
        std::string text = ReadFile(file);
        const size_t at = text.find("\n" + prefix);
        ASSERT_NE(at, std::string::npos) << prefix;
        const size_t end = text.find('\r', at + 1);
        text.replace(at + 1, end - at - 1, line);
        ASSERT_TRUE(WriteFileAtomic(file, text));
    }

    std::string ReadFile(const std::string& path) {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(path, text));
        return text;
    }

    Taudio_data audio;
    Tseq_manager manager{*px, *plus, audio, work};
    std::string parts = home.Home() + "/parts/";
    Tconfig_transfer transfer{*px, manager, audio, parts};
    std::string file = home.Home() + "/unit.pxg";
    uint8_t savedLevel = 0;
    std::string savedCode;
};

TEST_F(ConfigTransfer, CancelledDownloadLeavesFileAndReleasesSwitch) {
    Start(1);
    StoreWave(SIG_QT, 4000, "Quitt");
    ASSERT_TRUE(WriteFileAtomic(file, "the earlier file\r\n"));
    // The download reads 100 blocks; the cancel comes during them.
    dialog.cancelAfter = dialog.moves + 20;
    EXPECT_FALSE(transfer.read_config(file, Tconfig_kind::All));
    EXPECT_TRUE(dialog.Said("Einlesen wurde abbgebrochen.", "Hinweis"));
    EXPECT_FALSE(dialog.Said("Daten wurden erfolgreich ausgelesen und in der Datei gespeichert.", "Hinweis"));
    EXPECT_EQ(ReadFile(file), "the earlier file\r\n");
    const json dump = Stop();
    ExpectMaintenanceAround(dump, {"bin:14", "bin:21"});
}

TEST_F(ConfigTransfer, CancelledUploadReleasesSwitch) {
    Start(1);
    StoreWave(SIG_FS, 3000, "Frei");
    ASSERT_TRUE(transfer.ReadToFile(file, false, Tconfig_kind::Tones));
    const std::string before = ReadFile(file);
    // The unit holds another signal now: the file's goes up again.
    StoreWave(SIG_FS, 2000, "Anders");
    dialog.cancelAfter = dialog.moves + 5;
    EXPECT_FALSE(transfer.WriteConfig(file, Tconfig_kind::Tones));
    EXPECT_FALSE(dialog.Said("Daten wurden erfolgreich zum Gerät transferiert.", "Hinweis"));
    EXPECT_FALSE(dialog.Said("Fehler beim Schreiben der Sequenzen.", "Hinweis")) << "a cancel ends silently";
    EXPECT_EQ(ReadFile(file), before);
    const json dump = Stop();
    ExpectMaintenanceAround(dump, {"bin:12", "bin:23"});
}

TEST_F(ConfigTransfer, FileWithoutSignalPartLeavesUnitSignals) {
    Start(1);
    StoreWave(SIG_OS, 2000, "Orient");
    ASSERT_TRUE(transfer.ReadToFile(file, false, Tconfig_kind::Params));
    ASSERT_EQ(ReadFile(file).find(PXG_SEQUENCE_MARK), std::string::npos);
    SetFileValue("101,11,", "101,11,15,3,0,0,0,0,0,");
    EXPECT_FALSE(transfer.WriteConfig(file, Tconfig_kind::All));
    EXPECT_TRUE(dialog.Said("Die Datei enthält keine Audio-Sequenzen. Die bestehenden Sequenzen bleiben erhalten.",
                            "Hinweis"));
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:23"), 0u) << "no signal was deleted";
    EXPECT_EQ(dump["dsp"]["signals"][SIG_OS]["name"], "Orient");
    EXPECT_EQ(dump["dsp"]["signals"][SIG_OS]["samples"], 2000);
    EXPECT_EQ(dump["params"]["lic"]["101/11"]["value"], json::array({3})) << "the parameters still went";
    ExpectMaintenanceAround(dump, {"ac:2"});
}

TEST_F(ConfigTransfer, RefusedFilesChangeNothing) {
    Start(1);
    StoreWave(SIG_SS, 1000, "Sonder");
    const std::string garbage = home.Home() + "/garbage.pxg";
    ASSERT_TRUE(WriteFileAtomic(garbage, "this is no configuration\r\n"));
    const uint64_t moves = static_cast<uint64_t>(dialog.moves);
    EXPECT_FALSE(transfer.WriteConfig(garbage, Tconfig_kind::All));
    EXPECT_TRUE(dialog.Said("Die Datei ist keine gültige Konfigurationsdatei. Es wurde nichts verändert.", "Hinweis"));
    EXPECT_EQ(static_cast<uint64_t>(dialog.moves), moves);
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:23"), 0u);
    EXPECT_EQ(Received(dump, "bc:17"), 0u);
    EXPECT_EQ(dump["dsp"]["signals"][SIG_SS]["name"], "Sonder");
}

TEST_F(ConfigTransfer, LoweringRefusesTheWrite) {
    Start(1, json::object(), {"--lowering", "--main-version", "01.25.01a"});
    ASSERT_TRUE(transfer.ReadToFile(file, false, Tconfig_kind::All));
    ASSERT_TRUE(px->lic.UpdateLoweringInfo());
    EXPECT_FALSE(transfer.write(file, true, Tconfig_kind::All));
    EXPECT_TRUE(dialog.Said("Nachtabsenkung aktiv! Konfiguration kann nicht geschrieben werden.", "Hinweis"));
    const json dump = Stop();
    EXPECT_EQ(Received(dump, "bin:23"), 0u);
    EXPECT_EQ(Received(dump, "bc:17"), 0u);
    EXPECT_EQ(Received(dump, "ac:2"), 0u);
}

TEST_F(ConfigTransfer, FirmwareUpdateFormRestoresEverything) {
    Start(1);
    StoreWave(SIG_FS, 500, "Frei");
    ASSERT_TRUE(transfer.ReadToFile(file, false, Tconfig_kind::All));
    // What the update left: the safety copy's signal gone, another one in its place.
    ASSERT_TRUE(manager.DeleteSlot(SIG_FS));
    StoreWave(SIG_FSB, 300, "Fremd");
    LogCapture log;
    EXPECT_TRUE(transfer.WriteForFirmwareUpdate(file, true));
    EXPECT_TRUE(dialog.Said("Daten wurden erfolgreich zum Gerät transferiert.", "Hinweis"));
    EXPECT_TRUE(log.Contains("Tconfig_form.write: deleting signal 1"));
    EXPECT_EQ(log.CountPrefix("Tconfig_form.write: deleting signal "), 1) << "only the slot the unit holds apart from the file";
    EXPECT_TRUE(log.Contains("Tconfig_form.write: uploading signal 0"));
    EXPECT_EQ(log.CountPrefix("Tconfig_form.write: uploading signal "), 1) << "only the slot that holds a signal";
    EXPECT_TRUE(log.Contains("Tconfig_form.write: TransmitParameters(True): error: False"));
    const json dump = Stop();
    EXPECT_EQ(dump["dsp"]["signals"][SIG_FS]["name"], "Frei");
    EXPECT_EQ(dump["dsp"]["signals"][SIG_FSB]["present"], 0) << "the slot the file leaves empty is empty";
    const std::vector<int16_t> ramp = Ramp(500, 100 * SIG_FS);  // as StoreWave made it
    EXPECT_EQ(dump["dsp"]["signals"][SIG_FS]["wave"].get<std::vector<int>>(), std::vector<int>(ramp.begin(), ramp.end()));
}

// The window of the transfer: its log lines.
struct LogView : Tconfig_view {
    void Clear() override { lines.clear(); }
    void LogLine(const std::string& line) override { lines.push_back(line); }
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::string> lines;
};

// A set-up read from the unit and written back unchanged: the unit's signals
// and parameters are compared, nothing is deleted, stored or written apart
// from the maintenance switch around the transfer. Changed in the file: one
// parameter and one signal; exactly those go out.
TEST_F(ConfigTransfer, UnchangedSetUpWritesNothingAndAnEditOnlyItself) {
    // The forced values of every parameter transfer are the unit's already.
    // Its firmware (01.35.05) is older than some parameters it reports: the
    // file keeps what the unit reports, defaults fill only the gaps.
    Start(1, json::parse(R"({"params": {"lic": {"107/10": {"value": [2], "rights": 15}}}})"));
    StoreWave(SIG_FS, 900, "Frei");
    StoreWave(SIG_QT, 700, "Quitt");
    ASSERT_TRUE(transfer.ReadToFile(file, false, Tconfig_kind::All));
    LogView view;
    transfer.SetView(&view);

    // Each write is one maintenance period: the frames from its set to the
    // last switch entry before the next set (period 0: the last write).
    auto periodFrames = [&](const json& dump, size_t period, const std::string& key) -> uint64_t {
        const json& h = dump["maintenance"]["history"];
        std::vector<size_t> sets;
        for (size_t i = 0; i < h.size(); ++i)
            if (h[i]["on"].get<bool>()) sets.push_back(i);
        if (sets.size() <= period) {
            ADD_FAILURE() << "fewer than " << period + 1 << " maintenance periods: " << h.dump();
            return 0;
        }
        const size_t from = sets[sets.size() - 1 - period];
        const size_t to = period == 0 ? h.size() - 1 : sets[sets.size() - period] - 1;
        EXPECT_FALSE(h[to]["on"].get<bool>()) << "released at the end of the write";
        return h[to]["received"].value(key, uint64_t{0}) - h[from]["received"].value(key, uint64_t{0});
    };
    EXPECT_TRUE(transfer.WriteConfig(file, Tconfig_kind::All));
    EXPECT_TRUE(dialog.Said("Daten wurden erfolgreich zum Gerät transferiert.", "Hinweis"));
    EXPECT_TRUE(view.Has("Sequenz unverändert: 1"));
    EXPECT_TRUE(view.Has("Sequenz unverändert: 5"));
    EXPECT_FALSE(view.Has("Sequenz wird transferiert: 1"));

    // The edit: another Quittierung and one parameter.
    StoreWave(SIG_QT, 650, "Quitt neu");
    ASSERT_TRUE(transfer.ReadToFile(home.Home() + "/edited.pxg", false, Tconfig_kind::Tones));
    StoreWave(SIG_QT, 700, "Quitt");  // the unit as before
    Tpxg edited;
    ASSERT_TRUE(ReadPxgFile(home.Home() + "/edited.pxg", edited));
    Tpxg before;
    ASSERT_TRUE(ReadPxgFile(file, before));
    std::string text = ReadFile(file);
    const size_t at = text.find(before.tones);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(WriteFileAtomic(file, text.replace(at, before.tones.size(), edited.tones)));
    SetFileValue("101,11,", "101,11,15,3,0,0,0,0,0,");
    view.lines.clear();
    EXPECT_TRUE(transfer.WriteConfig(file, Tconfig_kind::All));
    EXPECT_TRUE(view.Has("Sequenz unverändert: 1"));
    EXPECT_TRUE(view.Has("Sequenz wird transferiert: 5"));

    const json dump = Stop();
    for (const char* key : {"bin:12", "bin:13", "bin:22", "bin:23", "bin:24", "bc:17"})
        EXPECT_EQ(periodFrames(dump, 1, key), 0u) << key << " in the unchanged write-back";
    EXPECT_GT(periodFrames(dump, 0, "bin:13"), 0u) << "the edited signal was stored";
    EXPECT_EQ(periodFrames(dump, 0, "bin:23"), 1u) << "only the edited signal's slot was deleted";
    EXPECT_EQ(dump["dsp"]["signals"][SIG_QT]["name"], "Quitt neu");
    EXPECT_EQ(dump["dsp"]["signals"][SIG_QT]["samples"], 650);
    EXPECT_EQ(dump["dsp"]["signals"][SIG_FS]["name"], "Frei");
    // The controller's writes: the switch item in both, and the edited item once.
    std::vector<std::string> written;
    for (const json& w : dump["writes"])
        written.push_back(std::to_string(w["group"].get<int>()) + "/" + std::to_string(w["item"].get<int>()));
    EXPECT_EQ(std::count(written.begin(), written.end(), "101/11"), 1);
    for (const std::string& w : written) EXPECT_TRUE(w == "101/11" || w == "108/1") << w;
    EXPECT_EQ(dump["params"]["lic"]["101/11"]["value"], json::array({3}));
}

TEST_F(ConfigTransfer, OfflineImportTakesOnlyTheChosenPart) {
    // No unit: the file goes into the catalogues and the slots.
    Taudio_data one;
    Tsignal& s = one.slot[SIG_QT];
    s.seq.present = 1;
    s.seq.typ = TYP_WAVE;
    s.seq.name = "Quitt";
    s.seq.samples = 400;
    s.seq.gain = GAIN_ZERO;
    s.wave = Ramp(400);
    s.samples_loaded = true;
    const std::string seq = home.Home() + "/one.seq";
    ASSERT_TRUE(SaveSeqFile(one, seq));
    const std::string params = "101,11,15,3,0,0,0,0,0,\r\n", tones = ReadFile(seq);
    ASSERT_TRUE(WriteFileAtomic(file, AssemblePxg(&params, &tones, Tpxg_trailer{})));
    const int slot = px->lic.para.FindGroup(101);
    const Tpara_item* item = px->lic.para.Item(slot, 11);
    ASSERT_NE(item, nullptr);

    EXPECT_TRUE(transfer.write(file, true, Tconfig_kind::Tones));
    EXPECT_TRUE(dialog.Said("Daten wurden erfolgreich importiert.", "Hinweis"));
    EXPECT_EQ(audio.slot[SIG_QT].seq.name, "Quitt");
    EXPECT_EQ(audio.slot[SIG_QT].wave, Ramp(400));
    EXPECT_FALSE(item->valid) << "tones only leaves the catalogues alone";

    audio.Clear();
    EXPECT_TRUE(transfer.write(file, true, Tconfig_kind::Params));
    EXPECT_TRUE(item->valid);
    EXPECT_EQ(item->value[0], 3);
    EXPECT_FALSE(audio.slot[SIG_QT].Present()) << "parameters only leave the slots alone";
}

// ---------------------------------------------------------------- command line

struct KindCase {
    const char* kind;
    bool params;
    bool tones;
};

class CliConfigRoundTrip : public ::testing::TestWithParam<KindCase> {
protected:
    TempHome home;
    CliResult Run(int com, const std::string& args) const {
        return RunCli(home.Home(), "--port " + std::to_string(com) + " --yes " + args, true);
    }
};

// Values of the source unit that a fresh one does not have.
json SourceState() {
    return json::parse(R"({"params": {"lic": {"101/11": {"value": [3]}},
                                      "dsp": {"1/5": {"value": [17]}}}})");
}

TEST_P(CliConfigRoundTrip, UnitToFileToFreshUnit) {
    const KindCase c = GetParam();
    const std::string state = home.Home() + "/source.json", wav = home.Home() + "/klang.wav";
    std::ofstream(state) << SourceState().dump();
    const std::string file = home.Home() + "/set.pxg";
    json source, target;
    {
        SimProcess sim({"--gen", "1", "--state", state}, 6, home.Home());
        ASSERT_TRUE(sim.Started());
        // A wave signal through the signals command, so the unit holds samples.
        const std::string seq = home.Home() + "/one.seq";
        Taudio_data one;
        Tsignal& s = one.slot[SIG_QT];
        s.seq.present = 1;
        s.seq.typ = TYP_WAVE;
        s.seq.name = "Quitt";
        s.seq.samples = 900;
        s.seq.gain = GAIN_ZERO;
        s.wave = Ramp(900);
        s.samples_loaded = true;
        ASSERT_TRUE(SaveSeqFile(one, seq));
        CliResult r = Run(6, "signals upload " + seq);
        ASSERT_EQ(r.code, 0) << r.out;
        r = Run(6, std::string("config read ") + file + " --kind " + c.kind);
        ASSERT_EQ(r.code, 0) << r.out;
        // show needs neither the unit nor a login.
        const CliResult shown = RunCli(home.Home(), "config show " + file, false);
        ASSERT_EQ(shown.code, 0) << shown.out;
        EXPECT_EQ(shown.out.find("page 1: ") != std::string::npos, c.params) << shown.out;
        const size_t signals = shown.out.find("signals:\n");
        ASSERT_NE(signals, std::string::npos) << shown.out;
        EXPECT_EQ(shown.out.find(" Quitt ", signals) != std::string::npos, c.tones) << shown.out;
        EXPECT_NE(shown.out.find("  SW_FW_MAIN=01.35.05"), std::string::npos) << shown.out;
        source = sim.StopAndDump();
    }
    {
        SimProcess sim({"--gen", "1"}, 7, home.Home());
        ASSERT_TRUE(sim.Started());
        CliResult r = Run(7, std::string("config write ") + file + " --kind " + c.kind);
        ASSERT_EQ(r.code, 0) << r.out;
        target = sim.StopAndDump();
    }
    // The dump lists the items whose values differ from the definitions' start values.
    const json want = SourceState()["params"];
    auto value = [&](const char* side, const char* key) {
        const json& store = target["params"][side];
        return store.contains(key) ? store[key]["value"] : json();
    };
    EXPECT_EQ(value("lic", "101/11") == want["lic"]["101/11"]["value"], c.params) << value("lic", "101/11");
    EXPECT_EQ(value("dsp", "1/5") == want["dsp"]["1/5"]["value"], c.params) << value("dsp", "1/5");
    const json& qs = source["dsp"]["signals"][SIG_QT];
    const json& qt = target["dsp"]["signals"][SIG_QT];
    if (c.tones) {
        EXPECT_EQ(qt["name"], qs["name"]);
        EXPECT_EQ(qt["samples"], 900);
        EXPECT_EQ(qt["wave"], qs["wave"]);
    } else {
        EXPECT_FALSE(qt.is_object() && qt.value("name", std::string()) == "Quitt");
    }
    std::vector<std::string> phases;
    if (c.tones) phases.insert(phases.end(), {"bin:12", "bin:13", "bin:21"});
    if (c.params) phases.insert(phases.end(), {"bc:17", "ac:2"});
    ExpectMaintenanceAround(target, phases);
    // The source had the switch set for the signal upload before; its last release follows every read.
    EXPECT_FALSE(source["maintenance"]["history"].back()["on"].get<bool>());
    EXPECT_EQ(source["maintenance"]["history"].back()["received"].value("bin:14", uint64_t{0}),
              source["received"].value("bin:14", uint64_t{0}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliConfigRoundTrip,
                         ::testing::Values(KindCase{"all", true, true}, KindCase{"params", true, false},
                                           KindCase{"tones", false, true}),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace

// Loading a ".seq" file onto a unit: a set read from the unit and loaded back
// unchanged writes nothing. A first-generation unit gets a changed signal
// only; a PLUS gets the whole set again when any signal differs.
#include <filesystem>
#include <functional>
#include <map>

#include "audio/u_descriptor.h"
#include "audio/u_sigfile.h"
#include "session/u_seq_manager.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {

constexpr uint32_t SECTOR = 512;

json TwoSignals() {
    json signals = json::array();
    for (int i = 0; i < 5; ++i) signals.push_back(json::object());
    std::vector<int> a, b;
    for (int16_t v : Ramp(300)) a.push_back(v);
    for (int16_t v : Ramp(200, 700)) b.push_back(v);
    // Lengths in ms as the program stores them: round(samples * 1000 / 21930).
    signals[SIG_FS] = {{"name", "Eins"}, {"present", 1}, {"address", 0},      {"samples", 300},
                       {"length", 14},   {"pause", 250},  {"gain", 20},       {"wave", a}};
    signals[SIG_OS] = {{"name", "Drei"}, {"present", 1}, {"address", 10 * SECTOR}, {"samples", 200}, {"length", 9},
                       {"pause", 780}, {"gain", 20}, {"wave", b}};
    return {{"dsp", {{"signals", signals}}}};
}

struct SeqUpload : SignalSim {};

// A PLUS holding a wave in Freigabe (samples at the unit's rate that no
// download and upload bring back bit for bit) and nothing else.
json PlusWave() {
    std::vector<int> w;
    for (int16_t v : Ramp(2000)) w.push_back(v);
    return {{"dsp1",
             {{"signals", json::array({{{"index", 3}, {"id", 9}, {"type", 1}, {"active", 1}, {"samples", 2000},
                                        {"pause", 5860}, {"gain", -30}, {"name", "Welle"}, {"wave", w}}})}}}};
}

// A tone signal as the tone editor makes it.
Tsignal Tone() {
    Tsignal t(SIG_OS);
    t.seq.name = "Ton";
    t.seq.present = 1;
    t.seq.typ = TYP_TONE;
    t.seq.pause = 950;
    t.seq.gain = 20;
    t.seq.length = 100;
    t.seq.samples = 2193;
    t.seq.amplitude[0] = 60;
    t.seq.frequency[0] = 900;
    t.seq.matrix[0] = t.seq.matrix[1] = 1;
    return t;
}

struct PlusUpload : SignalSim {
    // A PLUS with a wave in Freigabe and a stored tone in Orientierung; its
    // set downloaded into file, edited there, and the unit started again
    // with its command counts at 0 (and the options args). before: the unit's state.
    void DownloadThenRestart(Tseq_manager& m, const std::string& file, const std::function<void(Taudio_data&)>& edit,
                             Taudio_data& edited, nlohmann::json& before, std::vector<std::string> args = {}) {
        Start(2, PlusWave());
        ASSERT_TRUE(plus->StoreSignalFromList(work, SIG_OS + 1, Tone()));
        ASSERT_TRUE(m.Open(true));
        std::filesystem::remove(file);
        ASSERT_TRUE(m.DownloadAll(file));
        ASSERT_TRUE(LoadSeqFile(edited, file));
        edit(edited);
        ASSERT_TRUE(SaveSeqFile(edited, file));
        before = Stop();
        sim.reset();
        before.erase("received");
        Start(2, before, std::move(args));
    }
};

// Commands that change DSP 1's sequence store or restart it.
uint64_t StoreWrites(const json& dump) {
    uint64_t n = 0;
    for (const char* key :
         {"bin:6", "bin:24", "bin:25", "bin:26", "bin:28", "bin:30", "bin:43", "bin:45", "bin:46", "bin:56"})
        n += dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
    return n;
}

}  // namespace

TEST_F(SeqUpload, UnchangedSetWritesNothingAndAChangedSignalOnlyItself) {
    struct Case {
        const char* what;
        int changedPause;  // < 0: the file as read
        uint64_t deletes;
    };
    const std::vector<Case> cases = {{"unchanged", -1, 0}, {"Orientierung's pause changed", 900, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1, TwoSignals());
        Taudio_data audio;
        Tseq_manager m(*px, *plus, audio, work);
        ASSERT_TRUE(m.Open(true));
        const std::string file = home.Home() + "/alle.seq";
        std::filesystem::remove(file);
        ASSERT_TRUE(m.DownloadAll(file));
        if (c.changedPause >= 0) {
            Taudio_data edited;
            ASSERT_TRUE(LoadSeqFile(edited, file));
            edited.slot[SIG_OS].seq.pause = static_cast<uint16_t>(c.changedPause);
            ASSERT_TRUE(SaveSeqFile(edited, file));
        }
        const size_t said = dialog.Messages().size();
        ASSERT_TRUE(m.UploadAll(file));
        ASSERT_GT(dialog.Messages().size(), said);
        EXPECT_EQ(dialog.Messages().back().text, "Upload beendet");
        const json dump = Stop();
        EXPECT_EQ(Received(dump, "bin:23"), c.deletes) << "signals deleted";
        if (c.changedPause < 0) {
            EXPECT_EQ(Received(dump, "bin:12"), 0u) << "sectors erased";
            EXPECT_EQ(Received(dump, "bin:13"), 0u) << "blocks programmed";
        }
        EXPECT_EQ(dump["dsp"]["signals"][SIG_FS]["name"], "Eins");
        EXPECT_EQ(dump["dsp"]["signals"][SIG_OS]["pause"], c.changedPause < 0 ? 780 : c.changedPause);
        EXPECT_EQ(dump["dsp"]["signals"][SIG_OS]["wave"].size(), 200u);
    }
}

TEST_F(PlusUpload, SetTheUnitHoldsWritesNothingAnyDifferenceRewritesIt) {
    struct Case {
        const char* what;
        std::function<void(Taudio_data&)> edit;  // on the downloaded file
        bool writes;
    };
    const std::vector<Case> cases = {
        {"as downloaded", [](Taudio_data&) {}, false},
        // The unit keeps a stored tone as samples only: a file with the tone
        // itself matches what its synthesis stored.
        {"Orientierung as the tone it was stored from", [](Taudio_data& a) { a.slot[SIG_OS] = Tone(); }, false},
        {"Orientierung's pause", [](Taudio_data& a) { a.slot[SIG_OS].seq.pause = 900; }, true},
        {"Freigabe's name", [](Taudio_data& a) { a.slot[SIG_FS].seq.name = "Andere"; }, true},
        {"one sample of Freigabe", [](Taudio_data& a) { a.slot[SIG_FS].wave[700] ^= 0x100; }, true},
        {"the tone's frequency", [](Taudio_data& a) {
             a.slot[SIG_OS] = Tone();
             a.slot[SIG_OS].seq.frequency[0] = 950;
         }, true},
        {"a signal in a slot the unit keeps empty", [](Taudio_data& a) { a.slot[SIG_QT] = a.slot[SIG_FS]; }, true},
        {"Orientierung left out", [](Taudio_data& a) { a.slot[SIG_OS].Clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Taudio_data audio, edited;
        Tseq_manager m(*px, *plus, audio, work);
        const std::string file = home.Home() + "/plus.seq";
        json before;
        ASSERT_NO_FATAL_FAILURE(DownloadThenRestart(m, file, c.edit, edited, before));
        const size_t said = dialog.Messages().size();
        ASSERT_TRUE(m.UploadAll(file));
        ASSERT_GT(dialog.Messages().size(), said);
        EXPECT_EQ(dialog.Messages().back().text, "Upload beendet");
        const json dump = Stop();
        sim.reset();
        EXPECT_EQ(StoreWrites(dump) > 0, c.writes) << "commands to the store";
        const json& stored = dump["dsp1"]["signals"];
        if (!c.writes) {
            EXPECT_EQ(stored, before["dsp1"]["signals"]) << "the unit keeps its signals as they were";
            EXPECT_EQ(audio.slot[SIG_FS].seq.name, "Welle");
            EXPECT_TRUE(audio.slot[SIG_OS].Present());
            continue;
        }
        // The whole set went again, as the file has it.
        std::map<int, json> byType;
        for (const json& d : stored) byType[d["type"].get<int>()] = d;
        EXPECT_EQ(byType.count(SIG_OS + 1), edited.slot[SIG_OS].Present() ? 1u : 0u);
        if (edited.slot[SIG_OS].Present()) {
            EXPECT_EQ(byType[SIG_OS + 1]["pause"], PauseMsToSamples2(edited.slot[SIG_OS].seq.pause));
        }
        EXPECT_EQ(byType[SIG_FS + 1]["name"], edited.slot[SIG_FS].seq.name);
        EXPECT_EQ(byType.count(SIG_QT + 1), edited.slot[SIG_QT].Present() ? 1u : 0u);
    }
}

TEST_F(PlusUpload, ReadFailingDuringTheComparisonFailsBeforeAnythingChanged) {
    // The requests of connecting and identifying, counted on a unit of its own.
    Start(2);
    const json plain = Stop();
    uint64_t connect = 0;
    for (const auto& [key, n] : plain["received"].items()) connect += n.get<uint64_t>();
    sim.reset();
    Taudio_data audio, edited;
    Tseq_manager m(*px, *plus, audio, work);
    const std::string file = home.Home() + "/plus.seq";
    json before;
    // The set as downloaded; the unit is gone after the third block read of
    // Freigabe's samples (the table takes 21 requests before): a comparison
    // that could not be finished is no match.
    const std::string last = std::to_string(connect + 21 + 3);
    ASSERT_NO_FATAL_FAILURE(
        DownloadThenRestart(m, file, [](Taudio_data&) {}, edited, before, {"--disconnect-after", last}));
    EXPECT_FALSE(m.UploadAll(file));
    EXPECT_TRUE(dialog.Said("Fehler beim Upload der Sequenzen!", "Hinweis"));
    EXPECT_FALSE(dialog.Said("Upload beendet", "Hinweis"));
    const json dump = Stop();
    EXPECT_GE(Received(dump, "bin:29"), 1u) << "the unit went while the samples were compared";
    EXPECT_EQ(StoreWrites(dump), 0u);
    EXPECT_EQ(dump["dsp1"]["signals"], before["dsp1"]["signals"]);
}

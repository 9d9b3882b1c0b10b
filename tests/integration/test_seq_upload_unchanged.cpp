// Loading a ".seq" file onto a first-generation unit: a set read from the
// unit and loaded back unchanged writes nothing; a set with one changed
// signal rewrites that one only.
#include <filesystem>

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
        ASSERT_TRUE(m.UploadAll(file));
        EXPECT_TRUE(dialog.Said("Upload beendet", "Hinweis"));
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

// First-generation parameters against the simulated PX710: reading both
// sides, writing changed and all items, refusals for the access level and for
// lowering, the controller's maintenance and commit commands, and the
// command line's params read / write / show.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sim_fixture.h"
#include "test_support.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "params/u_px710.h"
#include "shell/u_setting.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Port number of the simulated unit. Port() builds "--port 3" from it, and one test names port 9
// on purpose, where no simulator runs.
constexpr int SIM_COM = 3;
// Exact dialog and stderr texts. Messages() and CountOf compare against them character for
// character.
constexpr const char* kNoPermission = "Fehler beim Schreiben der Parameter. Keine Berechtigung.";
constexpr const char* kLowering = "Nachtabsenkung aktiv! DSP-Parameter können nicht geändert werden.";

// Builds the dump's key form, for example Key(106, 3) gives "106/3".
std::string Key(int group, int item) { return std::to_string(group) + "/" + std::to_string(item); }

// Counts occurrences that do not overlap, because the search resumes after each match. "aXaXa"
// searched for "aXa" counts 1.
int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Writes of the dump from index `from` on.
json WritesFrom(const json& dump, size_t from) {
    // The dump's "writes" array keeps growing across simulators started from a saved state.
    // Slicing from the earlier size leaves only this run's writes, and a from beyond the end
    // yields an empty array.
    json out = json::array();
    for (size_t i = from; i < dump["writes"].size(); ++i) out.push_back(dump["writes"][i]);
    return out;
}

// ---------------------------------------------------------------- core on the simulator

struct ParamsSim : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Tpx710> px;
    // The access level and code are global. They are captured when the fixture is built and put
    // back in the destructor so one test's login cannot leak into the next.
    uint8_t savedLevel = Access().Level;
    std::string savedCode = Access().Code;

    // Starts the unit and connects as the program does: search, identify, versions.
    void Start(std::vector<std::string> args) {
        // Every unit started here is first generation.
        args.insert(args.begin(), {"--gen", "1"});
        sim = std::make_unique<SimProcess>(args, SIM_COM, home.Home());
        ASSERT_TRUE(sim->Started());
        px = std::make_unique<Tpx710>();
        // Search and identify first (DSP, then the controller's id); the version queries below
        // follow in that order.
        ASSERT_TRUE(px->Connect(SIM_COM, 0, true));
        ASSERT_TRUE(px->dsp.Identify());
        ASSERT_TRUE(px->lic.ReadId());
        // Each query clears the previous payload and sets a 500 ms receive timeout before
        // Transceive, so one answer never carries over into the next query.
        for (auto [header, command] : {std::pair{HEADER_VERM, CMD_VERM}, {HEADER_VERC, CMD_VERC}, {HEADER_NVMM, CMD_NVMM}}) {
            px->proto.ClearPayload();
            px->proto.RxTimeout = 500ms;
            px->proto.cmd = command;
            ASSERT_TRUE(px->proto.Transceive(MODE_ASCII, header));
        }
    }
    ~ParamsSim() override {
        // px stays null when an ASSERT in Start failed before it was created, hence the check.
        // Access is restored either way.
        if (px) px->Disconnect();
        Access().Set(savedCode, savedLevel);
    }
    Tpara_item& Item(bool dsp, int group, int item) {
        // dsp selects the DSP store, otherwise the controller (lic) store. FindGroup turns the
        // group number into the index that Item takes.
        Tpara& p = dsp ? px->dsp.para : px->lic.para;
        return *p.Item(p.FindGroup(group), item);
    }
    int Messages(const std::string& text) const {
        int n = 0;
        // Only messages with this exact text and the "Hinweis" caption count. The bool adds 0 or
        // 1.
        for (const RecordedMessage& m : dialog.Messages()) n += m.text == text && m.caption == "Hinweis";
        return n;
    }
};

TEST_F(ParamsSim, ReadBringsBothSidesAsTheUnitHoldsThem) {
    Start({});
    ASSERT_TRUE(px->ReadParameters());
    const json dump = sim->StopAndDump();
    ASSERT_TRUE(dump.contains("params"));
    size_t units = 0;
    for (bool dsp : {true, false}) {
        const json& store = dump["params"][dsp ? "dsp" : "lic"];
        ASSERT_FALSE(store.empty());
        for (auto& [key, entry] : store.items()) {
            SCOPED_TRACE(key);
            // Splits a dump key such as "106/3" at the slash into group 106 and item 3.
            const int group = TextToIntLoose(key.substr(0, key.find('/')));
            const int item = TextToIntLoose(key.substr(key.find('/') + 1));
            const Tpara_item& it = Item(dsp, group, item);
            ASSERT_TRUE(it.valid);
            const std::vector<uint8_t> value = entry["value"];
            // All PARA_VALUE_SIZE bytes are compared. Bytes past the end of the dump's shorter
            // array must be 0; for a three-byte dump value, bytes 3 and up must be zero.
            for (size_t i = 0; i < PARA_VALUE_SIZE; ++i) EXPECT_EQ(it.value[i], i < value.size() ? value[i] : 0) << i;
            EXPECT_EQ(it.rights, entry["rights"].get<int>());
            ++units;
        }
    }
    size_t valid = 0;
    // Counts every valid item over groups 1..group_count and items 1..PARA_MAX_ITEMS. Equality
    // with the number of dumped entries shows no item was marked valid that the unit does not
    // hold.
    for (Tpara* p : {&px->dsp.para, &px->lic.para})
        for (int s = 1; s <= p->group_count; ++s)
            for (int i = 1; i <= PARA_MAX_ITEMS; ++i) valid += p->Item(s, i)->valid;
    EXPECT_EQ(valid, units) << "nothing more, nothing less";
    EXPECT_TRUE(dialog.Messages().empty());
}

TEST_F(ParamsSim, InstallerRefusedForReadOnlyItemsIsToldOncePerTransfer) {
    Start({});
    // Level 1 is the installer ("monteur"), which these two items refuse.
    Access().Set("monteur", 1);
    ASSERT_TRUE(px->ReadParameters());
    // The last two arguments are item and page, so (13, 1) names 101/13 and (1, 6) names 106/1, as
    // the messages state.
    ASSERT_EQ(px->AccessRight(1, false, 13, 1), 1) << "101/13: installer read only";
    ASSERT_EQ(px->AccessRight(1, false, 1, 6), 1) << "106/1: clerk read only";
    // Two read-only items and one writable item are changed, so one transfer meets two refusals.
    Item(false, 101, 13).value[0] = 0x21;
    Item(false, 106, 1).value[0] = 3;
    Item(false, 106, 3).value[0] = 9;
    ASSERT_TRUE(px->TransmitParameters(false));
    // Two refused items in one transfer give a single message, not one per item.
    EXPECT_EQ(Messages(kNoPermission), 1);

    // Only 101/13 differs from what went before; the second transfer is refused again and must
    // report again.
    Item(false, 101, 13).value[0] = 0x20;
    ASSERT_TRUE(px->TransmitParameters(false));
    EXPECT_EQ(Messages(kNoPermission), 2) << "the next transfer tells it again";

    const json dump = sim->StopAndDump();
    EXPECT_EQ(dump["accessLevel"], 1);
    int refused = 0;
    for (const json& w : dump["writes"]) {
        const std::string key = Key(w["group"], w["item"]);
        const bool readOnly = key == "101/13" || key == "106/1";
        EXPECT_EQ(w["accepted"].get<bool>(), !readOnly) << key;
        refused += readOnly;
    }
    // Three refusals in all: 101/13 in both transfers and 106/1 in the first. 106/3 was accepted.
    EXPECT_EQ(refused, 3);
    // Neither 0x21 nor 0x20 reached the unit; it still holds its own value.
    EXPECT_EQ(dump["params"]["lic"]["101/13"]["value"], json::array({0x22, 0x00, 0x06, 0x00})) << "the unit kept its value";
    EXPECT_EQ(dump["params"]["lic"]["106/3"]["value"], json::array({9}));
}

TEST_F(ParamsSim, LoweringKeepsTheDspSideAndTheWindowReadsAgain) {
    // 1.25 reports lowering; third field 1: the DSP cannot change levels while lowered.
    Start({"--lowering", "--main-version", "01.25.01a"});
    Access().Set("administrator", 3);
    ASSERT_TRUE(px->ReadParameters());
    ASSERT_TRUE(px->lic.UpdateLoweringInfo());
    ASSERT_TRUE(px->LoweringState(0));
    ASSERT_TRUE(px->LoweringState(5));
    // One DSP change and one controller change in the same transfer, to see that only the DSP part
    // is held back.
    Item(true, 1, 4).value[0] = 40;
    Item(false, 106, 3).value[0] = 9;
    int rereads = 0;
    // Called when the unit refuses the DSP side under lowering. It reads everything again, so the
    // window shows the unit's values and not the rejected edit.
    px->OnLoweringRefused = [&] {
        ++rereads;
        EXPECT_TRUE(px->ReadParameters());
    };
    // The transfer still reports success: the controller change went out, and the DSP refusal is
    // handled by the callback and one message.
    ASSERT_TRUE(px->TransmitParameters(false));
    EXPECT_EQ(rereads, 1);
    EXPECT_EQ(Messages(kLowering), 1);
    EXPECT_EQ(dialog.Messages().size(), 1u);
    // The local 40 was replaced by the re-read, which brings back the unit's 30.
    EXPECT_EQ(Item(true, 1, 4).value[0], 30) << "read again: the unit's value";

    const json dump = sim->StopAndDump();
    // Every write the unit saw came from the controller side, and the DSP store was never
    // triggered.
    for (const json& w : dump["writes"]) EXPECT_EQ(w["side"], "lic");
    EXPECT_EQ(dump["dspStores"], 0);
    EXPECT_EQ(dump["params"]["dsp"]["1/4"]["value"], json::array({30}));
    EXPECT_EQ(dump["params"]["lic"]["106/3"]["value"], json::array({9}));
}

TEST_F(ParamsSim, MaintenanceSwitchAndCommitGuard) {
    Start({"--commit-guard", "0102A3B4"});
    Access().Set("administrator", 3);
    // The guard in Setting does not yet match the unit's "0102A3B4", and the unit stays silent.
    EXPECT_FALSE(px->lic.Commit()) << "the unit does not answer a wrong guard";
    // Given in lower case against the unit's upper-case guard, and the commit below succeeds.
    Setting().CommitGuard = "0102a3b4";
    EXPECT_TRUE(px->lic.Commit());
    ASSERT_TRUE(px->lic.SetMaintenance(true));
    const json on = sim->StopAndDump();
    EXPECT_EQ(on["maintenance"]["on"], 1);
    EXPECT_EQ(on["params"]["lic"]["108/1"]["value"], json::array({0}));
    // Two commits are counted after one successful Commit and the maintenance switch.
    EXPECT_EQ(on["commits"], 2);
    EXPECT_EQ(on["accessLevel"], 3);
}

// ---------------------------------------------------------------- the command line

struct CliResult {
    // Stays -1 when the command line did not exit normally, for example when killed by a signal.
    int code = -1;
    std::string out, err;
};

struct ParamsCli : ::testing::Test {
    TempHome home;

    // Runs ptconsole-cli without a terminal (a missing password can never wait at a prompt).
    CliResult Run(const std::string& args, const std::string& password = {}) const {
        // XDG_DATA_HOME points the program at the temporary home. The password goes in through
        // PTCONSOLE_PASSWORD only when one is given. setsid -w starts a new session without a
        // terminal and waits for it, and stdin is /dev/null, so a missing login fails instead of
        // prompting.
        const std::string outFile = home.Home() + "/cli.out", errFile = home.Home() + "/cli.err";
        std::string cmd = "XDG_DATA_HOME='" + home.Home() + "' ";
        if (!password.empty()) cmd += "PTCONSOLE_PASSWORD='" + password + "' ";
        cmd += std::string("setsid -w '") + PT_CLI + "' " + args + " </dev/null >'" + outFile + "' 2>'" + errFile + "'";
        CliResult r;
        const int status = std::system(cmd.c_str());
        // The exit code is read from the wait status. Stdout and stderr are read from the files
        // they were sent to.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ReadWholeFile(outFile, r.out);
        ReadWholeFile(errFile, r.err);
        return r;
    }
    std::string Path(const std::string& name) const { return home.Home() + "/" + name; }
    std::string Text(const std::string& name) const {
        std::string t;
        EXPECT_TRUE(ReadWholeFile(Path(name), t));
        return t;
    }
    // The file with the line of group/item replaced.
    void Edit(const std::string& name, int group, int item, const std::string& line) const {
        std::string text = Text(name);
        const std::string head = std::to_string(group) + "," + std::to_string(item) + ",";
        const size_t at = text.rfind("\n" + head) + 1;
        ASSERT_NE(at, 0u) << head;
        // Replaces the old line up to and including its line feed with the new text plus CRLF, and
        // writes the file back in one atomic step.
        text.replace(at, text.find('\n', at) + 1 - at, line + "\r\n");
        ASSERT_TRUE(WriteFileAtomic(Path(name), text));
    }
    // The trailing space lets callers append the subcommand directly.
    std::string Port() const { return "--port " + std::to_string(SIM_COM) + " "; }
};

// Every line "g,i,r,b0,b1,b2,b3,b4,b5," CR LF, DSP groups first, no status item.
void ExpectParameterFile(const std::string& text, size_t lines) {
    size_t n = 0, pos = 0;
    bool lic = false;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        // Nine commas: group, item, rights and six bytes, each followed by one, for example
        // "106,3,15,7,0,0,0,0,0,".
        ASSERT_EQ(CountChar(line, ','), 9) << line;
        ASSERT_EQ(line.back(), ',') << line;
        const int group = TextToIntLoose(line.substr(0, line.find(',')));
        const int item = TextToIntLoose(line.substr(line.find(',') + 1));
        // Groups below 100 are the DSP side, 100 and up the controller. Status items must never be
        // written to a file.
        EXPECT_FALSE(IsStatusItem(group < 100, group, item)) << line;
        // lic becomes true at the first controller line. Any DSP line after that point breaks the
        // DSP-first order.
        EXPECT_FALSE(lic && group < 100) << "DSP lines come first: " << line;
        lic = group >= 100;
        ++n;
        pos = end + 2;
    }
    EXPECT_EQ(n, lines);
}

TEST_F(ParamsCli, ReadEditWriteChangedThenAll) {
    const std::string state = Path("unit.json");
    {
        // A fresh unit takes the value the transfer always forces on the first write.
        SimProcess sim({"--gen", "1"}, SIM_COM, home.Home());
        ASSERT_TRUE(sim.Started());
        CliResult r = Run(Port() + "params read " + Path("a.px"));
        ASSERT_EQ(r.code, 0) << r.err;
        r = Run(Port() + "params write " + Path("a.px"), "administrator");
        ASSERT_EQ(r.code, 0) << r.err;
        const json dump = sim.StopAndDump();
        // This dump becomes the next simulator's starting state, so the next run begins with
        // 107/10 already forced.
        ASSERT_TRUE(WriteFileAtomic(state, dump.dump()));
        const std::vector<uint8_t> pushButton = dump["params"]["lic"]["107/10"]["value"];
        EXPECT_EQ(pushButton, std::vector<uint8_t>{2}) << "forced on the way";
    }
    SimProcess sim({"--gen", "1", "--state", state}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    CliResult r = Run(Port() + "params read " + Path("b.px"));
    ASSERT_EQ(r.code, 0) << r.err;
    std::string before;
    ASSERT_TRUE(ReadWholeFile(state, before));
    const json start = json::parse(before);
    size_t items = start["params"]["lic"].size() + start["params"]["dsp"].size();
    // The dump holds every item, but the file leaves out the nine status items.
    ExpectParameterFile(Text("b.px"), items - 9);  // without the nine status items

    // Only the value byte changes from the unit's value, to 7, so "changed only" must send exactly
    // this one item.
    Edit("b.px", 106, 3, "106,3,15,7,0,0,0,0,0,");
    r = Run(Port() + "params write " + Path("b.px"), "administrator");
    ASSERT_EQ(r.code, 0) << r.err;
    json dump = sim.StopAndDump();
    json expected = start["params"];
    expected["lic"]["106/3"]["value"] = json::array({7});
    // The whole parameter set must equal the start with this single value changed.
    EXPECT_EQ(dump["params"], expected) << "exactly the edited item changed";
    const json written = WritesFrom(dump, start["writes"].size());
    ASSERT_EQ(written.size(), 1u) << written.dump();
    EXPECT_EQ(written[0]["group"], 106);
    EXPECT_EQ(written[0]["item"], 3);
    EXPECT_EQ(written[0]["accepted"], true);
    // One commit is added for the controller write. The DSP store count stays the same because
    // nothing went to the DSP.
    EXPECT_EQ(dump["commits"].get<int>(), start["commits"].get<int>() + 1);
    EXPECT_EQ(dump["dspStores"], start["dspStores"]) << "nothing written on the DSP side: nothing to store";

    // All: every line of the file goes out again, the DSP side is stored.
    ASSERT_TRUE(WriteFileAtomic(state, dump.dump()));
    SimProcess again({"--gen", "1", "--state", state}, SIM_COM, home.Home());
    ASSERT_TRUE(again.Started());
    // --all sends every line of the file, even where nothing changed.
    r = Run(Port() + "params write " + Path("b.px") + " --all", "administrator");
    ASSERT_EQ(r.code, 0) << r.err;
    const json all = again.StopAndDump();
    const json allWritten = WritesFrom(all, dump["writes"].size());
    // One write for each line of the file, status items excluded.
    EXPECT_EQ(allWritten.size(), items - 9);
    for (const json& w : allWritten) EXPECT_TRUE(w["accepted"].get<bool>()) << w.dump();
    // This time DSP lines went out, so the DSP side is stored once.
    EXPECT_EQ(all["dspStores"].get<int>(), dump["dspStores"].get<int>() + 1);
    // The values were the unit's own, so writing them all changes nothing.
    EXPECT_EQ(all["params"], dump["params"]);
}

// A ".px" carries no firmware version: loading it fills only what it lacks,
// so a file read from the unit goes back unchanged and an edit goes out as made.
TEST_F(ParamsCli, UnchangedFileWritesNothingAndAnEditGoesOutAsMade) {
    const std::string state = Path("fresh.json");
    {
        SimProcess fresh({"--gen", "1"}, SIM_COM, home.Home());
        ASSERT_TRUE(fresh.Started());
        // The starting state is taken from a unit that was never written, so 107/10 has not been
        // forced yet.
        ASSERT_TRUE(WriteFileAtomic(state, fresh.StopAndDump().dump()));
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(state, text));
    const json start = json::parse(text);
    SimProcess sim({"--gen", "1", "--state", state}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    ASSERT_EQ(Run(Port() + "params read " + Path("a.px")).code, 0);
    // 101/7 is a parameter of firmware 31 and later, the unit runs 01.35.05.
    Edit("a.px", 101, 7, "101,7,15,1,0,0,0,0,0,");
    CliResult r = Run(Port() + "params write " + Path("a.px"), "administrator");
    ASSERT_EQ(r.code, 0) << r.err;
    // Two items: the edit and the forced 107/10.
    EXPECT_NE(r.out.find("(2 items)"), std::string::npos) << r.out;
    r = Run(Port() + "params write " + Path("a.px"), "administrator");
    ASSERT_EQ(r.code, 0) << r.err;
    // After the first write both items match the file, so a second identical write finds nothing
    // to send.
    EXPECT_NE(r.out.find("nothing to write"), std::string::npos) << r.out;
    // The file as it is: the controller's time window and its rights.
    r = Run(Port() + "params show " + Path("a.px"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("  101/13\tFS Absenkung Zeitfenster\t22:00-06:00\tSachbearbeiter: Vollzugriff, Monteur: nur lesen\n"),
              std::string::npos)
        << r.out;

    const json dump = sim.StopAndDump();
    const json written = WritesFrom(dump, start["writes"].size());
    ASSERT_EQ(written.size(), 2u) << written.dump();
    // The transfer always sets the push-button feedback (forced value), then the edit.
    EXPECT_EQ(Key(written[0]["group"], written[0]["item"]), "101/7");
    EXPECT_EQ(Key(written[1]["group"], written[1]["item"]), "107/10");
    json expected = start["params"];
    expected["lic"]["101/7"]["value"] = json::array({1});
    // The whole 107/10 entry is set, rights included, rather than only its value.
    expected["lic"]["107/10"] = {{"rights", 15}, {"value", json::array({2})}};
    EXPECT_EQ(dump["params"], expected) << "time windows, rights and all other values as they were";

    // A file that lacks items: the listing tells the defaults from the file's values.
    ASSERT_TRUE(WriteFileAtomic(Path("one.px"), "101,7,15,1,0,0,0,0,0,\r\n"));
    // No --port: showing a file needs no unit.
    r = Run("params show " + Path("one.px"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("  101/7\tFS Laufzeit (s; 0 = dauernd)\t1\tSachbearbeiter: Vollzugriff, Monteur: Vollzugriff\n"),
              std::string::npos)
        << r.out;
    // 108/1 is missing from the file, so its default is listed and marked as not taken from the
    // file.
    EXPECT_NE(r.out.find("  108/1\tBetriebszustand\tNormalbetrieb\tSachbearbeiter: Vollzugriff, Monteur: Vollzugriff\t"
                         "(default: not in the file)\n"),
              std::string::npos)
        << r.out;
}

// A file with no parameter line is refused before the unit is asked anything.
TEST_F(ParamsCli, FileWithoutParameterLinesIsRefused) {
    // The simulator runs only so its dump can show that neither verb sent anything.
    SimProcess sim({"--gen", "1"}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"empty.px", ""},
        {"garbage.px", "\x01\x02 some bytes\r\n\xff\xfe,,\r\n"},
        {"signals.seq", "[Name0]\r\nMetall\r\n[Samples0]\r\n1,2,3,4\r\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(WriteFileAtomic(Path(f.name), f.text));
        for (const char* verb : {"write", "show"}) {
            const CliResult r = Run(Port() + "params " + verb + " " + Path(f.name), "administrator");
            // Both write and show exit with 1, name the file in the error, and print nothing to
            // stdout.
            EXPECT_EQ(r.code, 1) << verb;
            EXPECT_NE(r.err.find(std::string("ptconsole-cli params ") + verb + ": " + Path(f.name) +
                                 " is not a parameter file"),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    const json dump = sim.StopAndDump();
    EXPECT_TRUE(dump["writes"].empty());
    // Not a single frame reached the unit, so the refusal came before even the login to the unit.
    EXPECT_TRUE(dump["received"].empty()) << dump["received"].dump();
}

// Reads change nothing on the unit, so a read spoiled on the line is repeated:
// a line that drops every 9th answer and spoils every 13th frame still gives
// the unit's complete, correct set.
TEST_F(ParamsCli, LossyLineStillReadsTheCompleteSet) {
    const std::string state = Path("unit.json");
    {
        SimProcess clean({"--gen", "1"}, SIM_COM, home.Home());
        ASSERT_TRUE(clean.Started());
        ASSERT_EQ(Run(Port() + "params read " + Path("clean.px")).code, 0);
        ASSERT_TRUE(WriteFileAtomic(state, clean.StopAndDump().dump()));
    }
    // The same state as the clean read, now with every 9th answer dropped and every 13th frame
    // corrupted.
    SimProcess lossy({"--gen", "1", "--state", state, "--drop-every", "9", "--corrupt-every", "13"}, SIM_COM, home.Home());
    ASSERT_TRUE(lossy.Started());
    const CliResult r = Run(Port() + "params read " + Path("lossy.px"));
    ASSERT_EQ(r.code, 0) << r.err;
    // The lossy read must produce the clean read's file byte for byte.
    EXPECT_EQ(Text("lossy.px"), Text("clean.px"));
    const json dump = lossy.StopAndDump();
    // Both counters must be above zero, so the faults really happened during the read.
    EXPECT_GT(dump["counters"]["corrupted"].get<int>(), 0);
    EXPECT_GT(dump["counters"]["dropped"].get<int>(), 0);
}

// The named port is the one used: a write never reaches a unit on another port.
TEST_F(ParamsCli, NamedPortWithoutUnitFailsWithItsNumber) {
    SimProcess sim({"--gen", "1"}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    ASSERT_EQ(Run(Port() + "params read " + Path("a.px")).code, 0);
    // No unit listens on port 9. The write must fail there and not fall back to the unit on port
    // 3.
    const CliResult r = Run("--port 9 params write " + Path("a.px") + " --all", "administrator");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ptconsole-cli params: COM9 does not exist"), std::string::npos) << r.err;
    const json dump = sim.StopAndDump();
    EXPECT_TRUE(dump["writes"].empty()) << dump["writes"].dump();
}

TEST_F(ParamsCli, InstallerWriteRefusedOnceAndLoweringRefusal) {
    {
        SimProcess sim({"--gen", "1"}, SIM_COM, home.Home());
        ASSERT_TRUE(sim.Started());
        ASSERT_EQ(Run(Port() + "params read " + Path("a.px")).code, 0);
        // 106/1 is edited to value 3 with rights 7, and 106/3 to value 5. The installer may write
        // only the second.
        Edit("a.px", 106, 1, "106,1,7,3,0,0,0,0,0,");
        Edit("a.px", 106, 3, "106,3,15,5,0,0,0,0,0,");
        const CliResult r = Run(Port() + "params write " + Path("a.px"), "monteur");
        EXPECT_EQ(r.code, 1) << r.err;
        // The refusal is reported once on stderr, and the writable item still went out.
        EXPECT_EQ(CountOf(r.err, kNoPermission), 1) << r.err;
        const json dump = sim.StopAndDump();
        EXPECT_EQ(dump["params"]["lic"]["106/1"]["value"], json::array({0}));
        EXPECT_EQ(dump["params"]["lic"]["106/3"]["value"], json::array({5}));
    }
    SimProcess sim({"--gen", "1", "--lowering", "--main-version", "01.25.01a"}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    ASSERT_EQ(Run(Port() + "params read " + Path("l.px")).code, 0);
    // A DSP edit on a unit in lowering. The write ends with exit 1 and leaves the unit's 30 in
    // place.
    Edit("l.px", 1, 4, "1,4,15,44,0,0,0,0,0,");
    const CliResult r = Run(Port() + "params write " + Path("l.px"), "administrator");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(CountOf(r.err, kLowering), 1) << r.err;
    const json dump = sim.StopAndDump();
    EXPECT_EQ(dump["params"]["dsp"]["1/4"]["value"], json::array({30}));
    for (const json& w : dump["writes"]) EXPECT_EQ(w["side"], "lic");
}

TEST_F(ParamsCli, ShowByPageFromTheFileAndFromTheUnit) {
    SimProcess sim({"--gen", "1"}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    ASSERT_EQ(Run(Port() + "params read " + Path("a.px")).code, 0);
    // The controller keeps this window as BCD; the listing shows it as 22:00-06:00.
    const std::string window = "22:00-06:00";  // the controller's BCD window as the technician reads it

    // From the file: its values and rights as they stand.
    const CliResult anyone = Run(Port() + "params show " + Path("a.px"));
    ASSERT_EQ(anyone.code, 0) << anyone.err;
    // The listing starts with page 1 and names each page with its title.
    EXPECT_EQ(anyone.out.rfind("page 1: Freigabesignal (FS)\n", 0), 0u) << anyone.out;
    EXPECT_NE(anyone.out.find("\npage 8: Status\n"), std::string::npos);
    const std::string mode = "  106/1\tAusgang 1 Betriebsart (Bitmaske)\t0\t";
    // Without a login the rights of both roles are shown. The installer login below shows only the
    // installer's own right.
    EXPECT_NE(anyone.out.find(mode + "Sachbearbeiter: nur lesen, Monteur: Vollzugriff\n"), std::string::npos)
        << anyone.out;
    // Status items are never in a file, so the file listing shows them without a value.
    EXPECT_NE(anyone.out.find("  108/4\tAbsenkung aktiv (Kanal-Bitmaske)\t(no value)\t"), std::string::npos)
        << "a status item is not in the file";

    const CliResult installer = Run(Port() + "params show " + Path("a.px"), "monteur");
    ASSERT_EQ(installer.code, 0) << installer.err;
    EXPECT_NE(installer.out.find(mode + "nur lesen\n"), std::string::npos) << installer.out;
    EXPECT_NE(installer.out.find("  101/1\tFS Aktivierung\taus\tVollzugriff\n"), std::string::npos) << installer.out;

    // From the unit: its own values and rights.
    const CliResult unit = Run(Port() + "params show", "sachbearbeiter");
    ASSERT_EQ(unit.code, 0) << unit.err;
    EXPECT_NE(unit.out.find("  101/13\tFS Absenkung Zeitfenster\t" + window + "\tVollzugriff\n"), std::string::npos)
        << unit.out;
    EXPECT_NE(unit.out.find(mode + "nur lesen\n"), std::string::npos);
    EXPECT_NE(unit.out.find("  108/4\tAbsenkung aktiv (Kanal-Bitmaske)\t0\tVollzugriff\n"), std::string::npos);
}

TEST_F(ParamsCli, LoginUsageAndExitCodes) {
    SimProcess sim({"--gen", "1"}, SIM_COM, home.Home());
    ASSERT_TRUE(sim.Started());
    ASSERT_EQ(Run(Port() + "params read " + Path("a.px")).code, 0);
    // No password and no terminal, so the write stops at the login with exit 1.
    CliResult r = Run(Port() + "params write " + Path("a.px"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("needs a login"), std::string::npos) << r.err;
    r = Run(Port() + "params write " + Path("a.px"), "falsch");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Passwort nicht korrekt!"), std::string::npos) << r.err;
    EXPECT_EQ(Run(Port() + "params write " + Path("missing.px"), "administrator").code, 1);
    EXPECT_EQ(Run(Port() + "params show " + Path("missing.px")).code, 1);
    EXPECT_EQ(Run(Port() + "params show " + Path("a.px"), "falsch").code, 1);
    // Missing or unknown verbs, extra arguments, --all on read and --offline with params are usage
    // errors, exit 2.
    for (const char* bad : {"params", "params read", "params frob x.px", "params read a.px --all", "params show a b",
                            "--offline params show", "--offline params read a.px"})
        EXPECT_EQ(Run(Port() + bad).code, 2) << bad;
    const json dump = sim.StopAndDump();
    // None of the failed logins or usage errors wrote anything to the unit.
    EXPECT_TRUE(dump["writes"].empty()) << "nothing written without a valid login";
}

}  // namespace

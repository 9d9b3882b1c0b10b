// The tone editor's rules: cell checks, building, the pause question, both
// commits, and saving/loading ".sig" files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "audio/u_sigfile.h"
#include "audio/u_wave.h"
#include "session/u_tone_editor.h"
#include "shell/u_setting.h"
#include "test_support.h"

namespace {

// Exact texts the editor must show; the tests compare them character for character, so any wording
// change in the editor has to be made here too.
const std::string DIN = "Achtung: Tonfrequenz nicht gemäß DIN 32981 (880Hz +-50Hz)!";
const std::string FREQ_RANGE = "Erlaubter Frequenzbereich: 800Hz - 5000Hz";
const std::string AMP_RANGE = "Erlaubter Amplitudenbereich: 0 - 100";

// A dialogue port that also answers the file dialogs.
class FileDialog : public ScriptedDialog {
public:
    // Name handed back by both file dialogs; left empty, the dialog reports that the user
    // cancelled.
    std::string file;
    // Every dialog request in call order, so a test can check its filter or that no dialog was
    // opened at all.
    std::vector<TfileDialog> asked;
    bool OpenFile(const TfileDialog& d, std::string& name) override { return Pick(d, name); }
    bool SaveFile(const TfileDialog& d, std::string& name) override { return Pick(d, name); }

private:
    // Shared by open and save: records the request, answers with the preset name and reports
    // success only when that name is not empty.
    bool Pick(const TfileDialog& d, std::string& name) {
        asked.push_back(d);
        name = file;
        return !file.empty();
    }
};

// Voice 1 at 880 Hz / 50 % in slots from..to.
void OneVoice(Ttone_editor& e, int from, int to) {
    // Row index 0 is voice 1; toggling slot k marks voice 1 there, so slots from..to become one
    // continuous tone.
    e.freq[0] = "880";
    e.amp[0] = "50";
    for (int k = from; k <= to; ++k) e.Toggle(1, k);
}

}  // namespace

// Table of single-cell checks: frequencies must lie in 800..5000 and amplitudes in 0..100. A
// non-number such as "88a" gets the range message, and an empty cell passes without a message.
TEST(ToneEditor, CellChecks) {
    struct Case {
        bool plus;
        int column;
        std::string value;
        std::string language;
        Tcell_verdict verdict;
        std::string message;  // "" = none
    };
    // The warning band shows in the rows: with "de", 829 and 931 warn while 830 and 930 pass. With
    // "en" the first-generation editor accepts 829, but the plus editor still warns about 931 in
    // "en".
    const std::vector<Case> cases = {
        {false, TONE_COL_FREQ, "800", "de", Tcell_verdict::Warned, DIN},
        {false, TONE_COL_FREQ, "5000", "de", Tcell_verdict::Warned, DIN},
        {false, TONE_COL_FREQ, "799", "de", Tcell_verdict::Rejected, FREQ_RANGE},
        {false, TONE_COL_FREQ, "5001", "de", Tcell_verdict::Rejected, FREQ_RANGE},
        {false, TONE_COL_FREQ, "88a", "de", Tcell_verdict::Rejected, FREQ_RANGE},
        {false, TONE_COL_FREQ, "829", "de", Tcell_verdict::Warned, DIN},
        {false, TONE_COL_FREQ, "931", "de", Tcell_verdict::Warned, DIN},
        {false, TONE_COL_FREQ, "829", "en", Tcell_verdict::Accepted, ""},
        {false, TONE_COL_FREQ, "830", "de", Tcell_verdict::Accepted, ""},
        {false, TONE_COL_FREQ, "930", "de", Tcell_verdict::Accepted, ""},
        {false, TONE_COL_FREQ, "", "de", Tcell_verdict::Accepted, ""},
        {true, TONE_COL_FREQ, "931", "en", Tcell_verdict::Warned, DIN},
        {true, TONE_COL_FREQ, "799", "en", Tcell_verdict::Rejected, FREQ_RANGE},
        {false, TONE_COL_AMP, "0", "de", Tcell_verdict::Accepted, ""},
        {false, TONE_COL_AMP, "100", "de", Tcell_verdict::Accepted, ""},
        {false, TONE_COL_AMP, "101", "de", Tcell_verdict::Rejected, AMP_RANGE},
        {true, TONE_COL_AMP, "-1", "de", Tcell_verdict::Rejected, AMP_RANGE},
    };
    // Each case gets a fresh dialog and editor, so the messages counted belong to that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.plus ? "plus " : "gen1 ") + std::to_string(c.column) + " '" + c.value + "' " + c.language);
        ScriptedDialog dlg;
        Ttone_editor e(c.plus);
        // Only the verdict is checked here; the cell is written through SetCell below.
        EXPECT_EQ(e.ValidateCell(c.column, c.value, c.language), c.verdict);
        const auto m = dlg.Messages();
        if (c.message.empty()) {
            EXPECT_TRUE(m.empty());
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].text, c.message);
            // The caption depends only on the editor generation, not on the verdict or the
            // language.
            EXPECT_EQ(m[0].caption, c.plus ? "Information" : "Hinweis");
        }
        // A rejected value never reaches the cell.
        e.freq[2] = "900";
        // Known values are put in first, so a rejected SetCell shows up as these values still
        // being in place.
        e.amp[2] = "10";
        // Row numbers passed to SetCell start at 1: row 3 writes index 2.
        const bool set = e.SetCell(c.column, 3, c.value, c.language);
        EXPECT_EQ(set, c.verdict != Tcell_verdict::Rejected);
        // A warned value is still written; only Rejected leaves the old value.
        const std::string& cell = c.column == TONE_COL_FREQ ? e.freq[2] : e.amp[2];
        EXPECT_EQ(cell, set ? c.value : (c.column == TONE_COL_FREQ ? "900" : "10"));
    }
}

// Build turns the grid into a Tsequence. Length is 50 ms per slot counted from slot 1 up to the
// last slot an active voice uses, so slots 1..3 give 150 and slot 2 alone gives 100.
TEST(ToneEditor, BuildLengthAndSamples) {
    struct Case {
        bool plus;
        int from, to;          // slots of voice 1 (880 Hz, 50 %)
        std::string amp1;      // voice 1's amplitude
        int inactiveSlot;      // a mark of voice 2 (no frequency), 0 = none
        uint16_t length;
        uint32_t samples;
    };
    // Samples scale with length: 109650 for 5000 ms is 21.93 per ms, the same rate that turns 150
    // ms into 3289.5 in the first row.
    const std::vector<Case> cases = {
        {false, 1, 3, "50", 0, 150, 3290},        // 3289.5 rounds to even
        {true, 1, 3, "50", 0, 150, 3516},         // 3515.7
        {false, 2, 2, "50", 60, 100, 2193},       // the inactive voice's late mark does not count
        {false, 1, 100, "50", 0, 5000, 109650},
        {false, 1, 3, "0", 0, 0, 0},              // amplitude 0: no active voice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + (c.plus ? " plus" : " gen1"));
        ScriptedDialog dlg;
        Ttone_editor e(c.plus);
        // Row 1 opens the editor with a cleared grid, so only the marks set below count.
        e.Open(false, 1);
        OneVoice(e, c.from, c.to);
        e.amp[0] = c.amp1;
        e.amp[1] = "80";
        // Voice 2 has an amplitude but no frequency, so its mark is stored yet adds nothing to the
        // length.
        if (c.inactiveSlot) e.Toggle(2, c.inactiveSlot);
        e.name = "Ton";
        e.pause = "250";
        e.gain = 23;
        Tsequence s;
        s.name = "untouched";
        // The preset name shows whether a failed build leaves the target untouched.
        const bool ok = e.Build(s);
        // A length of 0 in the table means the build must fail.
        EXPECT_EQ(ok, c.length > 0);
        if (!ok) {
            EXPECT_EQ(s.name, "untouched");
            ASSERT_EQ(dlg.Messages().size(), 1u);
            EXPECT_EQ(dlg.Messages()[0].text, "Ungültige Sequenz");
            // "Ungültige Sequenz" has caption "Fehler" in the plus editor and "Hinweis" in the
            // first-generation one.
            EXPECT_EQ(dlg.Messages()[0].caption, c.plus ? "Fehler" : "Hinweis");
            continue;
        }
        EXPECT_TRUE(dlg.Messages().empty());
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.samples, c.samples);
        EXPECT_EQ(s.name, "Ton");
        EXPECT_EQ(s.pause, 250);
        EXPECT_EQ(s.gain, 23);
        EXPECT_EQ(s.typ, TYP_TONE);
        EXPECT_EQ(s.present, 1);
        EXPECT_EQ(s.frequency[0], 880);
        EXPECT_EQ(s.amplitude[1], 80);
        if (c.inactiveSlot) {
            // Bit k-1 of a slot's matrix byte is voice k; the inactive voice's mark is still
            // written as 0x02.
            EXPECT_EQ(s.matrix[static_cast<size_t>(c.inactiveSlot - 1)], 0x02);  // saved in the matrix
        }
        // The first slot of voice 1 always has bit 0 set.
        EXPECT_EQ(s.matrix[static_cast<size_t>(c.from - 1)] & 1, 1);
    }
}

// Opening resets the grid and sets the slot count, the column count and the type index.
TEST(ToneEditor, OpenSlotCountAndToggleBounds) {
    Ttone_editor old(false);
    // Global slot count of first-generation tones; 0 marks them as not loaded.
    SetGen1ToneSlots(0);  // tones not loaded after a mode change
    Ttone_editor(true).Open(false, 1);
    EXPECT_EQ(Gen1ToneSlots(), 0);
    // Opening a first-generation editor reloads the slot count, while opening a plus editor above
    // left it at 0.
    old.Open(true, 3, false);
    EXPECT_EQ(Gen1ToneSlots(), TIME_SLOTS);  // showing the editor loads them again
    // With the third argument false there are 43 columns and slots run to 40; with true there are
    // 103.
    EXPECT_EQ(old.Columns(), 43);
    EXPECT_EQ(old.type, 2);
    // Toggle checks rows 1..8 and slots 1..40 here; anything outside returns false and changes
    // nothing.
    EXPECT_TRUE(old.Toggle(8, 40));
    EXPECT_FALSE(old.Toggle(8, 41));
    EXPECT_FALSE(old.Toggle(9, 1));
    EXPECT_FALSE(old.Toggle(0, 1));
    EXPECT_TRUE(old.Marked(8, 40));
    // Reopening clears earlier marks even on the same object.
    old.Open(false, 1, true);
    EXPECT_EQ(old.Columns(), 103);
    EXPECT_FALSE(old.Marked(8, 40));  // every open resets

    Ttone_editor plus(true);
    // The plus editor shows 103 columns even with the flag false, and row 0 gives type 0.
    plus.Open(false, 0, false);
    EXPECT_EQ(plus.Columns(), 103);
    EXPECT_EQ(plus.type, 0);
    // From row 5 the type index becomes 4, one below the row.
    plus.Open(false, 5);
    EXPECT_EQ(plus.type, 4);
}

// The pause question is asked only for SIG_FS and SIG_OS below 100 ms, and the pause is accepted
// only on IDYES.
TEST(ToneEditor, PauseQuestionAndNormalising) {
    struct Case {
        int type;              // list index
        std::string pause;
        int answer;            // 0: no question expected
        bool ok;
    };
    // IDNO refuses the pause; 100 ms and the other types pass without a question.
    const std::vector<Case> cases = {
        {SIG_FS, "99", IDNO, false}, {SIG_FS, "99", IDYES, true}, {SIG_OS, "1", IDNO, false},
        {SIG_FS, "100", 0, true},    {SIG_FSB, "5", 0, true},    {SIG_SS, "5", 0, true},
        {SIG_QT, "5", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.pause);
        ScriptedDialog dlg;
        // Queued answers are used by the dialogs in order; with none queued, no question may be
        // asked.
        if (c.answer) dlg.Answer(c.answer);
        Ttone_editor e(false);
        e.type = c.type;
        e.pause = c.pause;
        EXPECT_EQ(e.PauseOK(), c.ok);
        EXPECT_EQ(dlg.Messages().size(), c.answer ? 1u : 0u);
    }
    // An empty or zero pause becomes "1"; any other value stays as it is.
    const std::vector<std::pair<std::string, std::string>> norm = {{"", "1"}, {"0", "1"}, {"7", "7"}, {"100", "100"}};
    for (const auto& [in, out] : norm) {
        Ttone_editor e(false);
        e.pause = in;
        e.NormalisePause();
        EXPECT_EQ(e.pause, out) << in;
    }
}

// ParseTonePause returns its default for empty, non-numeric or negative text and for anything
// above 65535; "0" is kept as 0.
TEST(ToneEditor, PauseAndVersionParsing) {
    // 65535 is the largest accepted value and 65536 already falls back.
    const std::vector<std::tuple<std::string, int>> pauses = {
        {"250", 250}, {"", 100}, {"12a", 100}, {"-5", 100}, {"65535", 65535}, {"65536", 100}, {"0", 0}};
    for (const auto& [text, v] : pauses) EXPECT_EQ(ParseTonePause(text, 100), v) << text;
    // Only "01.02.04" and "01.02.10" give 100 slots here. Unpadded parts, stray letters, another
    // layout, a trailing CR and empty text all give 40.
    const std::vector<std::tuple<std::string, int>> versions = {
        {"01.02.04", 100}, {"01.02.10", 100}, {"01.02.03", 40}, {"1.2.4", 40},
        {"01.02.4x", 40},  {"0102.004", 40},  {"01.02.04\r", 40}, {"", 40}};
    for (const auto& [text, slots] : versions) EXPECT_EQ(SigFileSlots(text), slots) << text;
}

// CommitGen1 fills the slot of the opened row and, when online, transmits it within a conversation
// between maintenance on and off. Its result says whether the window may close.
TEST(ToneEditor, FirstGenerationCommit) {
    struct Case {
        bool online;
        bool buildable;
        bool transmitOk;
        bool busy;  // another conversation holds the unit
        std::vector<std::string> calls;
        bool closes;
        bool maintenanceRefused = false;
    };
    // A failed transmit still closes the window and fills the slot. An unbuildable sequence or a
    // busy unit causes no calls and keeps the window open. Offline, the window closes with no
    // device calls.
    const std::vector<Case> cases = {
        {true, true, true, false, {"begin", "on", "transmit", "off", "end"}, true},
        {true, true, false, false, {"begin", "on", "transmit", "off", "end"}, true},  // the slot holds it anyway
        {true, false, true, false, {}, false},  // no maintenance for a sequence that cannot be built
        {true, true, true, true, {}, false},    // the unit is busy: nothing happens, the window stays
        {false, true, true, false, {}, true},
        {true, true, true, false, {"begin", "on", "transmit", "off", "end"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.online ? "online" : "offline") + (c.buildable ? " buildable" : " empty"));
        ScriptedDialog dlg;
        std::vector<std::string> calls;
        Ttone_device dev;
        // Conversation returns false when the unit is busy, without running the body; otherwise
        // the body runs between "begin" and "end".
        dev.Conversation = [&](const std::function<void()>& body) {
            if (c.busy) return false;
            calls.push_back("begin");
            body();
            calls.push_back("end");
            return true;
        };
        // The switch refuses: transmitting goes on and the switch is still set back.
        dev.SetMaintenance = [&](bool on) { calls.push_back(on ? "on" : "off"); return !c.maintenanceRefused; };
        // The transmitted slot must carry the built 150 ms sequence.
        dev.TransmitSlot = [&](Tsignal& s) {
            calls.push_back("transmit");
            EXPECT_EQ(s.seq.length, 150);
            return c.transmitOk;
        };
        Taudio_data audio;
        Ttone_editor e(false);
        // Row 4 fills slot index 3.
        e.Open(c.online, 4);
        if (c.buildable) OneVoice(e, 1, 3);
        e.pause = "";
        // Starts true so that every case not meant to transmit must set it to false.
        bool transmitted = true;
        EXPECT_EQ(e.CommitGen1(audio, dev, &transmitted), c.closes);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(transmitted, c.online && c.buildable && c.transmitOk && !c.busy);
        // Being offline or failing to transmit still leaves the built signal in the slot; a busy
        // unit leaves the slot empty.
        EXPECT_EQ(audio.slot[3].Present(), c.buildable && !c.busy);
        if (c.buildable && !c.busy) {
            EXPECT_EQ(audio.slot[3].seq.pause, 1);
        }
    }
}

// CommitPlus writes the slot and renders the wave into work; StorePlus sends that wave through the
// device.
TEST(ToneEditor, SecondGenerationCommitAndStore) {
    ScriptedDialog dlg;
    Taudio_data audio;
    Twave_plus work;
    Ttone_editor e(true);
    e.Open(false, 2);
    // An empty grid fills no slot and leaves work without samples.
    EXPECT_FALSE(e.CommitPlus(audio, work));  // nothing drawn
    EXPECT_TRUE(work.samples.empty());
    OneVoice(e, 1, 3);
    e.name = "Blink";
    // The stored pause becomes 100, the default used for text that is not a number.
    e.pause = "x";  // not a number: 100
    e.gain = 25;
    ASSERT_TRUE(e.CommitPlus(audio, work));
    EXPECT_EQ(audio.slot[1].seq.length, 150);
    EXPECT_EQ(work.rate, RATE_LOCAL);
    EXPECT_FALSE(work.samples.empty());
    std::vector<std::tuple<std::string, int, int, int>> stored;
    Ttone_device dev;
    dev.StoreSignal = [&](Twave_plus&, const std::string& n, uint16_t p, uint8_t g, int t) {
        stored.emplace_back(n, p, g, t);
        return true;
    };
    EXPECT_TRUE(e.StorePlus(work, dev));
    ASSERT_EQ(stored.size(), 1u);
    // The last value stored is 2 for an editor opened from row 2.
    EXPECT_EQ(stored[0], std::make_tuple(std::string("Blink"), 100, 25, 2));
    EXPECT_EQ(dlg.Messages().back().text, "Signal wurde erfolgreich übertragen");
    const size_t before = dlg.Messages().size();
    dev.StoreSignal = [](Twave_plus&, const std::string&, uint16_t, uint8_t, int) { return false; };
    // A refused store returns false and shows no message.
    EXPECT_FALSE(e.StorePlus(work, dev));
    EXPECT_EQ(dlg.Messages().size(), before);  // no success claimed
    // While another conversation holds the unit nothing is stored.
    dev.StoreSignal = [&](Twave_plus&, const std::string& n, uint16_t p, uint8_t g, int t) {
        stored.emplace_back(n, p, g, t);
        return true;
    };
    // A busy unit keeps StoreSignal from being called at all.
    dev.Conversation = [](const std::function<void()>&) { return false; };
    EXPECT_FALSE(e.StorePlus(work, dev));
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(dlg.Messages().size(), before);
}

// Save writes ".sig" files; before replacing an existing file it asks, and IDNO leaves the file as
// it was.
TEST(ToneEditor, SaveAsksBeforeOverwriting) {
    TempHome home;
    FileDialog dlg;
    const std::string file = home.Home() + "/ton.sig";
    {
        // A file already exists, so the overwrite question is certain to come.
        std::ofstream(file) << "old";
    }
    Ttone_editor e(false);
    e.Open(false, 2);
    OneVoice(e, 1, 3);
    e.pause = "150";
    dlg.file = file;
    dlg.Answer(IDNO);
    // The version text is passed on to the file writer.
    EXPECT_FALSE(e.Save("01.02.04"));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old");
    ASSERT_EQ(dlg.Messages().size(), 1u);
    EXPECT_EQ(dlg.Messages()[0].text, "Tonsequenz existiert! Soll sie überschrieben werden ?");
    EXPECT_EQ(dlg.Messages()[0].caption, "Frage");
    // The save dialog offers only "*.sig" files.
    EXPECT_EQ(dlg.asked.at(0).filter, "Ton-Dateien|*.sig");

    dlg.Answer(IDYES);
    // A saved file is remembered as the last tone file.
    ASSERT_TRUE(e.Save("01.02.04"));
    EXPECT_EQ(Setting().LastToneFile, file);
    Tsignal back;
    // Loading the file back checks length and pause; row 2 is saved as sequence number 1.
    ASSERT_TRUE(LoadSigFile(back, file));
    EXPECT_EQ(back.seq.length, 150);
    EXPECT_EQ(back.seq.pause, 150);
    EXPECT_EQ(back.seq_no, 1);

    // A sequence that cannot be built asks for no file at all.
    const size_t dialogs = dlg.asked.size();
    // Nothing can be built from an empty grid, so Save returns before any file dialog.
    Ttone_editor empty(false);
    empty.Open(false, 2);
    EXPECT_FALSE(empty.Save("01.02.04"));
    EXPECT_EQ(dlg.asked.size(), dialogs);
}

// LoadFile clamps every value into the editor's ranges, clears the grid, and restores marks only
// within the slots it shows.
TEST(ToneEditor, LoadLimitsValuesAndSlots) {
    TempHome home;
    ScriptedDialog dlg;
    struct Case {
        bool plus;
        std::string version;
        bool slot60;  // the mark in slot 60 comes back
    };
    const std::vector<Case> cases = {
        {false, "01.02.04", true}, {false, "01.02.03", false}, {true, "01.02.03", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version + (c.plus ? " plus" : " gen1"));
        // The constructor argument becomes the type index read back below.
        Tsignal sig(3);
        sig.seq.name = "Alt";
        sig.seq.typ = TYP_TONE;
        sig.seq.present = 1;
        sig.seq.pause = 320;
        // 55 is above the largest gain offered, so loading clamps it to GAIN_MAX.
        sig.seq.gain = 55;                  // beyond the list
        // Amplitudes above 100 become "100"; an amplitude of 0 loads as an empty cell.
        sig.seq.amplitude = {150, 40, 0, 0, 0, 0, 0, 0};
        sig.seq.frequency = {880, 9000, 100, 0, 0, 0, 0, 0};
        // 0x03 marks voices 1 and 2 in slot 1; slot 60 is marked for voice 1.
        sig.seq.matrix[0] = 0x03;
        sig.seq.matrix[59] = 0x01;
        const std::string file = home.Home() + "/in.sig";
        ASSERT_TRUE(SaveSigFile(sig, file, c.version));

        Ttone_editor e(c.plus);
        e.Open(false, 1);
        e.Toggle(5, 5);
        // The earlier mark at 5/5 must be gone after loading.
        ASSERT_TRUE(e.LoadFile(file));
        EXPECT_EQ(e.name, "Alt");
        EXPECT_EQ(e.pause, "320");
        // Frequencies are clamped to 800..5000 even when the voice's amplitude is empty, and a
        // frequency of 0 loads as empty.
        EXPECT_EQ(e.gain, GAIN_MAX);
        EXPECT_EQ(e.type, 3);
        EXPECT_EQ(e.amp[0], "100");
        EXPECT_EQ(e.freq[1], "5000");
        EXPECT_EQ(e.freq[2], "800");
        EXPECT_EQ(e.amp[2], "");
        EXPECT_EQ(e.freq[3], "");
        EXPECT_FALSE(e.Marked(5, 5));
        EXPECT_TRUE(e.Marked(1, 1));
        EXPECT_TRUE(e.Marked(2, 1));
        // Only a first-generation editor reading an "01.02.03" file, which gives 40 slots, loses
        // slot 60; the plus editor keeps it.
        EXPECT_EQ(e.Marked(1, 60), c.slot60);
    }
    // A missing file changes nothing.
    Ttone_editor e(false);
    e.Open(false, 1);
    e.name = "keep";
    // Loading fails for a missing file and leaves the editor's fields as they were.
    EXPECT_FALSE(e.LoadFile(home.Home() + "/none.sig"));
    EXPECT_EQ(e.name, "keep");
}

// Preview renders the tone followed by the pause as silence, in both generations.
TEST(ToneEditor, PreviewAppendsThePause) {
    for (bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "plus" : "gen1");
        ScriptedDialog dlg;
        Ttone_editor e(plus);
        e.Open(false, 4);
        std::vector<int16_t> out = {7};
        // With nothing drawn, Preview fails and leaves the buffer exactly as it was.
        EXPECT_FALSE(e.Preview(out));
        EXPECT_EQ(out, std::vector<int16_t>{7});
        OneVoice(e, 1, 2);
        // A pause of "0" becomes "1" in the field, which is 44 samples at 44100 Hz.
        e.pause = "0";  // becomes 1 ms
        ASSERT_TRUE(e.Preview(out));
        EXPECT_EQ(e.pause, "1");
        // Two slots make a 100 ms tone.
        const size_t tone = MsToSamples(100, RATE_LOCAL);
        // The size is checked within a range, since the rendered tone length may differ from this
        // count.
        ASSERT_GE(out.size(), 44 + tone / 2);
        // What follows the tone is the pause, 44 samples of silence at 44100.
        EXPECT_LE(out.size(), tone + 44 + 2);
        EXPECT_TRUE(std::all_of(out.end() - 44, out.end(), [](int16_t v) { return v == 0; }));
        EXPECT_TRUE(std::any_of(out.begin(), out.begin() + 200, [](int16_t v) { return v != 0; }));
    }
}

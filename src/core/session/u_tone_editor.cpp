/*
 * Holds the tone editor's state: voice cells as text, the voice-by-time-slot mark grid, name,
 * pause, gain and slot type. It checks edits, turns the state into a Tsequence with Build, and
 * moves that into audio data, onto the unit, into a preview buffer or into a .sig file. Preview,
 * CommitGen1, CommitPlus and Save all call Build and stop when it fails. Device work goes through
 * Ttone_device's function members, which ToneDevice binds to a Tdevice_session. An atomic shared
 * by the whole process holds the first generation's synthesis slot count.
 */
#include "session/u_tone_editor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>

#include "audio/u_sigfile.h"
#include "audio/u_synth.h"
#include "audio/u_wave.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "session/u_device_session.h"
#include "session/u_seq_manager.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

// Digits only, within 0..limit; otherwise false.
bool ParseBounded(const std::string& text, int limit, int& out) {
    // The digit check comes first because from_chars would accept a leading minus. After it, only
    // a long long overflow or the limit can fail. For example, "0123" with limit 100 parses to 123
    // and fails.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > limit) return false;
    out = static_cast<int>(v);
    return true;
}

// Integer value of a checked cell; empty (or anything else) counts as 0.
int CellValue(const std::string& text, int limit) {
    // Build uses this on cells that already passed ValidateCell. A value that still fails, such as
    // amplitude "150", becomes 0 instead of failing the build.
    int v = 0;
    return ParseBounded(text, limit, v) ? v : 0;
}

// Being atomic, reads and writes from different threads do not race. The setter keeps the value
// within 0..TIME_SLOTS.
std::atomic<int> gen1ToneSlots{TIME_SLOTS};

}  // namespace

int Gen1ToneSlots() { return gen1ToneSlots.load(); }
void SetGen1ToneSlots(int count) { gen1ToneSlots.store(std::clamp(count, 0, TIME_SLOTS)); }

int ParseTonePause(const std::string& text, int fallback) {
    int v = 0;
    // The limit UINT16_MAX matches the uint16_t pause fields that callers cast the result to.
    return ParseBounded(text, UINT16_MAX, v) ? v : fallback;
}

int SigFileSlots(const std::string& version) {
    // For example, "1.2.0004" has 8 characters, two dots and a third field of 4, so it gives
    // TIME_SLOTS. "1.20.0004" has 9 characters and gives TONE_SLOTS_OLD. So does an empty or
    // non-digit third field, because ParseBounded fails.
    if (version.size() != 8 || std::count(version.begin(), version.end(), '.') != 2) return TONE_SLOTS_OLD;
    const size_t third = version.rfind('.') + 1;
    int v = 0;
    return ParseBounded(version.substr(third), 99999, v) && v >= 4 ? TIME_SLOTS : TONE_SLOTS_OLD;
}

void Ttone_editor::Info(const std::string& text) const {
    if (plus) ShowMessageBox(text, tr("Information"), MB_OK | MB_ICONINFORMATION);
    else ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
}

// The first generation shows errors with the "Hinweis" caption and an information icon, just like
// Info.
void Ttone_editor::Error(const std::string& text) const {
    if (plus) ShowMessageBox(text, tr("Fehler"), MB_OK | MB_ICONERROR);
    else ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
}

// SetGen1ToneSlots(TIME_SLOTS) restores the first generation's full synthesis range on every open.
// The 1-based t becomes an index: t<=0 gives 0, t=3 gives 2, and anything above SIGNAL_SLOTS
// clamps to SIGNAL_SLOTS-1.
void Ttone_editor::Open(bool on, int t, bool extended) {
    online = on;
    if (!plus) SetGen1ToneSlots(TIME_SLOTS);
    Reset();
    freq.fill("");
    amp.fill("");
    name.clear();
    pause = "100";
    gain = GAIN_ZERO;
    slot_count = plus || extended ? TIME_SLOTS : TONE_SLOTS_OLD;
    type = std::clamp(t <= 0 ? 0 : t - 1, 0, SIGNAL_SLOTS - 1);
}

void Ttone_editor::Reset() {
    for (auto& row : marks) row.fill(false);
}

bool Ttone_editor::Toggle(int voice, int slot) {
    // Toggle checks against slot_count, the visible width, while Marked checks against TIME_SLOTS.
    // Marks beyond a 40-slot grid, for example from LoadFile, can therefore be read but not
    // clicked.
    if (voice < 1 || voice > VOICES || slot < 1 || slot > slot_count) return false;
    bool& m = marks[static_cast<size_t>(voice - 1)][static_cast<size_t>(slot - 1)];
    m = !m;
    return true;
}

bool Ttone_editor::Marked(int voice, int slot) const {
    if (voice < 1 || voice > VOICES || slot < 1 || slot > TIME_SLOTS) return false;
    return marks[static_cast<size_t>(voice - 1)][static_cast<size_t>(slot - 1)];
}

Tcell_verdict Ttone_editor::ValidateCell(int column, const std::string& value, const std::string& language) const {
    if (value.empty()) return Tcell_verdict::Accepted;
    int v = 0;
    if (column == TONE_COL_AMP) {
        if (ParseBounded(value, TONE_AMP_MAX, v)) return Tcell_verdict::Accepted;
        Info(tr("Erlaubter Amplitudenbereich: ") + "0 - 100");
        return Tcell_verdict::Rejected;
    }
    // Columns other than frequency and amplitude reject any non-empty value without a message.
    if (column != TONE_COL_FREQ) return Tcell_verdict::Rejected;
    // For example, 700 and 6000 are rejected with the range message, 1000 is in range but outside
    // 830..930 and warns, and 880 is accepted.
    if (!ParseBounded(value, TONE_FREQ_MAX, v) || v < TONE_FREQ_MIN) {
        Info(tr("Erlaubter Frequenzbereich: ") + "800Hz - 5000Hz");
        return Tcell_verdict::Rejected;
    }
    if (v >= TONE_DIN_LOW && v <= TONE_DIN_HIGH) return Tcell_verdict::Accepted;
    static const char* din = N_("Achtung: Tonfrequenz nicht gemäß DIN 32981 (880Hz +-50Hz)!");
    if (plus) {
        Info(tr(din));
    } else {
        // The first generation shows this warning in German only, as it stands.
        if (language != "de") return Tcell_verdict::Accepted;
        ShowMessageBox(din, tr("Hinweis"), MB_OK | MB_ICONWARNING);
    }
    return Tcell_verdict::Warned;
}

bool Ttone_editor::SetCell(int column, int voice, const std::string& value, const std::string& language) {
    if (voice < 1 || voice > VOICES) return false;
    // A Warned value is stored just like an Accepted one; only Rejected leaves the cell unchanged.
    if (ValidateCell(column, value, language) == Tcell_verdict::Rejected) return false;
    (column == TONE_COL_FREQ ? freq : amp)[static_cast<size_t>(voice - 1)] = value;
    return true;
}

std::string NormalisedPause(const std::string& text) {
    // Fallback -1 keeps non-numeric texts such as "abc" unchanged. Only empty text and zero values
    // such as "0" or "000" become "1".
    return text.empty() || ParseTonePause(text, -1) == 0 ? "1" : text;
}

bool ShortPauseOK(int type, const std::string& pause, const std::string& caption) {
    // type is a slot index. Every type other than SIG_FS and SIG_OS passes without a question.
    if (type != SIG_FS && type != SIG_OS) return true;
    // A non-numeric pause falls back to 0 here and so asks, whereas PauseOK's pre-check treats it
    // as 100 and does not ask.
    if (ParseTonePause(pause, 0) > 99) return true;
    const std::string q =
        tr("Pause sollte für korrekte Lautstärken-Regelung mindestens 100ms lang sein, trotzdem fortfahren?");
    return ShowMessageBox(q, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Ttone_editor::NormalisePause() { pause = NormalisedPause(pause); }

// Everything is built into a local copy, and out is assigned only on success, so it is untouched
// on failure.
bool Ttone_editor::Build(Tsequence& out) const {
    Tsequence s;
    s.name = name;
    s.typ = TYP_TONE;
    // The pause falls back to 100 when it is not a number, and the gain is clamped into
    // 0..GAIN_MAX.
    s.pause = static_cast<uint16_t>(ParseTonePause(pause, 100));
    s.gain = static_cast<uint8_t>(std::clamp(gain, 0, GAIN_MAX));
    s.present = 1;
    for (size_t v = 0; v < VOICES; ++v) {
        s.amplitude[v] = static_cast<uint8_t>(CellValue(amp[v], TONE_AMP_MAX));
        s.frequency[v] = static_cast<uint16_t>(CellValue(freq[v], TONE_FREQ_MAX));
    }
    int last = 0;
    // Each marked voice v sets bit v of slot k's matrix byte. last ends as the 1-based number of
    // the latest slot holding a marked voice that VoiceActive accepts. For example, voice 1 marked
    // in slots 1 and 4 gives last 4, so length is 4*TIME_SLOT_MS.
    for (size_t k = 0; k < TIME_SLOTS; ++k) {
        for (size_t v = 0; v < VOICES; ++v) {
            if (!marks[v][k]) continue;
            s.matrix[k] = static_cast<uint8_t>(s.matrix[k] | (1u << v));
            if (s.VoiceActive(static_cast<int>(v))) last = static_cast<int>(k) + 1;
        }
    }
    s.length = static_cast<uint16_t>(last * TIME_SLOT_MS);
    s.samples = static_cast<uint32_t>(MsToSamples(s.length, plus ? RATE_GEN2 : RATE_GEN1));
    // A zero length means no marked slot held an active voice.
    if (s.length < 1) {
        Error(tr("Ungültige Sequenz"));
        return false;
    }
    out = s;
    return true;
}

bool Ttone_editor::Preview(std::vector<int16_t>& out) {
    // This rewrites the pause field itself, so a preview also changes what a later commit or save
    // uses.
    NormalisePause();
    Tsequence seq;
    if (!Build(seq)) return false;
    std::vector<int16_t> samples;
    bool clip = false;
    if (!(plus ? SynthesizePlus(seq, samples, clip) : SynthesizePreview(seq, samples, clip))) {
        Error(tr("Fehler! Ungültige Sequenz."));
        return false;
    }
    // The appended silence is seq.pause converted at RATE_LOCAL, so a pause of 100 adds 100 ms of
    // zeros after the tone.
    samples.resize(samples.size() + MsToSamples(seq.pause, RATE_LOCAL), 0);
    out = std::move(samples);
    return true;
}

bool Ttone_editor::PauseOK() const {
    // A pause that is not a number counts as 100 ms here.
    if (ParseTonePause(pause, 100) > 99) return true;
    return ShortPauseOK(type, pause, plus ? tr("Frage") : tr("Hinweis"));
}

bool Ttone_editor::CommitGen1(Taudio_data& audio, const Ttone_device& device, bool* transmitted) {
    if (transmitted) *transmitted = false;
    NormalisePause();
    if (!PauseOK()) return false;
    // Build first: a sequence that cannot be built never switches maintenance on.
    Tsequence seq;
    if (!Build(seq)) return false;
    Tsignal& slot = audio.slot[static_cast<size_t>(type)];
    // Offline, the slot is written directly and transmitted stays false.
    if (!online) {
        slot.seq = seq;
        slot.samples_loaded = false;
        return true;
    }
    bool ok = false;
    const auto fill = [&] {
        slot.seq = seq;
        slot.samples_loaded = false;
    };
    // Online, the same write runs inside fill, that is only once the conversation has started. If
    // another conversation holds the unit, audio stays unchanged and false is returned.
    if (!device.TransmitUnderMaintenance(slot, fill, ok)) return false;
    if (transmitted) *transmitted = ok;
    return true;
}

// Maintenance is switched off after TransmitSlot whatever either call returned. An unset
// TransmitSlot leaves transmitted false.
bool Ttone_device::TransmitUnderMaintenance(Tsignal& slot, const std::function<void()>& fill, bool& transmitted) const {
    transmitted = false;
    auto body = [&] {
        if (fill) fill();
        // The flash takes the signal whatever the switch answered; the
        // transmission reports its own failures.
        if (SetMaintenance) SetMaintenance(true);
        transmitted = TransmitSlot && TransmitSlot(slot);
        if (SetMaintenance) SetMaintenance(false);
    };
    // With no Conversation set, body runs inline and the result is true; otherwise Conversation's
    // result is returned.
    if (!Conversation) {
        body();
        return true;
    }
    return Conversation(body);
}

bool Ttone_editor::CommitPlus(Taudio_data& audio, Twave_plus& work) {
    Tsequence seq;
    if (!Build(seq)) return false;
    Tsignal& slot = audio.slot[static_cast<size_t>(type)];
    // The slot takes the new sequence before synthesis. A failed or oversized synthesis therefore
    // still leaves the slot changed, while work keeps its old samples.
    slot.seq = seq;
    slot.samples_loaded = false;
    std::vector<int16_t> out;
    bool clip = false;
    if (!SynthesizePlus(seq, out, clip) || out.size() > work.Capacity()) {
        Error(tr("Fehler! Ungültige Sequenz."));
        return false;
    }
    work.samples = std::move(out);
    work.rate = RATE_LOCAL;
    work.clip = clip;
    return true;
}

bool Ttone_editor::StorePlus(Twave_plus& work, const Ttone_device& device) {
    if (!device.StoreSignal) return false;
    // Pause and gain come from the fields with the same fallbacks as Build. type+1 turns the
    // 0-based index into the 1-based descriptor type.
    const auto p = static_cast<uint16_t>(ParseTonePause(pause, 100));
    const auto g = static_cast<uint8_t>(std::clamp(gain, 0, GAIN_MAX));
    bool ok = false;
    auto body = [&] { ok = device.StoreSignal(work, name, p, g, type + 1); };
    if (device.Conversation) {
        if (!device.Conversation(body)) return false;
    } else {
        body();
    }
    // The success message appears only when the conversation started and StoreSignal returned
    // true.
    if (!ok) return false;
    Info(tr("Signal wurde erfolgreich übertragen"));
    return true;
}

bool Ttone_editor::Save(const std::string& version) {
    // The pause question and the build come before the file dialog, so no file is asked for a
    // sequence that cannot be built.
    if (!PauseOK()) return false;
    Tsignal temp(static_cast<uint8_t>(type));
    if (!Build(temp.seq)) return false;
    TfileDialog d;
    d.filter = tr("Ton-Dateien") + "|*.sig";
    d.defaultExt = "sig";
    d.initialName = Setting().LastToneFile;
    // The dialog's own overwrite prompt is off, and the question below replaces it, defaulting to
    // No.
    d.dialogAsksOverwrite = false;
    std::string file;
    if (!Dialog().SaveFile(d, file) || file.empty()) return false;
    std::error_code ec;
    // An error while checking counts as no existing file, so no question is asked.
    if (std::filesystem::exists(file, ec)) {
        const std::string q = tr("Tonsequenz existiert! Soll sie überschrieben werden ?");
        const int flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
        if (ShowMessageBox(q, plus ? tr("Bestätigung") : tr("Frage"), flags) != IDYES) return false;
    }
    // The path is remembered before writing, so the next dialog starts from it even when the write
    // fails.
    Setting().LastToneFile = file;
    Setting().Save();
    std::string why;
    if (!SaveSigFile(temp, file, version, TIME_SLOTS, &why)) {
        Error(tr("Datei konnte nicht gespeichert werden!") + "\n" + file + (why.empty() ? "" : "\n" + why));
        return false;
    }
    return true;
}

bool Ttone_editor::Load() {
    TfileDialog d;
    d.filter = tr("Ton-Dateien") + "|*.sig";
    d.defaultExt = "sig";
    d.initialName = Setting().LastToneFile;
    std::string file;
    if (!Dialog().OpenFile(d, file) || file.empty()) return false;
    // The path is remembered before reading, so the next dialog starts from it even when the read
    // fails.
    Setting().LastToneFile = file;
    Setting().Save();
    return LoadFile(file);
}

bool Ttone_editor::LoadFile(const std::string& path) {
    // Reading into a temporary keeps the editor unchanged on failure. An empty reason suppresses
    // the error message.
    Tsignal temp(static_cast<uint8_t>(type));
    std::string why;
    if (!LoadSigFile(temp, path, &why)) {
        if (!why.empty()) Error(tr("Datei konnte nicht gelesen werden!") + "\n" + path + "\n" + why);
        return false;
    }
    const Tsequence& s = temp.seq;
    name = s.name;
    pause = std::to_string(s.pause);
    gain = std::clamp<int>(s.gain, 0, GAIN_MAX);
    // The slot type also comes from the file, clamped to 0..SIGNAL_SLOTS-1.
    type = std::clamp<int>(temp.seq_no, 0, SIGNAL_SLOTS - 1);
    for (size_t v = 0; v < VOICES; ++v) {
        const int a = std::min<int>(s.amplitude[v], TONE_AMP_MAX);
        // A frequency of 0 stays an empty cell; any other is forced into 800..5000, so 500 becomes
        // 800. An amplitude of 0 also becomes an empty cell.
        const int f = s.frequency[v] == 0 ? 0 : std::clamp<int>(s.frequency[v], TONE_FREQ_MIN, TONE_FREQ_MAX);
        amp[v] = a == 0 ? "" : std::to_string(a);
        freq[v] = f == 0 ? "" : std::to_string(f);
    }
    Reset();
    // Reset clears all marks first. Then only the first n slots are copied, and the first
    // generation takes n from the file's version text.
    const int n = plus ? TIME_SLOTS : SigFileSlots(s.version);
    for (size_t k = 0; k < static_cast<size_t>(n); ++k)
        for (size_t v = 0; v < VOICES; ++v) marks[v][k] = (s.matrix[k] >> v) & 1u;
    return true;
}

// Every lambda captures session by reference, so the returned Ttone_device must not outlive it.
Ttone_device ToneDevice(Tdevice_session& session) {
    Ttone_device d;
    d.Conversation = [&session](const std::function<void()>& body) {
        // body runs only when Begin yields a true flow. flow lives until body returns, so the
        // whole body runs inside that one conversation.
        auto flow = session.Begin("Ttone_form");
        if (!flow) return false;
        body();
        return true;
    };
    d.SetMaintenance = [&session](bool on) { return session.Px().lic.SetMaintenance(on); };
    d.TransmitSlot = [&session](Tsignal& slot) { return session.Seq().TransmitSlot(slot); };
    d.StoreSignal = [&session](Twave_plus& work, const std::string& name, uint16_t pause, uint8_t gain, int type) {
        return session.Plus().StoreSignal(work, name, pause, gain, type);
    };
    return d;
}

/*
 * Turns a WAV file into a signal slot for two generations of units. The first-generation editor
 * rebuilds its private signal from the file and the fields before every play or transmit. Only
 * after every question is answered yes does it put that signal into the shared audio slot and,
 * online, send it to the device. The second-generation editor keeps the file in a working buffer
 * owned by the caller and lets a device callback store the file. It then rereads the file and
 * resamples it at the first generation's rate to fill the slot. Both editors fill the info grid
 * through one helper with five label/value rows.
 */
#include "session/u_wave_editor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/u_local_audio.h"
#include "audio/u_resample.h"
#include "audio/u_wav_read.h"
#include "audio/u_wave_import.h"
#include "shell/u_dialog.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

// Labels go through tr and the file is shown by its name without directories; the length arrives
// already formatted, so each generation decides whether a unit follows the number.
Twave_info MakeInfo(const std::string& file, int rate, int bits, int channels, const std::string& length) {
    Twave_info info;
    info.rows = {{{tr("Dateiname"), std::filesystem::path(file).filename().string()},
                  {tr("Abtastrate"), std::to_string(rate)},
                  {tr("Auflösung"), std::to_string(bits)},
                  {tr("Kanäle"), std::to_string(channels)},
                  {tr("Länge in ms"), length}}};
    return info;
}

}  // namespace

bool WaveFilterApplies(int type) { return type >= SIG_FS && type <= SIG_OS; }

int64_t WaveDataMs(const Twav_header& h, int fileBits) {
    // No byte rate means no duration, and returning -1 here also avoids dividing by zero.
    if (h.byte_rate == 0) return -1;
    // The header of an 8-bit file was rewritten for the 16-bit samples it became.
    const uint64_t bytes = fileBits == 8 ? h.data_size / 2 : h.data_size;
    // Example: 88200 data bytes at a byte rate of 44100 give RoundDiv(88200000, 44100) = 2000 ms.
    return static_cast<int64_t>(RoundDiv(bytes * 1000, h.byte_rate));
}

int AckMaxSeconds(bool extendedTones) { return extendedTones ? 5 : 2; }

// ---------------------------------------------------------- first generation

bool Twave_editor::Open(const std::string& f, bool on, int t) {
    file = f;
    online = on;
    // The manager's row passes 1..5; t-1 is clamped, so 0 or less lands on slot 0 and anything too
    // large on the last slot.
    type = std::clamp(t - 1, 0, SIGNAL_SLOTS - 1);
    name.clear();
    pause = "100";
    gain = GAIN_ZERO;
    return Build();
}

bool Twave_editor::Build() {
    Twave_import p;
    p.name = name;
    p.pause = ParseTonePause(pause, 0);
    p.gain = std::clamp(gain, 0, GAIN_MAX);
    p.filter = WaveFilterApplies(type);
    Twave read;
    // The file is read once as it stands, for the info grid and the duration, and a second time by
    // BuildWaveSequence for the signal itself.
    if (!ReadWav(read, file)) return false;
    Tsignal s(static_cast<uint8_t>(type));
    Twave converted;
    if (!BuildWaveSequence(converted, file, p, s.seq)) return false;
    s.wave = converted.samples;
    s.samples_loaded = true;
    // built, dataMs and wave change only after both reads have succeeded, so a failed build keeps
    // the previous signal and info.
    built = std::move(s);
    dataMs = WaveDataMs(read.header, read.bits);
    wave = std::move(read);
    return true;
}

bool Twave_editor::Load() {
    TfileDialog d;
    d.filter = tr("Wav-Dateien") + "|*.wav";
    d.initialName = Setting().LastWaveFile;
    std::string chosen;
    if (!Dialog().OpenFile(d, chosen)) return false;
    // The previous file is restored when the new one cannot be built, although LastWaveFile has
    // already been saved with the choice.
    const std::string before = file;
    file = chosen;
    Setting().LastWaveFile = chosen;
    Setting().Save();
    if (Build()) return true;
    file = before;
    return false;
}

bool Twave_editor::Play() {
    // Rebuilding first means that edits to name, pause or gain since the last build are heard.
    if (!Build()) return false;
    return PlaySignalSlot(built);
}

Twave_info Twave_editor::Info() const {
    return MakeInfo(file, wave.file_rate, wave.bits, wave.channels, std::to_string(dataMs) + " ms");
}

bool Twave_editor::Transmit(const Ttone_device& device, bool extendedTones, bool* transmitted) {
    // Reset first so that every early false return leaves it false.
    if (transmitted) *transmitted = false;
    if (!Build()) return false;
    if (type == SIG_QT) {
        // Only the acknowledgement type is limited: 3000 ms without extended tones exceeds 2000
        // and needs a yes, while with extended tones up to 5000 ms passes without a question.
        const int max = AckMaxSeconds(extendedTones);
        if (dataMs > max * 1000 &&
            ShowMessageBox(tr("Quittierungston zu lang, maximal abgespielt werden: ") + std::to_string(max) + "s\r" +
                               tr("Upload trotzdem fortsetzen?"),
                           tr("Frage"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    // A refused short pause stops here, before the slot is touched.
    if (!ShortPauseOK(type, pause, tr("Hinweis"))) return false;
    if (WaveFilterApplies(type))
        ShowMessageBox(tr("Frequenzgang des Tonsignals wude für die Hardware optimiert."), tr("Hinweis"),
                       MB_OK | MB_ICONINFORMATION);
    // Every question was answered yes: now the slot takes the signal.
    Tsignal& slot = audio.slot[static_cast<size_t>(type)];
    // built stays with the window, so a second transmit sends the same data again.
    slot.seq = built.seq;
    slot.wave = built.wave;
    slot.samples_loaded = true;
    slot.from_device = false;
    // Offline, changing the slot is the whole commit and transmitted stays false.
    if (!online) return true;
    bool ok = false;
    // A failing device call returns false even though the slot already holds the new signal.
    if (!device.TransmitUnderMaintenance(slot, {}, ok)) return false;
    if (transmitted) *transmitted = ok;
    return true;
}

// --------------------------------------------------------- second generation

bool Twave_plus_editor::Open(const std::string& f, int t) {
    // The buffer is read first; when that fails, the editor's fields keep their old values.
    if (!ReadWav(work, f)) return false;
    file = f;
    type = t <= 0 ? 0 : std::min(t - 1, SIGNAL_SLOTS - 1);
    name.clear();
    gain = GAIN_ZERO;
    // Every other type keeps whatever pause the field already holds.
    if (type == SIG_FS || type == SIG_FSB) pause = "250";
    if (type == SIG_OS) pause = "780";
    return true;
}

Twave_info Twave_plus_editor::Info() const {
    // A rate of 0 shows 0 ms instead of dividing by it.
    const uint64_t ms = work.rate > 0 ? SamplesToMs(work.Count(), work.rate) : 0;
    return MakeInfo(file, work.rate, work.bits, work.channels, std::to_string(ms));
}

bool Twave_plus_editor::Play() { return Audio().player.Play(work.samples, false, work.rate, work.Count()); }

int Twave_plus_editor::PauseMs() const {
    // Example: "1200" is parsed, while "" or "12000" gives 100.
    if (pause.empty() || pause.size() > 4) return 100;
    return ParseTonePause(pause, 100);
}

bool Twave_plus_editor::Store(const Twave_plus_device& device, bool online) {
    const int ms = PauseMs();
    const uint8_t g = static_cast<uint8_t>(std::clamp(gain, 0, GAIN_MAX));
    if (online) {
        bool ok = false;
        auto body = [&] {
            // ok stays false when the device has no StoreWaveFile; type + 1 turns the list index
            // back into the device's 1..5.
            ok = device.StoreWaveFile && device.StoreWaveFile(file, name, g, type + 1, static_cast<uint16_t>(ms));
        };
        // When Conversation is given it wraps the store, and its own false aborts before any
        // message is shown.
        if (device.Conversation) {
            if (!device.Conversation(body)) return false;
        } else {
            body();
        }
        if (!ok) return false;
        ShowMessageBox(tr("Signal wurde erfolgreich übertragen"), tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    }
    // The slot of the chosen type, at the first generation's rate.
    Twave_plus again;
    // The slot is filled from a fresh read of the file rather than from the working buffer, then
    // resampled to RATE_GEN1.
    if (!ReadWav(again, file)) return false;
    Resample(again, RATE_GEN1);
    Tsignal& slot = audio.slot[static_cast<size_t>(type)];
    slot.seq.name = name;
    slot.seq.typ = TYP_WAVE;
    slot.seq.pause = static_cast<uint16_t>(ms);
    slot.seq.gain = g;
    slot.seq.present = 1;
    slot.seq.samples = static_cast<uint32_t>(again.Count());
    // The length is capped at 0xFFFF ms so that it fits the 16-bit field.
    slot.seq.length = static_cast<uint16_t>(std::min<uint64_t>(SamplesToMs(again.Count(), RATE_GEN1), 0xFFFF));
    slot.wave = std::move(again.samples);
    slot.samples_loaded = true;
    slot.from_device = false;
    return true;
}

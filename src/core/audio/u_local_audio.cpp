/*
 * Holds the one local audio object, opens the PC's output at start-up and plays a signal slot
 * through it. AudioStartUp must succeed before PlaySignalSlot is used; PlaySignalSlot fills the
 * shared wave buffer, resamples it and hands it to the player, which keeps its own copy.
 */
#include "audio/u_local_audio.h"

#include <algorithm>

#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "audio/u_resample.h"
#include "audio/u_synth.h"
#include "shell/u_translate.h"

Taudio& Audio() {
    // Built on the first call and kept for the rest of the run.
    static Taudio audio;
    return audio;
}

bool AudioStartUp() {
    Taudio_out& out = AudioOut();
    if (!out.VersionOk()) {
        ShowMessageBox(tr("Eine falsche Version der BASS.DLL wurde geladen."), tr("Hinweis"), MB_OK | MB_ICONERROR);
        return false;
    }
    Tplayer& player = Audio().player;
    player.devices = out.DeviceNames();
    for (const std::string& name : player.devices) Log("Audio device: " + name);
    if (player.devices.empty()) {
        const std::string code = out.ErrorCode();
        Log("AudioStartUp: no audio device: " + code);
        // After the version check, each failure frees the output before its message appears.
        out.Free();
        ShowMessageBox(tr("Fehler beim Initialisieren des Audio-Geräts.") + "\r\n" +
                           tr("Ist keine Soundkarte vorhanden? ") + "\r\n" + tr("Fehler-Code: ") + code,
                       tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!out.Init(RATE_LOCAL)) {
        const std::string code = out.ErrorCode();
        Log("AudioStartUp: the default device does not open: " + code);
        out.Free();
        ShowMessageBox(tr("BASS-Initialisierungs-Fehler: ") + code, tr("Fehler"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool PlaySignalSlot(Tsignal& slot, int slot_count, bool loop) {
    if (slot.seq.typ == TYP_TONE && !SynthesizeSignal(slot, slot_count)) return false;
    Taudio& audio = Audio();
    Twave& wave = audio.wave;
    // The count is limited by the buffer's capacity; a slot wave shorter than its sample count
    // leaves zeros at the end of the buffer.
    const size_t count = std::min<size_t>(slot.seq.samples, wave.Capacity());
    wave.rate = RATE_GEN1;
    wave.samples.assign(count, 0);
    std::copy_n(slot.wave.begin(), std::min(count, slot.wave.size()), wave.samples.begin());
    AppendPause(wave, slot.seq.pause);
    Resample(wave, RATE_LOCAL);
    return audio.player.Play(wave.samples, loop, RATE_LOCAL, wave.Count(), 0);
}

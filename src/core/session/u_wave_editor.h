#pragma once
// The rules of the two wave-import windows: what the info grid shows of a
// WAV file, the questions before a wave goes into its slot (and their
// order), when the band-stop filter applies, and which slot is filled.
// First generation: "Wave-Datei-Editor"; second generation: "Wave-Info".
// Messages and questions go through the dialogue port.
#include <array>
#include <functional>
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_wave.h"
#include "session/u_tone_editor.h"

// The rows of the info grid ("Dateiname", "Abtastrate", "Auflösung",
// "Kanäle", "Länge in ms") as label and value.
struct Twave_info {
    std::array<std::pair<std::string, std::string>, 5> rows;
};

// First generation: the loudspeaker path of Freigabe, Freigabe Grün Blinken
// and Orientierung (type index 0..2) needs the band-stop filter.
bool WaveFilterApplies(int type);
// Play time of the file's data in ms from its data size and byte rate (an
// 8-bit file counts its own bytes, not the 16-bit samples it became); -1
// when the header gives no byte rate.
int64_t WaveDataMs(const Twav_header& header, int fileBits);
// Longest Quittierung the unit plays, in s: 5 with extended tones, else 2.
int AckMaxSeconds(bool extendedTones);

class Twave_editor {
public:
    explicit Twave_editor(Taudio_data& audio) : audio(audio) {}

    // Opening: the file becomes the current one; type 1..5 of the manager's
    // row. False (window not shown) when the file cannot be built.
    bool Open(const std::string& file, bool online, int type);
    // The signal of the current file with the fields: read, filtered for the
    // chosen type, resampled to 21930 per second. False (reported by the
    // reader) when the file is not a WAV file this program takes.
    bool Build();
    // "laden": another file (LastWaveFile preset, stored on OK).
    bool Load();
    // The signal as built, looping on the local player.
    bool Play();
    // "Upload in walkbeacon" / "Übernehmen": the built signal goes into the
    // slot of the chosen type once every question was answered yes, and
    // online onto the unit (maintenance on and off around it). False when
    // nothing was committed. The window closes in every case.
    // extendedTones: the unit's firmware plays 5 s acknowledgements.
    bool Transmit(const Ttone_device& device, bool extendedTones, bool* transmitted = nullptr);

    Twave_info Info() const;

    bool online = false;
    std::string file;
    std::string name;
    std::string pause = "100";
    int gain = GAIN_ZERO;
    int type = 0;                    // type list index 0..4
    Tsignal built;                   // the private slot of the window

private:
    Taudio_data& audio;
    Twave wave;                      // the file as read (before the resampling)
    int64_t dataMs = -1;
};

// Second generation ("Wave-Info"): the file in the working buffer, stored
// with StoreWaveFile after OK.
struct Twave_plus_device {
    std::function<bool(const std::function<void()>& body)> Conversation;
    // Reads the file into the working buffer and stores it as descriptor type 1..5.
    std::function<bool(const std::string& file, const std::string& name, uint8_t gain, int type, uint16_t pause)>
        StoreWaveFile;
};

class Twave_plus_editor {
public:
    Twave_plus_editor(Taudio_data& audio, Twave_plus& work) : audio(audio), work(work) {}

    // Reads the file into the working buffer; type 0..5 of the manager's row
    // (0: the first entry). Proposes the pause of the type: 250 ms for
    // Freigabe and Freigabe Grün Blinken, 780 ms for Orientierung.
    bool Open(const std::string& file, int type);
    Twave_info Info() const;
    // The working buffer once, no loop, at its rate.
    bool Play();
    // The pause field: its value when it is 1..4 digits, 100 otherwise.
    int PauseMs() const;
    // After OK: online (a unit answers) the signal goes onto the unit and
    // "Signal wurde erfolgreich übertragen" is said; offline nothing is
    // transferred and nothing said. Either way, once it was stored (or
    // offline), the slot of the chosen type takes the signal at 21930 per
    // second. False when the unit did not take it (the slot is unchanged).
    bool Store(const Twave_plus_device& device, bool online);

    std::string file;
    std::string name;
    std::string pause = "250";
    int gain = GAIN_ZERO;
    int type = 0;                    // type list index 0..4

private:
    Taudio_data& audio;
    Twave_plus& work;
};

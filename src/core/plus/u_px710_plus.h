#pragma once
// The second-generation device object with its two signal processors.
#include <cstdint>
#include <functional>
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_dsp1.h"
#include "audio/u_dsp2.h"
#include "plus/u_para_plus.h"
#include "plus/u_para_set.h"

class Tproto;
class Tjob;
class Twave_plus;

// What a parameter-set transfer covers.
enum Tpara_what : int {
    PARA_WHAT_ALL = 0,      // parameters and signals
    PARA_WHAT_PARAMS = 1,   // parameters only
    PARA_WHAT_SIGNALS = 2,  // signals only
};

// The answers of the switch query: where switch S1 stands and whether a
// speaker is wired to wires 19 and 20.
struct Tswitch_answer {
    bool switchUp = false;
    bool sidewalk = false;
};

// What the switch dialog preselects for a hardware generation (its delivery
// state): 1 down and no speaker on 19/20, 2 up with the speaker.
Tswitch_answer DeliverySwitchState(int hwGeneration);

// A parameter-set file fit for a load of what: a whole ".px710p" whose
// parameter record (what 0, 1) and sequence table (what 0, 2) are there with
// their sizes. False with the reason (translated) in error.
bool CheckParameterSetFile(const std::string& path, int what, Tpara_set& loaded, std::string& error);

// Why the signal part of a set cannot go to a unit as it is (the table of its
// size, and for every used entry a valid ID and a samples record of exactly
// its count), or "" when it can.
std::string ParaSetSignalFault(Tpara_set& set);

// Samples per command of the parameter-set signal transfers.
constexpr uint16_t PARA_SET_SAMPLE_BLOCK = 64;
// Sequence ID of signal slot k (0..4) in a set saved offline: 9, 19, 29, 39, 49.
constexpr uint16_t OfflineSequenceId(int slot) { return static_cast<uint16_t>(10 * slot + 9); }

class Tpx710_plus {
public:
    explicit Tpx710_plus(Tproto& proto);
    Tpx710_plus(const Tpx710_plus&) = delete;
    Tpx710_plus& operator=(const Tpx710_plus&) = delete;

    Tdsp1 dsp1;
    Tdsp2 dsp2;
    // The parameter image; its commands go to DSP 1.
    Tpara_plus para{dsp1};

    // ---- identity and switched-output state
    // Hardware version byte of the identification; set by whoever identifies the unit.
    uint8_t HwVersion = 0;
    // 2 for a hardware version 20..29, else 1.
    int HwGeneration() const { return HwVersion >= 20 && HwVersion <= 29 ? 2 : 1; }
    // The switch query must still be asked in this connection.
    bool SwitchQueryPending = true;
    // The wiring hint must be shown at the next parameter write.
    bool SwitchHintPending = true;
    // Known: switch S1 routes the switched output to the internal speaker.
    bool SwitchedToInternal = false;
    // Known: a sidewalk speaker is wired to wires 19 and 20.
    bool SwitchedToSidewalk = false;
    // The link was lost: the query and the hint come again with the next unit.
    void ResetSwitchState() { SwitchQueryPending = SwitchHintPending = true; }
    // The switch dialog (hardware generation in, answers out). Without one the
    // delivery state of the generation is taken: words 22/23 of block 12 never
    // reach the unit, they only decide what a saved set says.
    std::function<Tswitch_answer(int hwGeneration)> askSwitch;
    // The hardware generation chosen in the open configuration window, or 0
    // when no such window is shown (the unit's own generation counts then).
    std::function<int()> shownHwGeneration;

    // ---- parameter operations (u_px710_plus.cpp). Each pauses the polling job.
    // The image from the unit, then the switched-output flags settled (the
    // switch query when it is pending and a signal uses the switched output).
    bool ReadParameters();
    // The wiring hint when the switched-output state changed, then the image
    // to the unit (Tpara_plus::WriteBlocks).
    bool WriteParameters();
    // Record (3, 0) of the container (exactly 5100 bytes) into the image, the
    // fixed blocks from the defaults, the switched-output flags derived.
    bool ApplyParameterRecord();
    // True when the user chose to abort because the unit's firmware asks for
    // a newer program release than the one that saved the file.
    bool CheckFirmwareConflict(const Tpara_trailer& trailer);

    // ---- parameter-set files (u_plus_paraset.cpp). what is a Tpara_what.
    // With the save dialog, the overwrite question and the messages.
    bool SaveParameterSet(int what, bool offline);
    // With the open dialog (".px710p" or ".pxg"), the questions and the messages.
    bool LoadParameterSet(int what, bool offline);
    // The same flows for a file already chosen (command line): the save
    // neither asks nor refuses to overwrite; the load asks the questions of
    // what (Yes/No through the dialog port) and shows the same messages.
    bool SaveParameterSetTo(const std::string& path, int what, bool offline);
    bool LoadParameterSetFrom(const std::string& path, int what, bool offline);
    // The conversion of a first-generation configuration file into a
    // parameter set (source, destination); without one ".pxg" is refused.
    std::function<bool(const std::string& pxg, const std::string& px710p)> convertPxg;

    // ---- the delivered default set
    // ProgramDataFolder() + "default_para.px710p".
    static std::string DefaultSetPath();
    // DataFolderPath() + "temp.px710p" (the converted ".pxg").
    static std::string TempSetPath();
    // Start-up: record (3, 0) of the default set into para.DefaultBlocks.
    // False, with the message, when the file is missing or faulty.
    bool LoadDefaultBlocks();
    // Offline parametrisation starts: the default set's image as the working image.
    bool LoadDefaultParameters();
    // Offline audio work starts: the default set's signals into the audio data.
    bool LoadDefaultSignals();

    // ---- signal parts of the parameter-set transfers (u_plus_set_signals.cpp)
    // Table and samples of every used sequence (64 samples per command, one
    // progress window) into the container as records (2, 0) and (4, id);
    // the outputs are locked meanwhile.
    bool ReadSignalsFromDevice();
    // The container's signals to the unit. The whole signal part of the
    // container is checked before the unit's table and samples are cleared.
    bool WriteSignalsToDevice();
    // The present signals of the audio data as records (2, 0) and (4, id).
    bool CollectSignalsOffline();
    // Records (2, 0) and (4, id) of the container into the audio data.
    void ApplySignalRecords();

    // The record container of every parameter-set file.
    Tpara_set container;
    // The five signals of offline work.
    Taudio_data* audio = &AudioData();

    // ---- signal operations of the audio windows (u_plus_signals.cpp). Each
    // pauses the polling job. work is the working buffer of the local audio.
    // Deletes every active signal of descriptor type 1..5 (the table is read
    // first when it never was), then reads the table.
    bool DeleteSignalsOfType(int type);
    // Erases the whole sample memory; the erase runs on with the progress window.
    bool DeleteAllSamples();
    // Stores the working buffer as the signal of descriptor type 1..5: the
    // old signals of the type go, a new descriptor with a free ID comes, the
    // samples follow at 23438 per second. The outputs are locked during the
    // transfer and released again on every way out. Offline only the working
    // buffer changes (it gets the pause appended).
    bool StoreSignal(Twave_plus& work, const std::string& name, uint16_t pause, uint8_t gain, int type);
    // Reads a WAV file into the working buffer and stores it.
    bool StoreWaveFile(Twave_plus& work, const std::string& file, const std::string& name, uint8_t gain, int type,
                       uint16_t pause);
    // A tone signal synthesized, or a wave signal's samples (at 21930), as
    // the working buffer, stored under the signal's name, pause and gain.
    bool StoreSignalFromList(Twave_plus& work, int type, const Tsignal& entry);
    // The samples of the slot's sequence ID from the unit, resampled to 21930
    // per second into the slot (samples loaded). False without a message when
    // the table holds no such sequence.
    bool ReadSignalSamples(Tsignal& slot, Twave_plus& work);
    // A unit answers (set by the polling job; by hand where no job runs).
    bool Online() const { return dsp1.Present; }

    // The polling job, paused around signal traffic; set by whoever creates it.
    Tjob* job = nullptr;
};

#pragma once
// The second-generation device object with its two signal processors.
#include <cstdint>
#include <string>

#include "audio/u_dsp1.h"
#include "audio/u_dsp2.h"
#include "plus/u_para_plus.h"

class Tproto;
class Tjob;
class Tsignal;
class Twave_plus;

class Tpx710_plus {
public:
    explicit Tpx710_plus(Tproto& proto);
    Tpx710_plus(const Tpx710_plus&) = delete;
    Tpx710_plus& operator=(const Tpx710_plus&) = delete;

    Tdsp1 dsp1;
    Tdsp2 dsp2;
    // The parameter image; its commands go to DSP 1.
    Tpara_plus para{dsp1};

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

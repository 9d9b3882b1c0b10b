#pragma once
// The rules of the audio sequence manager, for both generations: the five
// signal slots against the unit's signal memory. Opening reads the unit's
// table into the slots; a slot is stored, read back, renamed or deleted;
// all five go from a ".seq" file to the unit or from the unit to a file.
// Questions and messages go through the dialogue port; the window (or the
// command line) chooses the files and shows the slots.
#include <functional>
#include <string>

#include "audio/u_audio_data.h"
#include "audio/u_default_signals.h"

class Tpx710;
class Tpx710_plus;
class Twave_plus;

// What a signal stored from a file gets besides its samples (store a slot).
struct Tstore_request {
    std::string file;          // ".sig" or ".wav"
    std::string name;          // empty: a ".sig" keeps its own, a ".wav" takes the file name
    int pause = -1;            // ms; -1: the ".sig" file's own, for a ".wav" what the import
                               // window proposes (PLUS: 250 Freigabe, 780 Orientierung; else 100)
    int gain = -1;             // index 0..40; -1: the ".sig" file's own, 20 (0 dB) for a ".wav"
};

class Tseq_manager {
public:
    // work: the second generation's working buffer.
    Tseq_manager(Tpx710& px, Tpx710_plus& plus, Taudio_data& audio, Twave_plus& work);

    // A unit answers.
    bool Connected() const;
    // The second generation's working buffer (the tone editor's and the
    // wave import's).
    Twave_plus& Work() { return work; }
    // The generation of the slots: the unit's when one answers, else the offline setting.
    void RefreshGeneration();
    // The same from what the polling job last saw (for the windows, which do
    // not read the device objects while the job runs).
    void RefreshGeneration(bool connected, bool isPlus);
    // Opening: online clears the samples-loaded flags (with a unit, the
    // slots as well) and reads the unit's table into the slots; a failure
    // says "Sequenzen konnten nicht eingelesen werden!".
    bool Open(bool online);
    // The unit's table into the slots (nothing to do offline).
    bool ReadDeviceTable();

    // First generation: a slot (a tone synthesized first) into the sample
    // flash as the sequence of its type, parameter editing blocked meanwhile.
    bool TransmitSlot(Tsignal& slot);
    // The samples of a slot from the unit (before playing or saving).
    bool LoadSlotSamples(Tsignal& slot);
    // First generation, with the unit's table read: whether the unit keeps
    // under the slot's type exactly what storing the slot would store (the
    // descriptor and every sample), so that storing it again would change
    // nothing. Two empty slots are the same. The samples are read only when
    // the descriptors agree; a tone is synthesized first, as for storing.
    enum class Tmatch { Same, Differs, Failed };
    Tmatch MatchUnitSlot(Tsignal& slot);
    // Deletes slot 0..4 on the unit (online) and clears it.
    bool DeleteSlot(int slot);
    // Name, pause and gain of a stored signal.
    bool ChangeSlot(int slot, const std::string& name, uint16_t pause, uint8_t gain);
    // Fills slot 0..4 from a ".sig" or ".wav" file and stores it on the unit,
    // as the import windows do: a first-generation wave for Freigabe,
    // Freigabe Grün Blinken or Orientierung passes the band-stop filter.
    // False when it was not stored; error then says why, unless a message
    // of the flow has (or the question was answered no).
    bool StoreSlot(int slot, const Tstore_request& request, std::string* error = nullptr);
    // A default-signal button: its file from the sound folder into its slot
    // and onto the unit. A wave is imported with the reader and the
    // resampling only (the delivered files are made for the unit already).
    bool StoreDefaultSignal(const Tdefault_signal& entry, std::string* error = nullptr);

    // All signals of a ".seq" file to the unit ("laden"); offline into the
    // slots. A file that cannot be read, or is not a signal set, changes
    // nothing (error says why). A set without any signal would leave the unit
    // without signals: that takes a second question whose default is no. A
    // set the unit already holds as the file has it writes nothing.
    bool UploadAll(const std::string& file, std::string* error = nullptr);
    // All present signals with their samples from the unit into a ".seq"
    // file ("speichern"); offline the slots as they are.
    bool DownloadAll(const std::string& file, std::string* error = nullptr);

    // Set by the windows: parameter editing is blocked while a first-generation
    // signal is transmitted (lock), and restored afterwards (unlock).
    std::function<void()> LockParameterEditing;
    std::function<void()> UnlockParameterEditing;
    // Time slots of the first-generation tone editor (0 right after a change
    // between online and offline: tones cannot be synthesized then).
    std::function<int()> ToneSlotCount;

private:
    bool Online() const { return audio.online && Connected(); }
    bool ChangeOnDevice(Tsignal& slot, const std::string& name, uint16_t pause, uint8_t gain);
    bool FillSlot(int slot, const Tstore_request& request, bool filter, std::string* error);
    bool StoreFrom(int slot, const Tstore_request& request, bool filter, std::string* error);
    bool StoreFilledSlot(int slot, bool wave);
    // Second generation, with the unit's table read: whether the unit keeps
    // as the one active signal of descriptor type slot + 1 what storing the
    // slot would store (descriptor and samples). Two empty slots are the same.
    Tmatch MatchPlusSlot(const Tsignal& slot, int index);
    bool UploadPlus(const Taudio_data& incoming);
    bool UploadGen1(const Taudio_data& incoming);
    bool DownloadSamples();
    int SlotCount() const { return ToneSlotCount ? ToneSlotCount() : TIME_SLOTS; }

    Tpx710& px;
    Tpx710_plus& plus;
    Taudio_data& audio;
    Twave_plus& work;
};

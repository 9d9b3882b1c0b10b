#pragma once
// The configuration transfer of the PX710: a whole set-up (parameters and
// the five signals) from the unit or the offline data into a ".pxg" file,
// and such a file back to the unit or into the offline data. The window of
// the transfer binds to Tconfig_view; questions, messages and the progress
// window go through the dialogue port.
#include <array>
#include <cstdint>
#include <string>

class Tpx710;
class Taudio_data;
class Tseq_manager;

// What a transfer includes.
enum class Tconfig_kind : uint8_t {
    All = 0,     // "Alles"
    Params = 1,  // "Nur Parameter"
    Tones = 2,   // "Nur Töne"
};

inline bool IncludesParams(Tconfig_kind k) { return k != Tconfig_kind::Tones; }
inline bool IncludesTones(Tconfig_kind k) { return k != Tconfig_kind::Params; }

// The window of a transfer: its step log, whether it is shown, and its own
// cancel button (the progress window's cancel counts as well).
class Tconfig_view {
public:
    virtual ~Tconfig_view() = default;
    // Clears the step log and sets the bar to 0.
    virtual void Clear() {}
    // One line of the step log (already translated).
    virtual void LogLine(const std::string& line) { (void)line; }
    virtual void Show(bool shown) { (void)shown; }
    virtual bool CancelRequested() { return false; }
};

class Tconfig_transfer {
public:
    // seq: the sequence manager on audio, the slots the transfer works on.
    // partFolder: where the two part files go (the data folder).
    Tconfig_transfer(Tpx710& px, Tseq_manager& seq, Taudio_data& audio, std::string partFolder);

    // Not owned; nullptr: no window.
    void SetView(Tconfig_view* v) { view = v; }

    // The unit (or, offline, the catalogues and the slots) into file. True
    // when the file was written; on any failure the file stays as it was.
    bool ReadToFile(const std::string& file, bool show_message, Tconfig_kind kind);
    // file to the unit (or into the offline data). The file is read and
    // checked whole before anything changes. True when every included part
    // arrived.
    bool write(const std::string& file, bool show_message, Tconfig_kind kind);
    // The same with everything, as the firmware update restores a unit.
    bool WriteForFirmwareUpdate(const std::string& file, bool show_message);

    // The menu entries with the file already chosen: the questions, the
    // remembered file name, the log line and the maintenance switch around
    // the transfer (released on every way out).
    bool read_config(const std::string& file, Tconfig_kind kind);
    bool WriteConfig(const std::string& file, Tconfig_kind kind);

    // No unit, or one whose firmware this program can parametrise; else the
    // message says so.
    bool UnitCompatible();

    // The unit is talked to (connected and not held offline).
    bool Online() const;

private:
    bool Write(const std::string& file, bool show_message, Tconfig_kind kind, bool firmwareUpdate);
    // Per slot: the unit keeps the incoming signal already.
    using Tslots = std::array<bool, 5>;
    bool ReadFromUnit(Tconfig_kind kind);
    bool MatchUnitSignals(Taudio_data& incoming, Tslots& keep, bool& cancelled);
    bool DeleteUnitSignals(bool firmwareUpdate, const Tslots& keep);
    bool UploadSignals(bool firmwareUpdate, const Tslots& keep, bool& cancelled);
    bool WriteParams(const std::string& paraPart, const std::string& version);
    bool Cancelled();
    void Line(const std::string& text);
    void Show(bool shown);

    Tpx710& px;
    Tseq_manager& seq;
    Taudio_data& audio;
    std::string partFolder;
    Tconfig_view* view = nullptr;
};

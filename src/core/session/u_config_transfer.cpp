// The configuration transfer of the PX710 between the unit (or the offline
// data) and a ".pxg" file.
#include "session/u_config_transfer.h"

#include <chrono>
#include <filesystem>

#include "audio/u_audio_data.h"
#include "audio/u_sample_flash.h"
#include "audio/u_sigfile.h"
#include "config/u_pxg.h"
#include "link/u_job.h"
#include "params/u_px710.h"
#include "pt_version.h"
#include "session/u_seq_manager.h"
#include "shell/u_dialog.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "shell/u_logger.h"
#include "shell/u_main_rules.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

void Notice(const std::string& text) { ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

bool Ask(const std::string& text) { return ShowMessageBox(text, tr("Frage"), MB_YESNO | MB_ICONQUESTION) == IDYES; }

// The progress window stays hidden while a device phase runs; the bar of the
// configuration window shows its progress.
class Tsuppress {
public:
    // The destructor lifts the suppression on every way out of the scope, early returns included.
    Tsuppress() { Dialog().ProgressSuppress(true); }
    ~Tsuppress() { Dialog().ProgressSuppress(false); }
    Tsuppress(const Tsuppress&) = delete;
    Tsuppress& operator=(const Tsuppress&) = delete;
};

}  // namespace

Tconfig_transfer::Tconfig_transfer(Tpx710& p, Tseq_manager& s, Taudio_data& a, std::string folder)
    : px(p), seq(s), audio(a), partFolder(std::move(folder)) {}

bool Tconfig_transfer::Online() const { return px.IsConnected() && !px.StayOffline; }

// Either the progress window's cancel or the view's own button counts; without a view, only the
// progress window.
bool Tconfig_transfer::Cancelled() { return Dialog().ProgressCancelled() || (view && view->CancelRequested()); }

void Tconfig_transfer::Line(const std::string& text) {
    if (view) view->LogLine(text);
}

void Tconfig_transfer::Show(bool shown) {
    if (view) view->Show(shown);
}

// ---------------------------------------------------------------- reading

bool Tconfig_transfer::ReadFromUnit(Tconfig_kind kind) {
    // Tones are read before parameters: first the unit's table, then each present slot's samples.
    if (IncludesTones(kind)) {
        Line(tr("Lese Audio-Sequenzen..."));
        audio.online = true;
        audio.plus = false;
        if (!seq.ReadDeviceTable()) {
            Notice(tr("Fehler beim Lesen der Audio-Sequenzen."));
            return false;
        }
        bool error = false, cancelled = false;
        {
            Tsuppress suppress;
            // The loop stops after the first failing slot or at a cancel; the cancel is checked
            // after every slot, empty ones too.
            for (int i = 0; i < SIGNAL_SLOTS && !error && !cancelled; ++i) {
                Tsignal& s = audio.slot[static_cast<size_t>(i)];
                if (s.Present()) {
                    Line(tr("Download Wave: ") + std::to_string(i + 1));
                    error = !seq.LoadSlotSamples(s);
                }
                cancelled = Cancelled();
            }
        }
        // When a cancel and an error both happen, only the cancel is reported.
        if (cancelled) {
            Notice(tr("Einlesen wurde abbgebrochen."));
            return false;
        }
        if (error) {
            Notice(tr("Fehler beim Lesen der Wave-Sequenzen."));
            return false;
        }
    }
    if (IncludesParams(kind)) {
        bool ok = false;
        {
            Tsuppress suppress;
            ok = px.ReadParameters();
        }
        if (!ok) {
            Notice(tr("Fehler beim Lesen der Parameter."));
            return false;
        }
        Line(tr("Parameter-Info wird in Datei gespeichert."));
        if (IncludesTones(kind)) Line(tr("Audio-Sequenzen werden in Datei gespeichert."));
    }
    return true;
}

bool Tconfig_transfer::ReadToFile(const std::string& file, bool show_message, Tconfig_kind kind) {
    const bool online = Online();
    // The job stays paused for the whole read; offline the file is written from the data already
    // held.
    TjobPause pause(px.job);
    if (online) {
        if (view) view->Clear();
        Show(true);
        if (!ReadFromUnit(kind)) {
            Show(false);
            return false;
        }
    }
    // Device defaults are applied to the parameters before they are saved.
    if (IncludesParams(kind)) px.ApplyDefaultsForDevice();
    std::string why;
    // A null pointer leaves out the part that is not included.
    if (!SavePxgFile(file, IncludesParams(kind) ? &px : nullptr, IncludesTones(kind) ? &audio : nullptr,
                     PxgTrailerOf(px), partFolder, &why)) {
        Log("Tconfig_form.ReadToFile: " + why);
        Notice(tr("Fehler beim Speichern der Konfigurationsdatei."));
        Show(false);
        return false;
    }
    // Uses IsConnected, so a unit held offline still gets the success line.
    if (px.IsConnected()) Line(tr("Vorgang wurde erfolgreich beendet."));
    if (show_message) Notice(tr("Daten wurden erfolgreich ausgelesen und in der Datei gespeichert."));
    Show(false);
    return true;
}

bool Tconfig_transfer::read_config(const std::string& file, Tconfig_kind kind) {
    TjobPause pause(px.job);
    std::error_code ec;
    // If the existence test fails with an error, the file is treated as absent and no question is
    // asked.
    if (std::filesystem::exists(file, ec) && !Ask(tr("Datei existiert! Soll sie überschrieben werden?"))) return false;
    Setting().LastConfigFile = file;
    Setting().Save();
    Log("Tmain_form.read_config: filename: " + file);
    // Only a controller that answers is switched.
    Tmaintenance maintenance(px, px.lic.connected);
    WaitWithEvents(std::chrono::milliseconds(500));
    return ReadToFile(file, true, kind);
}

// ---------------------------------------------------------------- writing

bool Tconfig_transfer::MatchUnitSignals(Taudio_data& incoming, Tslots& keep, bool& cancelled) {
    // Every slot starts as not kept, so an early return leaves nothing marked as kept.
    keep.fill(false);
    cancelled = false;
    {
        TjobPause pause(px.job);
        if (!px.dsp.flash.ReadTable()) return false;
    }
    Tsuppress suppress;
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        Tsignal& s = incoming.slot[static_cast<size_t>(i)];
        const Tseq_manager::Tmatch m = seq.MatchUnitSlot(s);
        // A cancel ends the match with false and sets cancelled, which lets the caller skip its
        // error message.
        if ((cancelled = Cancelled())) return false;
        if (m == Tseq_manager::Tmatch::Failed) return false;
        // Only a Same match keeps a slot; a kept slot whose incoming signal is absent gets nothing
        // copied.
        keep[static_cast<size_t>(i)] = m == Tseq_manager::Tmatch::Same;
        if (!keep[static_cast<size_t>(i)] || !s.Present()) continue;
        // Kept where the unit has it.
        s.seq = px.dsp.flash.table[static_cast<size_t>(i)];
        s.samples_loaded = true;
        Line(tr("Sequenz unverändert: ") + std::to_string(i + 1));
    }
    return true;
}

bool Tconfig_transfer::DeleteUnitSignals(bool firmwareUpdate, const Tslots& keep) {
    TjobPause pause(px.job);
    for (int i = 0; i < SIGNAL_SLOTS; ++i) {
        // Each slot the unit holds is deleted unless kept; the first failed delete stops the loop
        // with false.
        if (keep[static_cast<size_t>(i)] || !px.dsp.flash.table[static_cast<size_t>(i)].present) continue;
        if (firmwareUpdate) Log("Tconfig_form.write: deleting signal " + std::to_string(i));
        if (!px.dsp.flash.Delete(i)) return false;
    }
    return true;
}

bool Tconfig_transfer::UploadSignals(bool firmwareUpdate, const Tslots& keep, bool& cancelled) {
    bool error = false;
    cancelled = false;
    // Kept and absent slots are skipped. The loop stops after the first error or a cancel, and a
    // cancel alone still returns true, so callers check cancelled first.
    for (int i = 0; i < SIGNAL_SLOTS && !error && !cancelled; ++i) {
        Tsignal& s = audio.slot[static_cast<size_t>(i)];
        if (s.Present() && !keep[static_cast<size_t>(i)]) {
            if (firmwareUpdate) Log("Tconfig_form.write: uploading signal " + std::to_string(i));
            Line(tr("Sequenz wird transferiert: ") + std::to_string(i + 1));
            error = !seq.TransmitSlot(s);
        }
        cancelled = Cancelled();
    }
    return !error;
}

bool Tconfig_transfer::WriteParams(const std::string& paraPart, const std::string& version) {
    Line(tr("Parameter werden transferiert..."));
    // Online the unit's values are read first: only what differs is written,
    // so a set-up written back unchanged writes no parameter.
    bool loaded = false;
    if (Online()) {
        Tsuppress suppress;
        // Online both the read of the unit and the overlay of the file's values must succeed;
        // offline the file's values are loaded directly.
        loaded = px.ReadParameters() && px.LoadOverUnitValues(paraPart, version) == TparaLoad::Ok;
    } else {
        loaded = px.ParaLoadFromFile(paraPart, version);
    }
    if (!loaded) {
        Notice(tr("Fehler beim Schreiben der Parameter."));
        return false;
    }
    bool error = false;
    if (Online()) {
        error = !px.TransmitParameters(false);
        Log(std::string("Tconfig_form.write: TransmitParameters(True): error: ") + (error ? "True" : "False"));
        Log("Tconfig_form.write: " + std::to_string(px.LastSelected) + " parameters differed from the unit");
    }
    // Checked after the transmission, so a controller that stopped answering gets its own message
    // instead of the general error.
    if (Online() && !px.lic.connected) {
        Notice(tr("walkbeacon antwortet nicht, Parameter konnten nicht übertragen werden!"));
        return false;
    }
    if (error) {
        Notice(tr("Fehler beim Schreiben der Parameter."));
        return false;
    }
    return true;
}

bool Tconfig_transfer::Write(const std::string& file, bool show_message, Tconfig_kind kind, bool firmwareUpdate) {
    const bool online = Online();
    // The refusal comes before the job is paused or the window is shown.
    if (px.LoweringState(5) && !px.proto.SupportsCurrentVolume()) {
        Notice(tr("Nachtabsenkung aktiv! Konfiguration kann nicht geschrieben werden."));
        return false;
    }
    TjobPause pause(px.job);
    if (view) view->Clear();
    audio.online = true;
    audio.plus = false;
    Show(true);
    // Lifted and hidden on every way out.
    struct Tend {
        Tconfig_transfer& t;
        // Lifts the progress suppression set further down and hides the window on every return,
        // success included.
        ~Tend() {
            Dialog().ProgressSuppress(false);
            t.Show(false);
        }
    } end{*this};
    if (IncludesParams(kind)) Line(tr("Lese Parameter-Info aus Datei..."));
    if (IncludesTones(kind)) Line(firmwareUpdate ? tr("Lese Sequence -Info aus Datei...") : tr("Lese Sequenz-Info aus Datei..."));

    // The whole file is read and checked before anything changes.
    Tpxg pxg;
    std::string why;
    if (!ReadPxgFile(file, pxg, &why)) {
        Log("Tconfig_form.write: " + why);
        Notice(tr("Die Datei ist keine gültige Konfigurationsdatei. Es wurde nichts verändert."));
        return false;
    }
    // A part the file lacks is dropped with a notice; when both are dropped, the write ends with
    // false.
    bool params = IncludesParams(kind), tones = IncludesTones(kind);
    if (tones && !pxg.has_tones) {
        Notice(tr("Die Datei enthält keine Audio-Sequenzen. Die bestehenden Sequenzen bleiben erhalten."));
        tones = false;
    }
    if (params && !pxg.HasParams()) {
        Notice(tr("Die Datei enthält keine Parameter. Die bestehenden Parameter bleiben erhalten."));
        params = false;
    }
    if (!params && !tones) return false;
    const std::string paraPart = partFolder + PXG_PARA_PART, seqPart = partFolder + PXG_SEQ_PART;
    // The file's included parts are written into two files in partFolder; an empty name skips that
    // part.
    if (!MakeFolders(partFolder) || !WritePxgParts(pxg, params ? paraPart : "", tones ? seqPart : "", &why)) {
        Log("Tconfig_form.write: " + (why.empty() ? partFolder + " cannot be created" : why));
        Notice(tr("Fehler beim Speichern der Konfigurationsdatei."));
        return false;
    }
    // The slots are changed on a copy, so audio stays as it was until the unit's signals have been
    // matched and deleted.
    Taudio_data incoming = audio;
    if (tones) {
        if (!LoadSeqFile(incoming, seqPart, &why)) {
            Log("Tconfig_form.write: " + why);
            Notice(tr("Die Datei ist keine gültige Konfigurationsdatei. Es wurde nichts verändert."));
            return false;
        }
        // The slot is the signal type, whatever number the file gives it.
        for (int i = 0; i < SIGNAL_SLOTS; ++i) incoming.slot[static_cast<size_t>(i)].seq_no = static_cast<uint8_t>(i);
    }

    // What the unit keeps already is neither deleted nor stored again.
    Tslots keep{};
    // Matching needs a connected unit; otherwise keep stays all false and every present incoming
    // signal counts as new.
    if (tones && px.IsConnected()) {
        bool cancelled = false;
        if (!MatchUnitSignals(incoming, keep, cancelled)) {
            if (!cancelled) Notice(tr("Fehler beim Lesen der Audio-Sequenzen."));
            return false;
        }
    }
    if (tones) {
        Line(tr("Bestehende Sequenzen werden gelöscht..."));
        // Without a connection nothing is deleted, and the incoming slots replace the offline data
        // directly.
        if (px.IsConnected() && !DeleteUnitSignals(firmwareUpdate, keep)) {
            Notice(tr("Fehler beim Löschen der Sequenzen."));
            return false;
        }
        // audio takes the incoming slots before the upload, because UploadSignals reads audio.
        audio.slot = incoming.slot;
    }
    Dialog().ProgressSuppress(true);
    if (px.IsConnected() && tones) {
        bool cancelled = false;
        const bool ok = UploadSignals(firmwareUpdate, keep, cancelled);
        Line("   ");
        // A cancel ends the write without a message.
        if (cancelled) return false;
        if (!ok) {
            Notice(tr("Fehler beim Schreiben der Sequenzen."));
            return false;
        }
    }
    if (params && !WriteParams(paraPart, pxg.fw_version)) return false;
    // A part the file lacks was left alone (and its message said so): no success then.
    if (params != IncludesParams(kind) || tones != IncludesTones(kind)) return false;
    Line(tr("Vorgang erfolgreich beendet."));
    // The wording uses the online state taken at the start, or the firmware update, to tell a
    // transfer to the unit from an import.
    if (show_message)
        Notice(online || firmwareUpdate ? tr("Daten wurden erfolgreich zum Gerät transferiert.")
                                        : tr("Daten wurden erfolgreich importiert."));
    return true;
}

bool Tconfig_transfer::write(const std::string& file, bool show_message, Tconfig_kind kind) {
    return Write(file, show_message, kind, false);
}

bool Tconfig_transfer::WriteForFirmwareUpdate(const std::string& file, bool show_message) {
    return Write(file, show_message, Tconfig_kind::All, true);
}

bool Tconfig_transfer::UnitCompatible() {
    // Passes when no unit is connected; otherwise firmware version parts (0, 3) and (0, 4) are
    // checked against this program's build number.
    if (!px.IsConnected() ||
        CheckFirmwareCompatible(px.proto.GetVersionPart(0, 3), px.proto.GetVersionPart(0, 4), PT_BUILD_NUMBER, false))
        return true;
    Notice(tr("Gerät kann mit dieser ptConsole-Version nicht parametriert werden.") + "\n" +
           tr("Bitte aktuellen ptConsole anfordern."));
    return false;
}

bool Tconfig_transfer::WriteConfig(const std::string& file, Tconfig_kind kind) {
    TjobPause pause(px.job);
    if (!UnitCompatible()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Notice(tr("Die Datei existiert nicht."));
        return false;
    }
    // The question is picked by the Tconfig_kind value (All 0, Params 1, Tones 2), so this order
    // must follow the enum.
    static const char* const questions[] = {
        N_("Es werden alle bestehende Sequenzen und alle Parameter gelöscht! Fortsetzen?"),
        N_("Bestehende Parameter werden überschrieben! Fortsetzen?"),
        N_("Bestehende Sequenzen werden gelöscht! Fortsetzen?"),
    };
    // A No ends the write before the file name is stored or anything is switched.
    if (!Ask(tr(questions[static_cast<int>(kind)]))) return false;
    Setting().LastConfigFile = file;
    Setting().Save();
    Log("Tmain_form.WriteConfig: filename: " + file);
    // Only a controller that answers is switched.
    Tmaintenance maintenance(px, px.lic.connected);
    return write(file, true, kind);
}

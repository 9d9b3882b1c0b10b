// Parameter-set files of the second generation: saving the unit's (or the
// offline) image and signals, and loading a set into the unit or into memory.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "audio/u_descriptor.h"
#include "link/u_job.h"
#include "plus/u_px710_plus.h"
#include "shell/u_access.h"
#include "shell/u_dialog.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

void ErrorBox(const std::string& text) { ShowMessageBox(text, tr("Fehler"), MB_OK | MB_ICONERROR); }
void InfoBox(const std::string& text) { ShowMessageBox(text, tr("Information"), MB_OK | MB_ICONINFORMATION); }
bool Ask(const std::string& text) {
    return ShowMessageBox(text, tr("Frage"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool WithParams(int what) { return what == PARA_WHAT_ALL || what == PARA_WHAT_PARAMS; }
bool WithSignals(int what) { return what == PARA_WHAT_ALL || what == PARA_WHAT_SIGNALS; }

// An empty path or "-" gives the dialog no initial name; otherwise only the file name is kept, so
// the dialog is not steered into the folder of the last file.
std::string NamePart(const std::string& path) {
    if (path.empty() || path == "-") return "";
    return std::filesystem::path(path).filename().string();
}

// The extension keeps its dot and is upper-cased, so "x.pxg" and "x.PXG" both give ".PXG".
std::string UpperExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

// The path is kept in the settings even when they cannot be saved to disk; that failure is only
// logged, and the chosen path is logged either way.
void RememberFile(const std::string& path, const char* where) {
    Setting().LastConfigFileNew = path;
    if (!Setting().Save()) Log(std::string(where) + ": the file name cannot be saved to " + Setting().IniPath());
    Log(std::string(where) + ": filename: " + path);
}

// Individual voltage ranges in a parameter record of 5100 bytes.
bool IndividualRanges(Tproto_dsp& dsp, const std::vector<uint8_t>& image) {
    // The file's image is copied over the start of a scratch parameter object, so the voltage
    // check reads the file's words and not the unit's para.
    Tpara_plus probe{dsp};
    std::copy(image.begin(), image.end(), probe.Blocks.begin());
    return probe.IndividualVoltageRanges();
}

// The unit's table is the container's table byte for byte and every used
// sequence holds exactly the container's samples: writing would change nothing.
bool UnitHoldsSignals(Tseq& seq, Tpara_set& set) {
    // Any failure to read either table counts as "not held", so the caller then writes the
    // signals.
    std::vector<uint8_t> table;
    if (!set.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, table) || !seq.ReadTable()) return false;
    for (size_t i = 0; i < seq.table.size(); ++i)
        if (!std::equal(seq.table[i].begin(), seq.table[i].end(), table.begin() + static_cast<long>(i * DESC2_SIZE)))
            return false;
    // Only used entries (type not 0) add to the total, which sizes the progress bar over all
    // sequences read below.
    uint64_t total = 0;
    for (const Tdesc2& d : seq.table)
        if (const Tdesc2_fields f = DecodeDesc2(d); f.type != 0) total += f.samples;
    Tseq_total_progress progress(tr("lese Samples..."), total);
    for (const Tdesc2& d : seq.table) {
        const Tdesc2_fields f = DecodeDesc2(d);
        if (f.type == 0) continue;
        std::vector<int16_t> mine, theirs;
        // The capacity test comes first so nothing is read for an impossible count; a missing
        // record, a wrong length, a read that does not end as done, or any differing sample means
        // the signals must be written.
        if (f.samples > SIGNAL_CAPACITY || !set.ReadSamples(f.id, mine) || mine.size() != f.samples ||
            seq.ReadBlocks(f.id, f.samples, PARA_SET_SAMPLE_BLOCK, theirs, progress) != Tseq_transfer::done ||
            theirs != mine)
            return false;
    }
    return true;
}

}  // namespace

// The file is loaded into a local set and moved into loaded only when every check passes, so
// loaded is untouched on failure and error holds the reason.
bool CheckParameterSetFile(const std::string& path, int what, Tpara_set& loaded, std::string& error) {
    if (!WithParams(what) && !WithSignals(what)) {
        // An invalid what is reported as its raw number, untranslated.
        error = "what " + std::to_string(what);
        return false;
    }
    Tpara_set incoming;
    std::vector<uint8_t> record;
    if (!incoming.LoadFromFile(path, &error)) return false;
    if (WithParams(what) && !incoming.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, record)) {
        error = tr("Die Datei enthält keine Parameter!");
        return false;
    }
    if (WithSignals(what) && !incoming.ReadRecord(PARA_REC_SEQ_TABLE, 0, PARA_SEQ_TABLE_BYTES, record)) {
        error = tr("Die Datei enthält keine Sequenzen!");
        return false;
    }
    if (WithSignals(what)) {
        if (const std::string fault = ParaSetSignalFault(incoming); !fault.empty()) {
            error = tr("Der Signalteil der Datei ist beschädigt!") + " (" + fault + ")";
            return false;
        }
    }
    loaded = std::move(incoming);
    return true;
}

bool Tpx710_plus::SaveParameterSet(int what, bool offline) {
    TfileDialog d;
    d.filter = tr("PX710P-Dateien|*.px710p");
    d.defaultExt = "px710p";
    d.initialName = NamePart(Setting().LastConfigFileNew);
    std::string path;
    if (!Dialog().SaveFile(d, path) || path.empty()) return false;
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as absent and is
    // not asked about.
    if (std::filesystem::exists(path, ec) &&
        ShowMessageBox(tr("Datei existiert! Soll sie überschrieben werden?"), tr("Frage"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    // The path is remembered before the save, so even a failed save offers it as the next initial
    // name.
    RememberFile(path, "Tmain_form.read_config");
    return SaveParameterSetTo(path, what, offline);
}

bool Tpx710_plus::SaveParameterSetTo(const std::string& path, int what, bool offline) {
    // An invalid what is refused silently, with no message box.
    if (!WithParams(what) && !WithSignals(what)) return false;
    // The background job stays paused for the whole scope, so no other traffic interleaves with
    // the reads below.
    TjobPause pause(job);
    // The container is emptied first, so the file holds only the parts gathered now.
    container.Clear();
    bool failed = false;
    if (WithParams(what)) {
        // Offline the image in para is used as it stands; online it is first read from the unit,
        // and the voltage check then tests what the unit holds.
        if (!offline) failed = !ReadParameters();
        if (!failed && !Access().VoltageEditing && para.IndividualVoltageRanges()) {
            ErrorBox(tr("individuelle Spannungseinstellungen können in diesem Modus nicht abgespeichert werden!"));
            failed = true;
        }
        if (!failed) {
            para.SetStandardLengths();
            failed = !container.BeginRecord(PARA_REC_BLOCKS, 0) || !container.WriteData(para.Blocks);
        }
    }
    // Signals are gathered only if the parameter part succeeded: offline from the audio slots,
    // online from DSP 1.
    if (!failed && WithSignals(what)) failed = offline ? !CollectSignalsOffline() : !ReadSignalsFromDevice();
    if (failed) {
        ErrorBox(tr("Fehler beim Speichern des Parametersatzes !"));
        return false;
    }
    // The bytes are built with the same voltage-editing flag that SaveToFile gets, so the
    // comparison sees exactly what would be written.
    const std::vector<uint8_t> bytes = container.ToBytes(Access().VoltageEditing);
    std::string error;
    // A set saved again unchanged leaves its file alone.
    if (!FileHolds(path, std::string(bytes.begin(), bytes.end())) && !container.SaveToFile(path, Access().VoltageEditing, &error)) {
        Log("Tpx710_plus.SaveParameterSet: " + path + " not saved: " + error);
        ErrorBox(tr("Fehler beim Speichern des Parametersatzes !") + "\n" + error);
        return false;
    }
    InfoBox(tr("Parametersatz wurde erfolgreich gespeichert"));
    return true;
}

bool Tpx710_plus::LoadParameterSet(int what, bool offline) {
    TfileDialog d;
    d.filter = tr("PX710P-Dateien|*.px710p|PXG-Dateien|*.pxg");
    d.defaultExt = "px710p";
    d.initialName = NamePart(Setting().LastConfigFileNew);
    std::string path;
    if (!Dialog().OpenFile(d, path) || path.empty()) return false;
    return LoadParameterSetFrom(path, what, offline);
}

bool Tpx710_plus::LoadParameterSetFrom(const std::string& chosen, int what, bool offline) {
    if (!WithParams(what) && !WithSignals(what)) return false;
    std::string path = chosen;
    // A PXG file is first converted into a temporary set path; without a converter it is refused.
    if (UpperExtension(chosen) == ".PXG") {
        if (!convertPxg) {
            ErrorBox(tr("PXG-Dateien können von dieser Version noch nicht geladen werden!"));
            return false;
        }
        path = TempSetPath();
        if (!convertPxg(chosen, path)) {
            ErrorBox(tr("Fehler beim Konvertieren ins neue Format"));
            return false;
        }
    }
    std::error_code ec;
    // A path that does not exist, or cannot be examined, ends the load without a message.
    if (!std::filesystem::exists(path, ec)) return false;
    // The file is read and checked before anything is asked or changed.
    Tpara_set incoming;
    std::string error;
    std::vector<uint8_t> image;
    if (!CheckParameterSetFile(path, what, incoming, error)) {
        Log("Tpx710_plus.LoadParameterSet: " + chosen + " refused: " + error);
        ErrorBox(tr("Die Datei ist kein gültiger Parametersatz:") + "\n" + chosen + "\n" + error);
        return false;
    }
    // This read cannot miss: CheckParameterSetFile already required this record for a parameter
    // load.
    if (WithParams(what)) incoming.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image);
    // A login without voltage editing may not bring in what only such a login may save.
    if (WithParams(what) && !Access().VoltageEditing && incoming.Trailer().extended == 0 &&
        IndividualRanges(dsp1, image)) {
        ErrorBox(tr("individuelle Spannungseinstellungen können in diesem Modus nicht geladen werden!"));
        return false;
    }
    // The array is indexed by what itself, so its entries follow the numeric values of
    // PARA_WHAT_ALL, PARA_WHAT_PARAMS and PARA_WHAT_SIGNALS in that order.
    static const char* const questions[] = {
        N_("Es werden alle bestehende Sequenzen und alle Parameter gelöscht! Fortsetzen?"),
        N_("Bestehende Parameter werden überschrieben! Fortsetzen?"),
        N_("Bestehende Sequenzen werden gelöscht! Fortsetzen?"),
    };
    if (!Ask(tr(questions[what]))) return false;
    // The file is remembered once the user agrees, even if a firmware check then stops the load.
    RememberFile(chosen, "Tmain_form.WriteConfig");
    const Tpara_trailer& trailer = incoming.Trailer();
    if (WithParams(what)) {
        // Returning here leaves the container as it was; it is replaced only after every question
        // is passed.
        if (CheckFirmwareConflict(trailer)) return false;
        if (trailer.valid && trailer.minor == 99 &&
            !Ask(tr("Achtung! Die Parameter wurden mit einer Betaversion des ptConsoles erstellt und dürfen nur zu "
                    "Testzwecken verwendet werden! Fortsetzen?")))
            return false;
    }
    // From here on the previous container content is gone, even if the transfer fails.
    container = std::move(incoming);
    TjobPause pause(job);
    bool failed = false;
    // A failed lock marks the load failed but still reaches the release below.
    if (!offline && !dsp1.seq.SetOutputLock(true)) {
        Log("Tpx710_plus.LoadParameterSet: the outputs could not be locked");
        failed = true;
    }
    // Knowing what the unit holds lets a set it holds already leave its blocks
    // alone; a failed read only means that every block is written.
    if (!failed && WithParams(what) && !offline && !para.UnitKnown() && !para.ReadBlocks())
        Log("Tpx710_plus.LoadParameterSet: the unit's blocks could not be read first; all are written");
    if (!failed && WithParams(what) && ApplyParameterRecord() && !offline) {
        // Firmware older than 3.9 takes no individual voltage ranges; the test runs on para after
        // the set's record was applied, before anything is written.
        if (!dsp1.IsVersionAtLeast(3, 9) && para.IndividualVoltageRanges()) {
            ErrorBox(tr("individuelle Spannungseinstellungen werden in dieser Firmware nicht unterstützt!"));
            failed = true;
        } else {
            failed = !WriteParameters();
        }
    }
    if (!failed && WithSignals(what)) {
        if (offline) {
            // Offline, the set's table replaces the local table and the audio slots; nothing goes
            // to a unit.
            ApplySignalRecords();
        } else if (UnitHoldsSignals(dsp1.seq, container)) {
            Log("Tpx710_plus.LoadParameterSet: the unit holds these signals already; none written");
        } else {
            failed = !WriteSignalsToDevice();
        }
    }
    // A unit left locked stays silent at the crossing: that is no success.
    if (!offline && !dsp1.seq.SetOutputLock(false)) {
        Log("Tpx710_plus.LoadParameterSet: the output lock could not be released");
        failed = true;
    }
    // The user sees one box for the whole transfer; the log lines above tell which step failed.
    if (failed)
        ErrorBox(tr("Fehler beim Transfer des Parametersatzes !"));
    else
        InfoBox(tr("Parametersatz wurde erfolgreich transferiert"));
    return !failed;
}

/*
 * Builds the rows of the parameter list from the display pages and answers the window's questions
 * about each row. Rebuild sets each display entry's visible flag from its rule and the online
 * mode, then emits a title row for each titled page with a visible entry, followed by one row per
 * visible entry whose group and item the catalogue holds; groups below 100 are looked up in the
 * DSP catalogue, the others in the controller's. Cell texts, styles and the edit gate look the
 * item up again on every call, so they follow the catalogues, while the rows change only through
 * Rebuild. Apply and the file entries go through the Tpx710 object and rebuild afterwards where
 * catalogues were replaced.
 */
#include "params/u_para_list.h"

#include <filesystem>
#include <system_error>

#include "link/u_job.h"
#include "params/u_display.h"
#include "params/u_para_codec.h"
#include "params/u_px710.h"
#include "params/u_rights.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

// Groups from 100 on belong to the controller.
constexpr int FIRST_LIC_GROUP = 100;

void Notice(const std::string& text) { ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }

// A remembered name of "-" means no file, so the dialog opens with an empty name.
TfileDialog ParaFileDialog() {
    TfileDialog d;
    d.filter = tr("PX710-Parameter|*.px");
    d.defaultExt = "px";
    d.initialName = Setting().LastParameterFile == "-" ? std::string() : Setting().LastParameterFile;
    return d;
}

// Called right after the dialog, before saving or loading, so the name is kept even when that step
// fails.
void RememberFile(const std::string& name) {
    Setting().LastParameterFile = name;
    Setting().Save();
}

}  // namespace

void Tpara_list::SetMode(bool online_, int level_) {
    online = online_;
    Rebuild(level_);
}

bool Tpara_list::ColumnShown(int level, int column) {
    switch (column) {
    case COL_CLERK: return level >= 3;
    case COL_INSTALLER: return level >= 2;
    default: return true;
    }
}

// Offline only rule 0 hides an entry. Online rule 2 needs the DSP board connected, rule 3 needs it
// absent, and any rule other than 0 to 3 keeps the entry's previous flag.
bool Tpara_list::EntryVisible(int rule, bool was) const {
    if (!online) return rule != 0;
    switch (rule) {
    case 0: return false;
    case 1: return true;
    case 2: return px.dsp.connected;
    case 3: return !px.dsp.connected;
    default: return was;
    }
}

void Tpara_list::Rebuild(int level_) {
    level = level_;
    rows.clear();
    for (int p = 1; p <= DISPLAY_MAX_PAGES; ++p) {
        Tdisplay_page* page = display.Page(p);
        // any_visible is set by any visible entry, even one the catalogue lacks, so a title row
        // can stand without item rows under it.
        page->any_visible = 0;
        for (Tdisplay_entry& e : page->entries) {
            e.visible = EntryVisible(e.rule, e.visible != 0) ? 1 : 0;
            if (e.visible) page->any_visible = 1;
        }
        if (page->title.empty() || !page->any_visible) continue;
        rows.push_back(TparaRow{true, p, page->title, false, 0, 0});
        for (const Tdisplay_entry& e : page->entries) {
            if (!e.visible) continue;
            const bool is_dsp = e.group < FIRST_LIC_GROUP;
            const Tpara& para = is_dsp ? px.dsp.para : px.lic.para;
            // A slot of 0 (group not in this catalogue) or a missing item drops the entry from the
            // rows.
            const int slot = para.FindGroup(e.group);
            const Tpara_item* it = para.Item(slot, e.item);
            if (slot == 0 || !it) continue;
            rows.push_back(TparaRow{false, p, it->name, is_dsp, slot, e.item});
        }
    }
}

// Title rows have no item; every cell query starts from this lookup and treats nullptr as an empty
// cell.
const Tpara_item* Tpara_list::Item(const TparaRow& r) const {
    if (r.page) return nullptr;
    return (r.is_dsp ? px.dsp.para : px.lic.para).Item(r.slot, r.item);
}

std::string Tpara_list::CellText(const TparaRow& r, int column) const {
    if (r.page) return column == COL_NAME ? r.name : std::string();
    const Tpara_item* it = Item(r);
    if (!it) return std::string();
    switch (column) {
    case COL_NAME: return r.name;
    case COL_VALUE:
        // Online the value shows only for a valid item the user's level may at least read,
        // otherwise "-".
        if (!online) return ValueText(r.is_dsp, *it);
        return it->valid && px.AccessRight(level, r.is_dsp, r.item, r.slot) != RIGHT_NONE ? ValueText(r.is_dsp, *it)
                                                                                             : "-";
    // The rights columns show the fixed levels 2 and 1, whatever the user's own level is.
    case COL_CLERK: return RightText(px.AccessRight(2, r.is_dsp, r.item, r.slot));
    case COL_INSTALLER: return RightText(px.AccessRight(1, r.is_dsp, r.item, r.slot));
    default: return std::string();
    }
}

TparaCellStyle Tpara_list::CellStyle(const TparaRow& r, int column) const {
    if (r.page) return {TparaColour::Blue, true};
    const Tpara_item* it = Item(r);
    if (!it) return {};
    switch (column) {
    // Online, an item the unit did not deliver is greyed; offline every name is green.
    case COL_NAME: return {!online || it->valid ? TparaColour::Green : TparaColour::Grey, true};
    case COL_VALUE:
        return {px.AccessRight(level, r.is_dsp, r.item, r.slot) == RIGHT_READ ? TparaColour::Red : TparaColour::Black,
                false};
    case COL_CLERK:
    case COL_INSTALLER: {
        const int code = px.AccessRight(column == COL_CLERK ? 2 : 1, r.is_dsp, r.item, r.slot);
        const TparaColour c = code == RIGHT_READ ? TparaColour::Red
                              : code == RIGHT_FULL ? TparaColour::Green
                                                   : TparaColour::Black;
        return {c, true};
    }
    default: return {};
    }
}

// Example: a read-only item opens read-only at level 2 but not at all at level 1; undefined items
// and, online, invalid ones never open.
TeditGate Tpara_list::Gate(const TparaRow& r) const {
    const Tpara_item* it = Item(r);
    if (!it || !it->defined || (online && !it->valid)) return TeditGate::None;
    const int right = px.AccessRight(level, r.is_dsp, r.item, r.slot);
    if (right == RIGHT_NONE || (level == 1 && right == RIGHT_READ)) return TeditGate::None;
    return right == RIGHT_READ ? TeditGate::ReadOnly : TeditGate::Edit;
}

bool Tpara_list::Apply(const TparaRow& r, const Tvalue& value, uint8_t rights) {
    const Tpara_item* it = Item(r);
    if (!it) return false;
    // Unchanged value and rights cost no traffic and count as success.
    if (it->value == value && it->rights == rights) return true;
    if (online && !r.is_dsp && px.lic.connected) {
        // The controller takes a write only under an announced access level.
        TjobPause pause(px.job);
        px.lic.TransmitAccessLevel();
    }
    // A failed write returns before the catalogue is touched; offline the value is stored
    // directly.
    if (online && !px.TransmitParameter(r.is_dsp, r.slot, value, rights, r.item)) return false;
    px.InsertItem(r.is_dsp, r.slot, value, rights, r.item);
    return true;
}

bool Tpara_list::SaveToFile() {
    std::string name;
    if (!Dialog().SaveFile(ParaFileDialog(), name) || name.empty()) return false;
    std::error_code ec;
    // With the error_code overload a failed check counts as no file, so no question is asked; the
    // default button is No.
    if (std::filesystem::exists(name, ec) &&
        ShowMessageBox(tr("Datei existiert! Überschreiben?"), tr("Frage"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
            IDYES)
        return false;
    RememberFile(name);
    if (!px.ParaSaveToFile(name)) {
        Notice(tr("Datei konnte nicht gespeichert werden!"));
        return false;
    }
    Notice(tr("Datei wurde gespeichert!"));
    return true;
}

bool Tpara_list::LoadFromFile() {
    std::string name;
    if (!Dialog().OpenFile(ParaFileDialog(), name) || name.empty()) return false;
    RememberFile(name);
    // Online the catalogues hold what the unit holds: the file's items that
    // differ from it are the ones to write. The firmware that wrote a ".px"
    // is unknown, so defaults fill only what the file lacks.
    const TparaLoad r = online ? px.LoadOverUnitValues(name, "-1") : px.LoadParameterFile(name, "-1");
    if (r != TparaLoad::Ok) {
        Notice(r == TparaLoad::NoParameters ? tr("Die Datei enthält keine Parameter!")
                                            : tr("Die Datei kann nicht gelesen werden:") + "\r" + name);
        return false;
    }
    bool ok = true;
    if (online) {
        // Only the changed items are written, and LastSelected gives how many were chosen.
        ok = px.TransmitParameters(false);
        if (ok) Notice(std::to_string(px.LastSelected) + " " + tr("Parameter wurden übertragen."));
    }
    // Rebuilt even after a failed write, because the catalogues already hold the file's values.
    Rebuild(level);
    return ok;
}

bool Tpara_list::ReadFromUnit() {
    // A failed read keeps the rows as they were.
    if (!px.ReadParameters()) return false;
    Rebuild(level);
    return true;
}

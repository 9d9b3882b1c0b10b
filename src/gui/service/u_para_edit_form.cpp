/*
 * A modal dialog for editing one parameter item of a Tpx710, from either its DSP list or its other
 * parameter list, together with the item's access rights for the clerk and installer roles. Edit
 * looks up the item, fills labels, rights combos and every editor panel, shows only the panel that
 * PanelForType picks for the item type, and runs exec. accept checks the rights with CheckRights
 * and encodes the fields with EncodeFields, closing only when both succeed. Edit then hands back
 * the new value, rights and display text. A key filter installed on every line edit limits typing
 * to characters that FilterNumberKey or FilterCodeKey let through.
 */
#include "u_para_edit_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "params/u_display.h"
#include "params/u_px710.h"
#include "params/u_rights.h"
#include "qt_text.h"
#include "shell/u_dialog.h"

namespace {
// The order matches TeditFields::time: start hour, start minute, stop hour, stop minute.
const char* const TIME_FIELDS[] = {"start_h_edit", "start_min_edit", "stop_h_edit", "stop_min_edit"};
// The order matches TeditFields::dateTime: day, month, year, hour, minute, second.
const char* const DATE_FIELDS[] = {"tag_edit", "mon_edit", "jahr_edit", "h_edit", "min_edit", "sec_edit"};
}  // namespace

Tpara_edit_form::Tpara_edit_form(QWidget* parent) : QDialog(parent) {
    setObjectName("para_edit_form");
    auto* layout = new QVBoxLayout(this);
    group_label = new QLabel(this);
    group_label->setObjectName("group_label");
    para_label = new QLabel(this);
    para_label->setObjectName("para_label");
    min_label = new QLabel(this);
    min_label->setObjectName("min_label");
    max_label = new QLabel(this);
    max_label->setObjectName("max_label");
    for (QLabel* l : {group_label, para_label, min_label, max_label}) layout->addWidget(l);

    rights_box = new QGroupBox(this);
    rights_box->setObjectName("access_panel");
    auto* rl = new QGridLayout(rights_box);
    sb_label = new QLabel(T("Sachbearbeiter"), rights_box);
    mont_label = new QLabel(T("Monteur"), rights_box);
    sb_cb = new QComboBox(rights_box);
    sb_cb->setObjectName("sb_cb");
    mont_cb = new QComboBox(rights_box);
    mont_cb->setObjectName("mont_cb");
    // Both combos get one entry per code from RIGHT_NONE to RIGHT_FULL. Edit and accept use the
    // combo index directly as the right code, so this order must match the codes.
    for (int code = RIGHT_NONE; code <= RIGHT_FULL; ++code)
        for (QComboBox* c : {sb_cb, mont_cb}) c->addItem(Q(RightComboText(code)));
    rl->addWidget(sb_label, 0, 0);
    rl->addWidget(sb_cb, 0, 1);
    rl->addWidget(mont_label, 1, 0);
    rl->addWidget(mont_cb, 1, 1);
    layout->addWidget(rights_box);

    editor_box = new QGroupBox(this);
    editor_box->setObjectName("editor_box");
    auto* el = new QVBoxLayout(editor_box);
    panel_normal = new QWidget(editor_box);
    panel_normal->setObjectName("panel_normal");
    auto* nl = new QHBoxLayout(panel_normal);
    // "-128" and "65535" are the longest numbers of the types.
    para_edit = AddEdit(panel_normal, "para_edit", 6);
    nl->addWidget(para_edit);

    panel_zeit = new QWidget(editor_box);
    panel_zeit->setObjectName("panel_zeit");
    auto* zl = new QHBoxLayout(panel_zeit);
    zl->addWidget(new QLabel(T("Zeitbereich"), panel_zeit));
    for (int i = 0; i < 4; ++i) {
        // A dash is placed between the start pair and the stop pair.
        if (i == 2) zl->addWidget(new QLabel("-", panel_zeit));
        zl->addWidget(AddEdit(panel_zeit, TIME_FIELDS[i], 2));
    }

    panel_datetime = new QWidget(editor_box);
    panel_datetime->setObjectName("panel_datetime");
    auto* dl = new QHBoxLayout(panel_datetime);
    dl->addWidget(new QLabel(T("Datum/Zeit"), panel_datetime));
    for (const char* f : DATE_FIELDS) dl->addWidget(AddEdit(panel_datetime, f, 2));

    panel_code = new QWidget(editor_box);
    panel_code->setObjectName("panel_code");
    auto* cl = new QHBoxLayout(panel_code);
    cl->addWidget(new QLabel(T("Code"), panel_code));
    cl->addWidget(AddEdit(panel_code, "code_edit", 10));

    panel_enum = new QWidget(editor_box);
    panel_enum->setObjectName("panel_enum");
    auto* ul = new QHBoxLayout(panel_enum);
    combo = new QComboBox(panel_enum);
    combo->setObjectName("combo");
    ul->addWidget(combo);
    for (QWidget* p : {panel_normal, panel_zeit, panel_datetime, panel_code, panel_enum}) el->addWidget(p);
    layout->addWidget(editor_box);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(T("Abbrechen"), this);
    cancel->setObjectName("cancel_button");
    auto* ok = new QPushButton(T("OK"), this);
    ok->setObjectName("ok_button");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &Tpara_edit_form::accept);
}

// The filter is installed on the dialog itself, so every key press in these fields passes through
// eventFilter first; maxLength caps how many characters fit.
QLineEdit* Tpara_edit_form::AddEdit(QWidget* parent, const char* name, int length) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(length);
    e->installEventFilter(this);
    return e;
}

// The time, date and code fields are not kept in members and are looked up by object name. An
// unknown name gives nullptr.
QLineEdit* Tpara_edit_form::Field(const char* name) const { return findChild<QLineEdit*>(name); }
QComboBox* Tpara_edit_form::Combo(const char* name) const { return findChild<QComboBox*>(name); }

// Keys: digits (and a minus for a signed number) in the number and time
// fields, hexadecimal digits in the code; editing keys pass.
bool Tpara_edit_form::eventFilter(QObject* o, QEvent* e) {
    // Only key presses are filtered; every other event goes to the base class.
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const QString text = k->text();
    // Keys without a single printable character pass unfiltered.
    if (text.size() != 1 || !text[0].isPrint()) return false;  // Enter, backspace, arrows
    const char c = text[0].toLatin1();
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (!edit) return false;
    // The filters return 0 to reject a key, the same character to accept it, or another character
    // to type instead. item.type == 1 is the flag passed to the number filter, so the item must be
    // set (by Edit) before any typing.
    const char passed = edit->objectName() == "code_edit" ? FilterCodeKey(c) : FilterNumberKey(c, item.type == 1);
    if (!passed) return true;
    if (passed != c) {
        // Inserts the substitute and swallows the original key, so only the substitute appears.
        edit->insert(QString(QChar(passed)));
        return true;
    }
    return false;
}

// Exactly one panel is visible at a time; the others keep their filled text but are hidden.
void Tpara_edit_form::ShowPanel(TeditPanel p) {
    panel_normal->setVisible(p == TeditPanel::Normal);
    panel_zeit->setVisible(p == TeditPanel::Time);
    panel_datetime->setVisible(p == TeditPanel::DateTime);
    panel_code->setVisible(p == TeditPanel::Code);
    panel_enum->setVisible(p == TeditPanel::Enum);
}

bool Tpara_edit_form::Edit(const Tpx710& px, int lvl, bool is_dsp, int itemNo, int slot, std::string& valueText,
                           Tvalue& value, uint8_t& rights) {
    // Returns false without showing the dialog when the slot/item pair has no entry in the chosen
    // list.
    const Tpara_item* it = (is_dsp ? px.dsp.para : px.lic.para).Item(slot, itemNo);
    if (!it) return false;
    // item, isDsp and level are kept for the key filter and for accept, which run during exec.
    item = *it;
    isDsp = is_dsp;
    level = lvl;
    setWindowTitle(is_dsp ? T("Dynamik-Modul") : T("PX710-Modul  "));
    group_label->setText(Q(Display().GetTitle(item.display_no)));
    para_label->setText(Q(item.name));
    min_label->setText(T("Min :") + " " + QString::number(item.min));
    max_label->setText(T("Max :") + " " + QString::number(item.max));

    const TrightsLayout layout = RightsLayout(level);
    rights_box->setTitle(layout.Caption() ? T("Zugriffs-Rechte") : QString());
    sb_cb->setVisible(layout.clerk);
    sb_label->setVisible(layout.clerk);
    mont_cb->setVisible(layout.installer);
    mont_label->setVisible(layout.installer);
    // Role 2 is shown in the clerk combo and role 1 in the installer combo. The shown values are
    // kept so EditedRights can later tell what the user changed.
    shownClerk = px.AccessRight(2, is_dsp, itemNo, slot);
    shownInstaller = px.AccessRight(1, is_dsp, itemNo, slot);
    sb_cb->setCurrentIndex(shownClerk);
    mont_cb->setCurrentIndex(shownInstaller);

    const TeditPanel panel = PanelForType(item.type);
    ShowPanel(panel);
    // The editor turns read-only when the editing level's own right for this item is RIGHT_READ.
    // The rights combos outside editor_box stay usable then.
    const bool readOnly = px.AccessRight(level, is_dsp, itemNo, slot) == RIGHT_READ;
    editor_box->setTitle(readOnly ? T("Editor (read only)") : T("Editor"));
    editor_box->setStyleSheet(readOnly ? "QGroupBox { color: red; }" : "QGroupBox { color: black; }");
    editor_box->setEnabled(!readOnly);

    // All panels are filled, not only the visible one, so ReadFields can always read every field.
    const TeditFields f = FillFields(item, valueText);
    para_edit->setText(Q(f.number));
    for (int i = 0; i < 4; ++i) Field(TIME_FIELDS[i])->setText(Q(f.time[static_cast<size_t>(i)]));
    for (int i = 0; i < 6; ++i) Field(DATE_FIELDS[i])->setText(Q(f.dateTime[static_cast<size_t>(i)]));
    Field("code_edit")->setText(Q(f.code));
    combo->clear();
    for (const std::string& t : f.enumTexts) combo->addItem(Q(t));
    combo->setCurrentIndex(f.enumIndex);

    // Cleared before exec so a cancelled dialog leaves no result from an earlier edit.
    result = TeditResult{};
    if (exec() != QDialog::Accepted) return false;
    value = result.value;
    // newRights is set only in accept, which is the only path to an Accepted exec.
    rights = newRights;
    // The display text is rebuilt from a copy of the item carrying the new value; the stored item
    // keeps its old value.
    Tpara_item shown = item;
    shown.value = value;
    valueText = ValueText(is_dsp, shown);
    return true;
}

// Collects every panel's fields regardless of which is shown. EncodeFields picks the ones the item
// type needs.
TeditFields Tpara_edit_form::ReadFields() const {
    TeditFields f;
    f.number = para_edit->text().toStdString();
    for (size_t i = 0; i < 4; ++i) f.time[i] = Field(TIME_FIELDS[i])->text().toStdString();
    for (size_t i = 0; i < 6; ++i) f.dateTime[i] = Field(DATE_FIELDS[i])->text().toStdString();
    f.code = Field("code_edit")->text().toStdString();
    f.enumIndex = combo->currentIndex();
    return f;
}

void Tpara_edit_form::accept() {
    const int clerk = sb_cb->currentIndex(), installer = mont_cb->currentIndex();
    // Rights are checked before the value. On a rejected combination the dialog stays open with
    // focus on the installer combo, and the value is not encoded.
    if (const std::string why = CheckRights(level, clerk, installer); !why.empty()) {
        ShowMessageBox(why, ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
        mont_cb->setFocus();
        return;
    }
    // A read-only editor keeps the value as it is.
    result = editor_box->isEnabled() ? EncodeFields(isDsp, item, ReadFields(), item.value) : TeditResult{true, item.value, {}};
    // An encoding error keeps the dialog open with the message from EncodeFields, so the user can
    // correct the field.
    if (!result.ok) {
        ShowMessageBox(result.error, ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // EditedRights combines the item's stored rights with the before and after states of both
    // combos.
    newRights = EditedRights(item.rights, shownClerk, shownInstaller, clerk, installer);
    QDialog::accept();
}

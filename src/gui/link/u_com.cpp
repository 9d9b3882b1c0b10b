/*
 * Runs the port-choice dialog. The fixed controls are made once, while each SelectPort call builds
 * the radio buttons from BuildPortChoices, sizes the dialog to them, runs it modally and deletes
 * them again. OK takes the checked entry's port into selected. COM-Scan runs the search with the
 * dialog disabled, checks the stored port and then ends as cancelled. Scan and RadioPresent, when
 * set, replace the protocol search and the system's radio check.
 */
#include "u_com.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include "qt_text.h"
#include "link/u_com_logic.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "params/u_px710.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {

constexpr int kMargin = 8;
constexpr int kGroupWidth = 200;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kHintWidth = 440;

// Rows of 20 pixels plus 50 for the frame and title, so 3 entries give 110.
int GroupHeight(int count) { return 20 * count + 50; }
// The top of the k-th button: k = 1 gives 35 and k = 2 gives 55.
int RadioTop(int k) { return 20 * k + 15; }  // k counts from 1

}  // namespace

// Only the fixed controls are made here. OK is the default button, and the other two have
// autoDefault off so Enter does not reach them. Cancel and Ctrl+W both go through reject, so both
// are ignored during a scan.
Tcom_form::Tcom_form(QWidget* main, Tpx710& device) : QDialog(main), mainWindow(main), px(device) {
    setObjectName("com_form");
    setWindowTitle(T("Schnittstelle"));
    setModal(true);

    scroll = new QScrollArea(this);
    scroll->setObjectName("scrPorts");
    scroll->setFrameShape(QFrame::NoFrame);
    // The group keeps the fixed size that PlaceControls gives it, and the area scrolls it rather
    // than squeezing it.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grpPorts = new QGroupBox(T("Schnittstelle"));
    grpPorts->setObjectName("grpPorts");
    scroll->setWidget(grpPorts);

    lblHint = new QLabel(this);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    lblHint->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ok_button = new QPushButton(T("OK"), this);
    ok_button->setObjectName("ok_button");
    ok_button->setDefault(true);
    btnAuto = new QPushButton(T("COM-Scan"), this);
    btnAuto->setObjectName("btnAuto");
    btnAuto->setAutoDefault(false);
    cancel_button = new QPushButton(T("Cancel"), this);
    cancel_button->setObjectName("cancel_button");
    cancel_button->setAutoDefault(false);

    connect(ok_button, &QPushButton::clicked, this, [this] { ok_buttonClick(); });
    connect(btnAuto, &QPushButton::clicked, this, [this] { btnAutoClick(); });
    connect(cancel_button, &QPushButton::clicked, this, &Tcom_form::reject);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this, &Tcom_form::reject);
}

// selected starts at the current port, so an OK with nothing checked returns the port unchanged.
// The buttons are removed after exec however the dialog ends.
int Tcom_form::SelectPort(int& port) {
    selected = port;
    BuildChoices(port);
    const int result = exec();
    ClearChoices();
    if (result != QDialog::Accepted) return IDCANCEL;
    port = selected;
    return IDOK;
}

void Tcom_form::BuildChoices(int currentPort) {
    ClearChoices();
    const std::vector<TportChoice> choices =
        BuildPortChoices(currentPort, px.proto.Connected, RadioPresent ? RadioPresent() : BluetoothRadioPresent());
    QString hints;
    int k = 0;
    for (const TportChoice& c : choices) {
        auto* rb = new QRadioButton(Q(c.caption), grpPorts);
        // Port 0 is the Bluetooth entry. COM entries are named by number, such as rbCom3.
        rb->setObjectName(c.port == 0 ? QString("rbBluetooth") : "rbCom" + QString::number(c.port));
        // ++k places the first button at RadioTop(1) = 35.
        rb->setGeometry(25, RadioTop(++k), kGroupWidth - 35, 20);
        rb->setChecked(c.checked);
        rb->setEnabled(c.enabled);
        if (!c.hint.empty()) {
            rb->setToolTip(Q(c.hint));
            // Hints are also collected one per line as "caption: hint" for the label below the
            // buttons.
            hints += (hints.isEmpty() ? "" : "\n") + Q(c.caption) + ": " + Q(c.hint);
        }
        rb->show();
        entries.push_back({c.port, rb});
    }
    PlaceControls(static_cast<int>(entries.size()), hints);
}

// The group grows 20 pixels per entry; past a screen-friendly height it scrolls.
void Tcom_form::PlaceControls(int count, const QString& hints) {
    const int groupHeight = GroupHeight(count);
    grpPorts->setFixedSize(kGroupWidth, groupHeight);
    // For example, 30 entries give a 650-pixel group, which is over 600, so 600 pixels show and
    // the scroll bar's width is added.
    const bool scrolls = groupHeight > kMaxVisibleGroupHeight;
    const int visible = scrolls ? kMaxVisibleGroupHeight : groupHeight;
    const int scrollWidth = kGroupWidth + (scrolls ? scroll->verticalScrollBar()->sizeHint().width() : 0);
    scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll->setGeometry(kMargin, kMargin, scrollWidth, visible);

    // The buttons sit below the visible part: OK and COM-Scan side by side 20 pixels down, and
    // Cancel 30 pixels lower.
    const int buttonsTop = visible + 20;
    ok_button->setGeometry(kMargin + 8, buttonsTop, kButtonWidth, kButtonHeight);
    btnAuto->setGeometry(kMargin + 16 + kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    cancel_button->setGeometry(kMargin + 8, visible + 50, kButtonWidth, kButtonHeight);

    // The width is the larger of the scroll area and the two side-by-side buttons, plus margins.
    int width = 2 * kMargin + std::max(scrollWidth, 24 + 2 * kButtonWidth);
    int height = visible + 120;
    lblHint->setText(hints);
    lblHint->setVisible(!hints.isEmpty());
    if (!hints.isEmpty()) {
        width = std::max(width, kHintWidth);
        // With hints, the dialog widens to at least 440, and the label's height for that width is
        // added.
        const int hintHeight = lblHint->heightForWidth(width - 2 * kMargin);
        lblHint->setGeometry(kMargin, visible + 85, width - 2 * kMargin, hintHeight);
        height += hintHeight;
    }
    setFixedSize(width, height);
}

// Each deleted button leaves grpPorts, so after a rebuild the group holds only the new set.
void Tcom_form::ClearChoices() {
    for (const Tentry& e : entries) delete e.radio;
    entries.clear();
}

void Tcom_form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the dialog on the main window's frame each time it is shown.
    if (mainWindow) move(mainWindow->frameGeometry().center() - rect().center());
}

void Tcom_form::reject() {
    if (!scanning) QDialog::reject();
}

// The group and all three buttons are disabled together while scanning, so no second action can
// start.
void Tcom_form::SetBusy(bool busy) {
    scanning = busy;
    for (QWidget* w : {static_cast<QWidget*>(grpPorts), static_cast<QWidget*>(ok_button),
                       static_cast<QWidget*>(btnAuto), static_cast<QWidget*>(cancel_button)})
        w->setEnabled(!busy);
}

// A port that is not in the list leaves the check where it was.
void Tcom_form::CheckPort(int port) {
    for (const Tentry& e : entries)
        if (e.port == port) e.radio->setChecked(true);
}

// If several were checked the last would win, but sibling radio buttons allow only one.
void Tcom_form::ok_buttonClick() {
    for (const Tentry& e : entries)
        if (e.radio->isChecked()) selected = e.port;
    Log("Tcom_form.ok_buttonClick: akt_com_no: " + std::to_string(selected));
    accept();
}

// The search stores the port where a unit answered in the settings; the
// dialog then ends as cancelled, so the caller changes nothing further.
void Tcom_form::btnAutoClick() {
    SetBusy(true);
    // Without Scan, the protocol object's Init runs with the stored port and 38400 baud.
    const bool found = Scan ? Scan() : px.proto.Init(Setting().ComPort, 38400, 0, true);
    // The stored port is read again after the search and checked in the list.
    CheckPort(Setting().ComPort);
    // The notice shows only when nothing answered and the stored port is not Bluetooth (0).
    if (!found && Setting().ComPort != 0)
        ShowMessageBox(::tr("walkbeacon antwortet nicht."), ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION);
    // Busy must be cleared first, or reject would ignore the call.
    SetBusy(false);
    reject();
}

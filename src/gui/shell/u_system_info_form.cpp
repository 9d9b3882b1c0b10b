/*
 * Builds the System-Info windows on top of a shared read-only two-column grid whose size follows
 * its rows. One window serves a PX710 with clock setting and a summer-time switch; the other
 * serves a PX710-PLUS, showing the polling job's last snapshot and opening the clock window. The
 * PX710 window refills its rows and enabling on every show, then reads the summer-time flag from
 * the unit inside a session flow. Ticking the box writes the flag into the local parameter item
 * and sends only that item when connected. Setting the clock goes through the SetClock callback,
 * followed by a refresh.
 */
#include "u_system_info_form.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "params/u_para_addresses.h"
#include "params/u_px710.h"
#include "plus/u_px710_plus.h"
#include "qt_text.h"
#include "session/u_device_session.h"
#include "shell/u_clock.h"

namespace {
// The application clock's wall time as seconds since the epoch, used for the rows, for the date
// and time pickers and for the sync button.
std::time_t WallNow() { return std::chrono::system_clock::to_time_t(Clock().WallNow()); }
}  // namespace

Tinfo_grid_form::Tinfo_grid_form(QWidget* main, const char* name, int width, const char* caption)
    : QDialog(main, Qt::Tool | Qt::WindowStaysOnTopHint), valueWidth(width) {
    setObjectName(name);
    setWindowTitle(T(caption));
    grid = new QTableWidget(this);
    grid->setObjectName("grid");
    grid->setColumnCount(2);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setColumnWidth(1, valueWidth);
}

void Tinfo_grid_form::ShowRows(const std::vector<Tinfo_row>& rows) {
    // setRowCount drops rows beyond the new count, and existing items are reused below, so a
    // refresh with the same rows only changes texts.
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const Tinfo_row& r = rows[static_cast<size_t>(i)];
        for (int c = 0; c < 2; ++c) {
            // Labels go through translation; values are shown as they come.
            const QString text = c == 0 ? T(r.label.c_str()) : Q(r.value);
            if (QTableWidgetItem* it = grid->item(i, c)) it->setText(text);
            else grid->setItem(i, c, new QTableWidgetItem(text));
        }
    }
    grid->resizeColumnToContents(0);
    grid->setColumnWidth(1, valueWidth);
    // Just wide and high enough for the rows.
    grid->setFixedSize(grid->columnWidth(0) + valueWidth + 4, grid->verticalHeader()->length() + 4);
}

// ---------------------------------------------------------------- PX710

Tsystem_info_form::Tsystem_info_form(QWidget* main, Tdevice_session& s)
    : Tinfo_grid_form(main, "system_info_form", 110), session(s) {
    btnSynch = new QPushButton("^", this);
    btnSynch->setObjectName("btnSynch");
    btnRtcSetTime = new QPushButton(T("Setzen"), this);
    btnRtcSetTime->setObjectName("btnRtcSetTime");
    dtpRtcSetDate = new QDateEdit(this);
    dtpRtcSetDate->setObjectName("dtpRtcSetDate");
    dtpRtcSetDate->setDisplayFormat("dd.MM.yy");
    dtpRtcSetTime = new QTimeEdit(this);
    dtpRtcSetTime->setObjectName("dtpRtcSetTime");
    dtpRtcSetTime->setDisplayFormat("HH:mm");
    // The pickers start at the PC's local time when the window is built and are not moved on
    // later.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(WallNow());
    dtpRtcSetDate->setDate(now.date());
    dtpRtcSetTime->setTime(now.time());
    auto* summer = new QGroupBox(T("Sommer-/Winterzeit"), this);
    chkRTCsummertime = new QCheckBox(T("automatisch umstellen"), summer);
    chkRTCsummertime->setObjectName("chkRTCsummertime");
    (new QVBoxLayout(summer))->addWidget(chkRTCsummertime);
    // Single-shot timer: RefreshInfo keeps the summer-time box disabled while it is active.
    tmrEnableRTChkbox = new QTimer(this);
    tmrEnableRTChkbox->setObjectName("tmrEnableRTChkbox");
    tmrEnableRTChkbox->setSingleShot(true);

    auto* set = new QHBoxLayout;
    set->addWidget(btnSynch);
    set->addWidget(btnRtcSetTime);
    set->addWidget(dtpRtcSetDate);
    set->addWidget(dtpRtcSetTime);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(set);
    layout->addWidget(summer);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSynch, &QPushButton::clicked, this, [this] { SetClockTo(WallNow()); });
    connect(btnRtcSetTime, &QPushButton::clicked, this, [this] {
        // The picked date and time are taken as local time, then turned into seconds since the
        // epoch.
        SetClockTo(QDateTime(dtpRtcSetDate->date(), dtpRtcSetTime->time()).toSecsSinceEpoch());
    });
    // Only the user's click writes; filling the box does not.
    connect(chkRTCsummertime, &QCheckBox::clicked, this, &Tsystem_info_form::SummerTimeClicked);
    RefreshInfo();
}

void Tsystem_info_form::RefreshInfo() {
    // Without a ClockTexts callback, a default Tclock_texts is used, and the core decides the
    // enabling from it.
    const Tclock_texts clock = ClockTexts ? ClockTexts() : Tclock_texts{};
    ShowRows(info.Rows(session.Px(), clock, WallNow()));
    const bool enabled = Tsystem_info::ClockControlsEnabled(session.Px(), clock);
    for (QWidget* w : std::initializer_list<QWidget*>{btnSynch, btnRtcSetTime, dtpRtcSetDate, dtpRtcSetTime})
        w->setEnabled(enabled);
    // The summer-time box needs the clock controls and also waits for the click timer.
    chkRTCsummertime->setEnabled(enabled && !tmrEnableRTChkbox->isActive());
}

void Tsystem_info_form::showEvent(QShowEvent* e) {
    Tinfo_grid_form::showEvent(e);
    RefreshInfo();
    // Refresh first, then read; the read returns early while the clock controls are disabled, and
    // the box keeps its last state.
    ReadSummerTime();
}

void Tsystem_info_form::ReadSummerTime() {
    const Tclock_texts clock = ClockTexts ? ClockTexts() : Tclock_texts{};
    Tpx710& px = session.Px();
    if (!Tsystem_info::ClockControlsEnabled(px, clock)) return;
    {
        // The flow lives only in this block, so it ends before the box is updated from the
        // parameter item.
        const auto flow = session.Begin("Tsystem_info_form.ReadSummerTime");
        if (!flow || !px.lic.UpdateSummerTimeInfo()) return;
    }
    const Tpara_item* it = px.lic.para.Item(LIC_SUMMER_TIME.slot, LIC_SUMMER_TIME.item);
    // Only a value of exactly 1 ticks the box; a missing item clears it.
    chkRTCsummertime->setChecked(it && it->value[0] == 1);
}

void Tsystem_info_form::SummerTimeClicked(bool on) {
    // The box stays disabled until a RefreshInfo finds the timer no longer active.
    chkRTCsummertime->setEnabled(false);
    tmrEnableRTChkbox->start();
    Tpx710& px = session.Px();
    Tpara_item* it = px.lic.para.Item(LIC_SUMMER_TIME.slot, LIC_SUMMER_TIME.item);
    if (!it) return;
    it->value[0] = on ? 1 : 0;
    if (!px.IsConnected() || px.StayOffline) return;  // stays marked changed for the next transfer
    const auto flow = session.Begin("Tsystem_info_form.chkRTCsummertimeClick");
    // Without a flow the write is skipped, but the local item keeps the new value.
    if (!flow) return;
    // The item alone (changes pending elsewhere stay for their own transfer);
    // a failure is reported by the transfer.
    px.TransmitControllerStatusItem(LIC_SUMMER_TIME.slot, LIC_SUMMER_TIME.item);
}

void Tsystem_info_form::SetClockTo(std::time_t t) {
    // Without a SetClock callback nothing is set and the grid is not refreshed; SetClock's result
    // is not looked at.
    if (!SetClock) return;
    SetClock(t);
    RefreshInfo();
}

// ---------------------------------------------------------------- PX710-PLUS

Tsystem_plus_info_form::Tsystem_plus_info_form(QWidget* main, Tdevice_session& s)
    : Tinfo_grid_form(main, "system_plus_info_form", 130), session(s) {
    btnRtc = new QPushButton(T("RTC setzen"), this);
    btnRtc->setObjectName("btnRtc");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addWidget(btnRtc, 0, Qt::AlignLeft);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnRtc, &QPushButton::clicked, this, [this] {
        if (ShowClockWindow) ShowClockWindow();
    });
    RefreshPlusInfo();
}

void Tsystem_plus_info_form::RefreshPlusInfo() {
    // What the polling job last saw, as a copy.
    const TjobSnapshot snap = session.Snapshot();
    const Tpx710& px = session.Px();
    Tplus_info_input in;
    in.connected = snap.Connected();
    // The application counts as running only when both DSPs report running.
    in.appRunning = snap.dsp1Running && snap.dsp2Running;
    in.hwVersion = session.Plus().HwVersion;
    in.fwMajor = px.dsp.FwMajor;
    in.fwMinor = px.dsp.FwMinor;
    in.fwRevision = px.dsp.FwRevision;
    in.fwDate = px.dsp.FwDate;
    // The raw DSP2 status bytes are handed over with their length.
    TakeDsp2Status(in, snap.dsp2Status.data(), snap.dsp2Status.size());
    ShowRows(PlusInfoRows(in));
    // The button also needs a ShowClockWindow callback, since its click does nothing without one.
    btnRtc->setEnabled(PlusClockButtonEnabled(in) && ShowClockWindow != nullptr);
}

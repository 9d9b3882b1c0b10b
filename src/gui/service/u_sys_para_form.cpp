/*
 * Table dialog with SYS_PARA_COUNT rows, each holding number, translated name, value and an empty
 * unit column. ShowSystemParameters reads the values into read inside a session flow, fills the
 * value column and runs the dialog modally. accept parses every value cell and writes only when
 * the set differs from read. read is updated only after a successful write.
 */
#include "u_sys_para_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "qt_text.h"
#include "session/u_device_session.h"
#include "shell/u_dialog.h"

namespace {
// Column 0 holds the 1-based number and column 3 the unit, which stays empty.
constexpr int COL_NAME = 1, COL_VALUE = 2;

void Notice(const std::string& text) { ShowMessageBox(text, ::tr("Hinweis"), MB_OK | MB_ICONINFORMATION); }
}  // namespace

Tsys_para_form::Tsys_para_form(QWidget* parent, Tdevice_session& s) : QDialog(parent), session(s) {
    setObjectName("sys_para_form");
    setWindowTitle(T("System-Parameter"));
    auto* layout = new QVBoxLayout(this);
    para_grid = new QTableWidget(SYS_PARA_COUNT, 4, this);
    para_grid->setObjectName("para_grid");
    para_grid->setHorizontalHeaderLabels({T("Nr"), T("Parameter"), T("Wert"), T("Einheit")});
    para_grid->verticalHeader()->hide();
    for (int r = 0; r < SYS_PARA_COUNT; ++r) {
        // Row r shows number r+1, so row 0 reads "1".
        const QString cells[4] = {QString::number(r + 1), T(SysParaNames()[static_cast<size_t>(r)]), QString(), QString()};
        for (int c = 0; c < 4; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            // Only the value column can be selected and edited.
            if (c != COL_VALUE) it->setFlags(Qt::ItemIsEnabled);
            para_grid->setItem(r, c, it);
        }
    }
    para_grid->resizeColumnToContents(COL_NAME);
    layout->addWidget(para_grid);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(T("Abbrechen"), this);
    cancel->setObjectName("cancel_button");
    auto* ok = new QPushButton(T("OK"), this);
    ok->setObjectName("ok_button");
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &Tsys_para_form::accept);
    resize(420, 330);
}

bool Tsys_para_form::ShowSystemParameters() {
    bool ok = false;
    {
        auto flow = session.Begin("Tsys_para_form.Show");
        // A false flow skips the read; the flow ends with the scope, before any notice is shown.
        ok = flow && ReadSystemParameters(session.Px(), read);
    }
    if (!ok) {
        Notice(::tr("Parameter konnten nicht gelesen werden"));
        return false;
    }
    // Each value is shown as a decimal integer.
    for (int r = 0; r < SYS_PARA_COUNT; ++r) para_grid->item(r, COL_VALUE)->setText(QString::number(read[static_cast<size_t>(r)]));
    // True is returned whether the dialog ends with OK or with cancel.
    exec();
    return true;
}

void Tsys_para_form::accept() {
    std::vector<std::string> cells;
    for (int r = 0; r < SYS_PARA_COUNT; ++r) cells.push_back(para_grid->item(r, COL_VALUE)->text().toStdString());
    int bad = -1;
    // On failure bad holds the row index of the rejected cell and is shown 1-based, e.g. index 2
    // as "(3)". The dialog stays open with that cell selected.
    const auto values = ParseSystemParameterCells(cells, bad);
    if (!values) {
        Notice(::tr("Bitte eine ganze Zahl von -32768 bis 32767 eingeben!") + " (" + std::to_string(bad + 1) + ")");
        para_grid->setCurrentCell(bad, COL_VALUE);
        return;
    }
    // Values the unit already holds are not sent again.
    if (*values != read) {
        bool ok = false;
        {
            auto flow = session.Begin("Tsys_para_form.Write");
            ok = flow && WriteSystemParameters(session.Px(), *values);
        }
        if (!ok) {
            Notice(::tr("Parameter konnten nicht geschrieben werden!"));
            // A failed write still closes the dialog and leaves read unchanged.
            return QDialog::accept();
        }
        // read now holds what was written.
        read = *values;
    }
    QDialog::accept();
}

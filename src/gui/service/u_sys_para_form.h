#pragma once
// "System-Parameter": the eight signed system parameters of the
// first-generation DSP board, read when shown and written on OK.
#include <QDialog>

#include "params/u_dsp_service.h"

class QTableWidget;
class Tdevice_session;

class Tsys_para_form : public QDialog {
    Q_OBJECT
public:
    Tsys_para_form(QWidget* parent, Tdevice_session& session);
    // Reads the values and runs the dialog; false when the read failed.
    bool ShowSystemParameters();
    QTableWidget* Grid() const { return para_grid; }

protected:
    void accept() override;

private:
    Tdevice_session& session;
    QTableWidget* para_grid;
    TsysParas read{};
};

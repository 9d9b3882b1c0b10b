#pragma once
// "Sequenz-Eigenschaften": name, pause and gain of a stored signal. The
// rules live in Tseq_query; the window shows its fields.
#include <QDialog>

#include "session/u_seq_manager_view.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class Tseq_query_form : public QDialog {
    Q_OBJECT
public:
    explicit Tseq_query_form(QWidget* parent = nullptr);

    // Edits seq (the record of grid row 1..5) modally; false when cancelled
    // (seq unchanged).
    bool Edit(Tsequence& seq, int row);

protected:
    void done(int r) override;

private:
    void Pull();

    Tseq_query query;
    int row = 0;
    QLineEdit* name_edit;
    QLineEdit* pause_edit;
    QComboBox* gain_cb;
    QPushButton* ok_button;
    QPushButton* cancel_button;
};

#pragma once
// "Parameter ändern": the value and rights editor of the generic parameter
// list. The fields, the checks and the bytes come from the core codec; the
// dialog shows the panel of the item's type and the rights lists of the level.
#include <QDialog>
#include <string>

#include "params/u_para.h"
#include "params/u_para_codec.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class Tpx710;

class Tpara_edit_form : public QDialog {
    Q_OBJECT
public:
    explicit Tpara_edit_form(QWidget* parent = nullptr);

    // Runs the editor modally for an item; true after OK with the new value
    // bytes, the rights nibble and the value text.
    bool Edit(const Tpx710& px, int level, bool is_dsp, int item, int slot, std::string& valueText, Tvalue& value,
              uint8_t& rights);

    // The controls, for the window tests.
    QLineEdit* Field(const char* name) const;
    QComboBox* Combo(const char* name) const;

protected:
    void accept() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowPanel(TeditPanel p);
    TeditFields ReadFields() const;
    QLineEdit* AddEdit(QWidget* parent, const char* name, int length);

    QLabel* group_label;
    QLabel* para_label;
    QLabel* min_label;
    QLabel* max_label;
    QGroupBox* rights_box;
    QLabel* sb_label;
    QLabel* mont_label;
    QComboBox* sb_cb;
    QComboBox* mont_cb;
    QGroupBox* editor_box;
    QWidget* panel_normal;
    QWidget* panel_zeit;
    QWidget* panel_datetime;
    QWidget* panel_code;
    QWidget* panel_enum;
    QLineEdit* para_edit;
    QComboBox* combo;

    // The item being edited.
    Tpara_item item;
    bool isDsp = false;
    int level = 0;
    int shownClerk = 0, shownInstaller = 0;
    TeditResult result;
    uint8_t newRights = 0;
};

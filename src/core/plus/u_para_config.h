#pragma once
// The binding layer of the PX710-PLUS configuration window: one row per
// drop-down list or time picker, each bound to one (block, index) word of
// the parameter image. The rows hold what the controls show (a list
// position, a clock word) and whether they are enabled; the window mirrors
// the rows and hands every user change back here. Lists are keyed by stored
// value: the row keeps the position, the option list turns it into the word.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "plus/u_plus_encoding.h"

class Tpara_plus;

struct Tpara_binding {
    int block = 0;
    int index = 0;
    bool picker = false;                     // a time picker; else a drop-down list
    Tplus_list list = Tplus_list::Duration;  // lists only
    int position = 0;                        // lists: the shown position
    uint16_t clock = 0;                      // pickers: the shown time, hours * 100 + minutes
    bool enabled = true;
};

class Tpara_config {
public:
    explicit Tpara_config(Tpara_plus& para);
    Tpara_config(const Tpara_config&) = delete;
    Tpara_config& operator=(const Tpara_config&) = delete;

    // A list bound to (block, index) showing the texts of list; it starts at
    // its first option. A second registration of the same word is ignored.
    void RegisterCombo(int block, int index, Tplus_list list);
    void RegisterTimePicker(int block, int index);
    // Every word of the catalogue the window edits with a list or a time
    // picker, in catalogue order (not the speaker codes, which the window
    // shows as one choice per signal, nor the voltage ranges and the
    // switched-output flags).
    void RegisterCatalogue();

    // Every control shows the image's value and is enabled; then
    // OnParameterChange (0, 0, 0) runs once.
    void LoadControls();
    // Every control the user changed writes its value into the image; an
    // untouched one leaves the image's word alone (also one its list cannot show).
    void StoreControls();

    // The list's shown position; -1 when no list is bound there.
    int ItemIndexOf(int block, int index) const;
    // The word the list or picker shows (converted as it would be stored); 0 when unbound.
    int ValueOf(int block, int index) const;
    // Shows value (a list: the position that stores it, the first one when
    // none does). False when nothing is bound there.
    bool SetValue(int block, int index, int value);
    void SetEnabled(int block, std::initializer_list<int> indexes, bool enabled);
    bool Enabled(int block, int index) const;
    // The control shows something other than the image holds (painted red).
    bool Changed(int block, int index) const;
    bool Changed(const Tpara_binding& row) const;

    // The user's changes: a list choice runs OnParameterChange (block,
    // index, position), a picked time OnParameterChange (0, 0, 0).
    void Select(int block, int index, int position);
    void PickTime(int block, int index, int hour, int minute);

    // The window's rule function.
    std::function<void(int block, int index, int position)> OnParameterChange;

    const std::vector<Tpara_binding>& Bindings() const { return rows; }
    const Tpara_binding* Find(int block, int index) const;

private:
    Tpara_binding* Row(int block, int index);
    // What the image shows in a row: its position, or its clock word.
    int ImageShown(const Tpara_binding& row) const;

    Tpara_plus& para;
    std::vector<Tpara_binding> rows;
};

/*
 * Keeps the controls of the configuration window as rows over words of Tpara_plus. Registration
 * adds one row per (block, index), and LoadControls copies the image into the rows. Select,
 * PickTime and SetValue change only the rows, and StoreControls writes back just the rows that
 * differ from the image. Rows are found by a linear search, and Find returns pointers into the
 * vector, so a later registration can move them.
 */
#include "plus/u_para_config.h"

#include <algorithm>
#include <utility>

#include "plus/u_para_plus.h"

Tpara_config::Tpara_config(Tpara_plus& para) : para(para) {}

void Tpara_config::RegisterCombo(int block, int index, Tplus_list list) {
    // Duplicates are dropped, so Find meets at most one row per word and the first registration's
    // list or picker wins.
    if (Row(block, index)) return;
    Tpara_binding row;
    row.block = block;
    row.index = index;
    row.list = list;
    rows.push_back(row);
}

void Tpara_config::RegisterTimePicker(int block, int index) {
    if (Row(block, index)) return;
    Tpara_binding row;
    row.block = block;
    row.index = index;
    row.picker = true;
    rows.push_back(row);
}

void Tpara_config::RegisterCatalogue() {
    for (const Tplus_param& p : PlusCatalogue()) {
        // Speaker words are skipped here, and kinds other than Clock and Option get no row.
        if (p.kind == Tplus_kind::Clock) RegisterTimePicker(p.block, p.index);
        else if (p.kind == Tplus_kind::Option && p.list != Tplus_list::Speaker) RegisterCombo(p.block, p.index, p.list);
    }
}

int Tpara_config::ImageShown(const Tpara_binding& row) const {
    const int16_t word = para.GetValue(row.block, row.index);
    // A list shows the position OptionPosition finds for the stored word. A picker shows the word
    // taken apart by ClockOfWord and rebuilt by ClockWord, so Changed compares values in the same
    // form.
    if (!row.picker) return OptionPosition(row.list, word);
    int hour = 0, minute = 0;
    ClockOfWord(word, hour, minute);
    return ClockWord(hour, minute);
}

void Tpara_config::LoadControls() {
    for (Tpara_binding& row : rows) {
        if (row.picker) row.clock = static_cast<uint16_t>(ImageShown(row));
        else row.position = ImageShown(row);
        row.enabled = true;
    }
    // The rule function runs once, after every row is set, not once per row.
    if (OnParameterChange) OnParameterChange(0, 0, 0);
}

void Tpara_config::StoreControls() {
    for (const Tpara_binding& row : rows) {
        // An untouched control keeps the image's word as it is, also one its
        // list cannot show.
        if (!Changed(row)) continue;
        if (row.picker) para.SetWord(row.block, row.index, row.clock);
        else para.SetValue(row.block, row.index, OptionValue(row.list, row.position));
    }
}

const Tpara_binding* Tpara_config::Find(int block, int index) const {
    for (const Tpara_binding& row : rows)
        if (row.block == block && row.index == index) return &row;
    return nullptr;
}

Tpara_binding* Tpara_config::Row(int block, int index) {
    // The non-const lookup reuses the const Find; the const_cast removes only the const that
    // as_const added, since rows belongs to this object.
    return const_cast<Tpara_binding*>(std::as_const(*this).Find(block, index));
}

int Tpara_config::ItemIndexOf(int block, int index) const {
    const Tpara_binding* row = Find(block, index);
    return row && !row->picker ? row->position : -1;
}

int Tpara_config::ValueOf(int block, int index) const {
    const Tpara_binding* row = Find(block, index);
    if (!row) return 0;
    // A picker gives its clock word, and a list turns its position back into the stored value
    // through OptionValue.
    return row->picker ? row->clock : OptionValue(row->list, row->position);
}

bool Tpara_config::SetValue(int block, int index, int value) {
    Tpara_binding* row = Row(block, index);
    if (!row) return false;
    if (row->picker) {
        int hour = 0, minute = 0;
        ClockOfWord(static_cast<int16_t>(value), hour, minute);
        row->clock = ClockWord(hour, minute);
    } else {
        row->position = OptionPosition(row->list, static_cast<int16_t>(value));
    }
    return true;
}

void Tpara_config::SetEnabled(int block, std::initializer_list<int> indexes, bool enabled) {
    for (int index : indexes)
        if (Tpara_binding* row = Row(block, index)) row->enabled = enabled;
}

bool Tpara_config::Enabled(int block, int index) const {
    const Tpara_binding* row = Find(block, index);
    return row && row->enabled;
}

bool Tpara_config::Changed(const Tpara_binding& row) const {
    // Right after LoadControls every row equals ImageShown, so nothing counts as changed until the
    // user selects, picks or SetValue runs.
    return (row.picker ? row.clock : row.position) != ImageShown(row);
}

bool Tpara_config::Changed(int block, int index) const {
    const Tpara_binding* row = Find(block, index);
    return row && Changed(*row);
}

void Tpara_config::Select(int block, int index, int position) {
    Tpara_binding* row = Row(block, index);
    if (!row || row->picker) return;
    const int count = static_cast<int>(OptionTexts(row->list).size());
    // A position out of range goes to the nearest option: with 4 texts, 7 becomes 3 and -2 becomes
    // 0. The rule function gets the clamped position.
    row->position = std::clamp(position, 0, count - 1);
    if (OnParameterChange) OnParameterChange(block, index, row->position);
}

void Tpara_config::PickTime(int block, int index, int hour, int minute) {
    Tpara_binding* row = Row(block, index);
    if (!row || !row->picker) return;
    row->clock = ClockWord(hour, minute);
    if (OnParameterChange) OnParameterChange(0, 0, 0);
}

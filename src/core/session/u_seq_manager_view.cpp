/*
 * Turns the audio data's signal slots and a session state into plain values for the sequence
 * window: grid cell texts, which buttons can be used, the twelve default-signal buttons and the
 * properties dialog fields. Grid row r stands for slot r-1, and row 0 is the header. Tseq_query is
 * filled by Open from a slot's sequence, then edited and checked by Confirm. Apply writes it back
 * after normalising the pause text.
 */
#include "session/u_seq_manager_view.h"

#include <cctype>

#include "audio/u_default_signals.h"
#include "session/u_tone_editor.h"
#include "shell/u_translate.h"

namespace {

// These are untranslated keys, one for each column 0..5; SeqGridText passes each through tr on
// every call.
constexpr const char* HEADER[SEQ_GRID_COLS] = {N_("Typ"),           N_("Name"),     N_("Signalzeit/ms"),
                                               N_("Pausenzeit/ms"), N_("Anhebung"), N_("Standard-Ton")};

// Rows 1..SIGNAL_SLOTS map to slots 0..SIGNAL_SLOTS-1. The header row 0 and any row past the slots
// give nullptr, which SeqButtons reads as no selection.
const Tsignal* SlotOfRow(const Taudio_data& audio, int row) {
    if (row < 1 || row > SIGNAL_SLOTS) return nullptr;
    return &audio.slot[static_cast<size_t>(row - 1)];
}

}  // namespace

// The slot index is not range-checked here; SeqGridText passes row-1 only after checking the row.
uint64_t SeqSignalMs(const Taudio_data& audio, int slot) {
    const Tsequence& s = audio.slot[static_cast<size_t>(slot)].seq;
    return audio.plus ? s.length : SamplesToMs(s.samples, RATE_GEN1);
}

// The checks run in this order: bounds, header row, label column, the empty column 5, then absent
// slots. Only columns 1..4 of a present slot reach the switch, so its default case is column 4,
// the gain.
std::string SeqGridText(const Taudio_data& audio, int row, int column) {
    if (row < 0 || row >= SEQ_GRID_ROWS || column < 0 || column >= SEQ_GRID_COLS) return {};
    if (row == 0) return tr(HEADER[column]);
    if (column == 0) return tr(SignalGridLabel(row - 1));
    if (column == 5) return {};
    const Tsignal& slot = audio.slot[static_cast<size_t>(row - 1)];
    if (!slot.Present()) return "-";
    switch (column) {
    case 1: return slot.seq.name;
    case 2: return std::to_string(SeqSignalMs(audio, row - 1));
    case 3: return std::to_string(slot.seq.pause);
    default: return GainText(slot.seq.gain);
    }
}

// Stop depends only on playing, so it stays usable during a transfer. Create needs only a valid
// row, so an empty slot can get a new signal, while play, del and change need a present one.
Tseq_buttons SeqButtons(const Taudio_data& audio, int row, const Tseq_state& state) {
    const Tsignal* slot = SlotOfRow(audio, row);
    const bool present = slot && slot->Present();
    const bool idle = !state.transfer;
    Tseq_buttons b;
    b.stop = state.playing;
    b.play = !state.playing && present && idle;
    b.del = present && idle;
    b.change = present && idle;
    b.create = slot != nullptr && idle;
    b.seqLoad = idle;
    b.seqSave = idle;
    b.defaults = state.connected && idle;
    return b;
}

// A name with no table entry keeps an empty caption and hint and stays invisible. For example,
// plus=false, kind "FS", i=3 gives "btnDefaultFS3".
std::vector<Tdefault_button_view> DefaultButtonViews(bool plus) {
    std::vector<Tdefault_button_view> out;
    auto add = [&](const char* kind, int count) {
        for (int i = 1; i <= count; ++i) {
            Tdefault_button_view v;
            v.name = std::string("btnDefault") + kind + std::to_string(i);
            if (const Tdefault_signal* e = FindDefaultSignal(plus, v.name)) {
                v.caption = e->caption;
                v.visible = true;
                if (plus) v.hint = e->file;
            }
            out.push_back(std::move(v));
        }
    };
    add("FS", 8);
    add("OS", 4);
    return out;
}

void Tseq_query::Open(const Tsequence& seq) {
    if (seq.present) {
        name = seq.name;
        pause = std::to_string(seq.pause);
        // A gain beyond GAIN_MAX is reset to GAIN_ZERO, not clamped.
        gain = seq.gain <= GAIN_MAX ? seq.gain : GAIN_ZERO;
    } else {
        name.clear();
        pause = "100";
        gain = GAIN_ZERO;
    }
}

bool Tseq_query::PauseAccepted(const std::string& text) {
    // An empty text passes, so the field can be cleared while typing. Four digits cap the value at
    // 9999, which fits uint16_t.
    if (text.size() > 4) return false;
    for (unsigned char c : text)
        if (!std::isdigit(c)) return false;
    return true;
}

// row-1 turns the grid row into the slot index that ShortPauseOK compares with SIG_FS and SIG_OS.
bool Tseq_query::Confirm(int row) const { return ShortPauseOK(row - 1, pause, tr("Hinweis")); }

void Tseq_query::Apply(Tsequence& seq) {
    pause = NormalisedPause(pause);
    seq.name = name;
    // NormalisedPause leaves a non-numeric text as it is, so the parse falls back to 1. For
    // example, "12a" gives 1.
    seq.pause = static_cast<uint16_t>(ParseTonePause(pause, 1));
    seq.gain = static_cast<uint8_t>(gain < 0 || gain > GAIN_MAX ? GAIN_ZERO : gain);
}

// Device traffic of a parameter catalogue: reading all items of a side,
// writing one item, writing all or the changed items.
#include <algorithm>
#include <set>
#include <utility>

#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "params/u_para.h"
#include "link/u_proto.h"
#include "params/u_px710.h"
#include "shell/u_translate.h"

namespace {
// Command numbers of the parameter traffic: DSP board / controller.
constexpr uint8_t CMD_READ_DSP = 16, CMD_READ_LIC = 1;
constexpr uint8_t CMD_WRITE_DSP = 17, CMD_WRITE_LIC = 2;
constexpr Ttimeout PARA_TIMEOUT{500};
// Longest wait for the rest of a spoiled read: 255 frames at 38400 baud take under 6 s.
constexpr Ttimeout DRAIN_LIMIT{10000};
// An item frame: group, item, rights byte, then at most this many value bytes are taken.
constexpr int ITEM_HEAD = 3;
constexpr int MAX_FRAME_VALUE = 6;
// The DSP board always takes two value bytes.
constexpr int DSP_VALUE_BYTES = 2;
// A write ends with four zero bytes.
constexpr int WRITE_TAIL = 4;

// Stores the item of the frame now in rec_buffer.
void StoreItemFrame(Tpara& para, const Tproto& p) {
    if (p.rec_count < ITEM_HEAD) {
        Log("Tpara.read: item frame of " + std::to_string(p.rec_count) + " bytes skipped");
        return;
    }
    Tvalue value{};
    const int k = std::min(p.rec_count - ITEM_HEAD, MAX_FRAME_VALUE);
    for (int i = 0; i < k; ++i) value[static_cast<size_t>(i)] = p.GetByte(ITEM_HEAD + i);
    // The high four bits of the rights byte carry nothing for us.
    para.insert_para(para.FindGroup(p.GetByte(0)), p.GetByte(1), value, p.GetNibble(2, false));
}

void LetEventsRun() {
    if (Dialog().IsUiThread()) Dialog().ProcessEvents();
}
}  // namespace

bool Tpara::read() {
    if (!proto) return false;
    Tproto& p = *proto;
    TdialogPort& d = Dialog();
    const int header = is_dsp ? HEADER_PC_DSP : HEADER_PC_LIC;
    const int answer = is_dsp ? HEADER_DSP_PC : HEADER_LIC_PC;
    // Reading changes nothing on the unit, so a read spoiled on the line is
    // repeated; each repeat delivers the same items in the same order, and
    // what arrived intact in any round counts. Items are known by group and item.
    std::set<std::pair<int, int>> taken;
    bool started = false, complete = false, cancelled = false, quiet = true;
    for (int round = 0; round <= PROTO_RETRIES && !complete && !cancelled && !(round > 0 && p.LinkGone()); ++round) {
        if (round > 0) {
            Log("Tpara.read: repeating the read (" + std::to_string(round) + ")");
            // The rest of the spoiled round may still be on its way.
            if (!quiet) p.DrainLine(PARA_TIMEOUT, DRAIN_LIMIT);
        }
        p.ClearPayload();
        p.RxTimeout = PARA_TIMEOUT;
        p.cmd = is_dsp ? CMD_READ_DSP : CMD_READ_LIC;
        if (!p.TransceiveOnce(MODE_ASCII, header)) {
            quiet = p.LastReceiveTimedOut;
            continue;
        }
        // The count answer is one byte; anything longer is an item frame of a running stream.
        if (p.rec_count < 1 || p.rec_count >= ITEM_HEAD) {
            Log("Tpara.read: ERROR! no item count in the answer");
            quiet = false;
            continue;
        }
        // The unit now sends this many item frames on its own.
        const int n = p.GetByte(0);
        if (!started) d.ProgressStart(0, n, tr("Lese Parameter..."));
        started = true;
        bool intact = true;
        quiet = true;
        for (int frame = 0; frame < n; ++frame) {
            if (d.ProgressCancelled()) {
                cancelled = true;
                break;
            }
            if (!p.receive_ascii(answer, PARA_TIMEOUT)) {
                Log("Tpara.read: ERROR!");
                intact = false;
                // A spoiled line is consumed whole, the stream goes on; after a
                // time-out nothing more comes.
                if (p.LastReceiveTimedOut) break;
                quiet = false;
                continue;
            }
            taken.insert({p.GetByte(0), p.GetByte(1)});
            StoreItemFrame(*this, p);
            d.ProgressSetPosition(static_cast<int>(std::min<size_t>(taken.size(), static_cast<size_t>(n))));
        }
        if (!cancelled && d.ProgressCancelled()) cancelled = true;
        complete = !cancelled && (intact || taken.size() >= static_cast<size_t>(n));
    }
    if (started) d.ProgressHide();
    // After a cancel or an error the rest of the frames may still come: they
    // must not be taken for the answer of the next request.
    if (cancelled) p.DrainLine(PARA_TIMEOUT, DRAIN_LIMIT);
    p.FlushReceiver();
    return complete;
}

bool Tpara::WriteItem(int slot, int item, const Tvalue& value, uint8_t rights) {
    // A slot that para.dat does not use has no group number to send.
    const Tgroup* group = slot <= group_count ? Group(slot) : nullptr;
    const Tpara_item* it = Item(slot, item);
    if (!proto || !group || !it) {
        Log("Tpara.WriteItem: no item " + std::to_string(slot) + ", " + std::to_string(item));
        return false;
    }
    Tproto& p = *proto;
    const int length = is_dsp ? DSP_VALUE_BYTES : ValueLength(it->type);
    p.ClearPayload();
    p.RxTimeout = PARA_TIMEOUT;
    p.cmd = is_dsp ? CMD_WRITE_DSP : CMD_WRITE_LIC;
    p.AddByte(group->group_no);
    p.AddByte(static_cast<uint8_t>(item));
    p.AddByte(rights);
    for (int i = 0; i < length; ++i) {
        // Only a 16-bit item uses the DSP board's second byte.
        const bool unused = is_dsp && i == 1 && it->type != 7;
        p.AddByte(unused ? 0 : value[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < WRITE_TAIL; ++i) p.AddByte(0);
    return p.Transceive(MODE_ASCII, is_dsp ? HEADER_PC_DSP : HEADER_PC_LIC);
}

int Tpara::WriteAll(bool all, bool dsp_side) {
    auto selected = [all](const Tpara_item& it) { return it.valid == 1 && (all || it.IsChanged()); };
    int n = 0;
    for (int slot = 1; slot <= group_count; ++slot)
        for (int item = 1; item <= PARA_MAX_ITEMS; ++item) n += selected(*Item(slot, item)) ? 1 : 0;
    if (n == 0) return 0;
    TdialogPort& d = Dialog();
    if (dsp_side && device && device->LoweringState(5) && proto && !proto->SupportsCurrentVolume()) {
        ShowMessageBox(tr("Nachtabsenkung aktiv! DSP-Parameter können nicht geändert werden."), tr("Hinweis"),
                       MB_OK | MB_ICONINFORMATION);
        d.ProgressHide();
        return -2;
    }
    d.ProgressStart(0, n, tr("Schreibe Parameter..."));
    int position = 1;
    bool error = false;
    for (int slot = 1; slot <= group_count && !error; ++slot) {
        const int group_no = Group(slot)->group_no;
        for (int item = 1; item <= PARA_MAX_ITEMS && !error; ++item) {
            Tpara_item& it = *Item(slot, item);
            if (!selected(it)) continue;
            if (IsStatusItem(dsp_side, group_no, item)) {
                Log("Tpara.WriteAll: item filtered: " + std::to_string(group_no) + ", " + std::to_string(item));
            } else if (!WriteItem(slot, item, it.value, it.rights)) {
                error = true;
            } else {
                it.value_orig = it.value;
                it.rights_orig = it.rights;
                d.ProgressSetPosition(++position);
            }
            LetEventsRun();
        }
    }
    d.ProgressHide();
    return error ? -1 : n;
}

/*
 * Talks to the LIC controller in ASCII mode over the shared Tproto. ReadId sets connected, which
 * the status updates require; those store byte 1 of a command-35 answer into the matching item of
 * para. SetMaintenance pauses the polling job, sends the access level (command 18), writes the
 * maintenance item (command 2) only when the controller echoes the level, commits (command 99)
 * when the protocol supports it, then waits the settle time whatever the outcome.
 */
#include "params/u_lic.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "link/u_job.h"
#include "shell/u_access.h"
#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "params/u_para_addresses.h"
#include "link/u_proto.h"
#include "params/u_px710.h"
#include "shell/u_setting.h"

namespace {
// After the maintenance switch the controller needs a moment before it takes further commands.
constexpr Ttimeout MAINTENANCE_SETTLE{500};

// Waits without blocking the user interface when called on its thread.
void Settle(Ttimeout t) {
    // The steady clock keeps wall-clock changes from stretching or cutting the wait.
    const auto end = Clock().SteadyNow() + t;
    for (auto now = Clock().SteadyNow(); now < end; now = Clock().SteadyNow()) {
        if (Dialog().IsUiThread()) Dialog().ProcessEvents();
        // Sleeps at most 20 ms per round, handling UI events between rounds on the UI thread; the
        // last round sleeps only what remains, so 500 ms takes about 25 rounds.
        std::this_thread::sleep_for(std::min<Ttimeout>(Ttimeout(20), std::chrono::duration_cast<Ttimeout>(end - now)));
    }
}
}  // namespace

Tlic::Tlic(Tproto& p) : proto(p) { Log("Tlic.Create"); }

Tjob* Tlic::Job() const { return para.device ? para.device->job : nullptr; }

bool Tlic::ReadId() {
    try {
        proto.ClearPayload();
        proto.RxTimeout = 200ms;
        proto.cmd = 14;
        // Every call updates connected; a failed ReadId marks the controller disconnected.
        connected = proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
        if (connected) {
            // The Id is three bytes, high byte first: 0x01, 0x02, 0x03 give 66051.
            Id = static_cast<uint32_t>(proto.GetByte(0)) * 65536u + proto.GetByte(1) * 256u + proto.GetByte(2);
            for (int i = 0; i < 6; ++i) IdBytes[static_cast<size_t>(i)] = proto.GetByte(3 + i);
        }
        return connected;
    } catch (const std::exception& e) {
        ReportException("Tlic.ReadId", e.what());
        return false;
    }
}

bool Tlic::UpdateStatusByte(Tpara_addr target, const char* where) {
    if (!connected) return false;
    try {
        proto.ClearPayload();
        proto.RxTimeout = 150ms;
        proto.cmd = 35;
        proto.AddByte(LIC_GENERAL_GROUP);
        proto.AddByte(static_cast<uint8_t>(target.item));
        // Without an answer rec_buffer still holds an older exchange: nothing to store.
        if (!proto.Transceive(MODE_ASCII, HEADER_PC_LIC) || proto.rec_count < 2) return false;
        // When the catalogue has no such item nothing is stored and the call fails.
        Tpara_item* it = para.Item(target.slot, target.item);
        if (!it) return false;
        it->value[0] = proto.GetByte(1);
        return true;
    } catch (const std::exception& e) {
        ReportException(where, e.what());
        return false;
    }
}

bool Tlic::UpdateLoweringInfo() { return UpdateStatusByte(LIC_LOWERING_STATE, "Tlic.UpdateLoweringInfo"); }

bool Tlic::UpdateSummerTimeInfo() { return UpdateStatusByte(LIC_SUMMER_TIME, "Tlic.UpdateSummerTimeInfo"); }

bool Tlic::WriteMaintenance(bool on) {
    proto.ClearPayload();
    proto.RxTimeout = 200ms;
    proto.cmd = 2;
    proto.AddByte(LIC_GENERAL_GROUP);
    proto.AddByte(static_cast<uint8_t>(LIC_MAINTENANCE.item));
    proto.AddByte(15);
    // The value is inverted: on sends 0, off sends 1, matching the default table where 1 is off.
    proto.AddByte(on ? 0 : 1);
    for (int i = 0; i < 4; ++i) proto.AddByte(0);
    // No exception handling here; SetMaintenance catches for it.
    return proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
}

bool Tlic::SetMaintenance(bool on) {
    bool result = false;
    try {
        TjobPause pause(Job());
        if (TransmitAccessLevel()) {
            result = WriteMaintenance(on);
            // The commit result is ignored: result reflects only the write.
            if (proto.SupportsCommitCommand()) Commit();
        }
    } catch (const std::exception& e) {
        ReportException("Tlic.SetMaintenance", e.what());
        result = false;
    }
    // Runs after the pause has ended and also after a failed or thrown exchange.
    Settle(MAINTENANCE_SETTLE);
    return result;
}

bool Tlic::Commit() {
    try {
        proto.ClearPayload();
        proto.RxTimeout = 200ms;
        proto.cmd = 99;
        for (uint8_t b : Setting().CommitGuardBytes()) proto.AddByte(b);
        return proto.Transceive(MODE_ASCII, HEADER_PC_LIC);
    } catch (const std::exception& e) {
        ReportException("Tlic.Commit", e.what());
        return false;
    }
}

bool Tlic::TransmitAccessLevel() {
    constexpr size_t CODE_BYTES = 9;
    const Taccess& access = Access();
    bool result = false;
    try {
        proto.ClearPayload();
        proto.RxTimeout = 500ms;
        proto.cmd = 18;
        for (size_t i = 0; i < CODE_BYTES; ++i)
            proto.AddByte(i < access.Code.size() ? static_cast<uint8_t>(access.Code[i]) : 0);
        proto.AddByte(access.Level);
        // An empty answer leaves rec_buffer from an earlier exchange: it proves nothing.
        result = proto.Transceive(MODE_ASCII, HEADER_PC_LIC) && proto.rec_count >= 1 &&
                 proto.GetByte(0) == access.Level;
    } catch (const std::exception& e) {
        ReportException("Tlic.TransmitAccessLevel", e.what());
        result = false;
    }
    Log("Tlic.TransmitAccessLevel(): access.level, result: " + std::to_string(access.Level) + ", " +
        (result ? "True" : "False"));
    return result;
}

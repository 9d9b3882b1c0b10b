// The search for a unit over the COM ports and the DSP presence check.
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "link/u_ports.h"
#include "link/u_proto.h"
#include "link/u_rs232.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// p, 1, 2, 3, ... with p skipped the second time.
int NextPort(int current, int p) {
    if (current == p) return p == 1 ? 2 : 1;
    int next = current + 1;
    if (next == p) ++next;
    return next;
}
}  // namespace

bool Tproto::Init(int port, int baud, int parity, bool search) {
    UseBluetooth = (port == 0);
    if (UseBluetooth) {
        Connected = true;
        return false;
    }
    // Whatever answers now may be another unit than before.
    ForgetHardwareValues();
    PortsTried.clear();
    // Devices come and go while the program runs (an adapter re-plugged, a
    // simulator restarted on a new pseudo-terminal): search what is there now.
    Ports().Refresh();
    int current = port;
    bool goOn = true, found = false;
    while (goOn && current >= 1 && current <= MAX_COM_PORT) {
        bool busy = false;
        if (!Ports().IsExcludedPort(current) && Ports().PortExists(current, busy)) {
            Rs232().Close();
            PortsTried.push_back(current);
            Log("Tproto.Init(): checking COM port " + std::to_string(current));
            Connected = Rs232().Open(current, baud, parity);
            if (Connected) {
                Log("Tproto.Init(): successfully opened COM port " + std::to_string(current) + ", scanning for DSP");
                bool isPlus = false;
                found = IsDspPresent(true, isPlus);
                goOn = search && !found;
            } else {
                Log("Tproto.Init(): error opening port " + std::to_string(current));
                if (Ports().Probe(current) == Tpresence::NoAccess) Log("Tproto.Init(): " + Ports().AccessHint(current));
                if (!search)
                    ShowMessageBox(tr("Fehler beim Öffnen von COM ") + std::to_string(current), tr("Fehler"),
                                   MB_OK | MB_ICONERROR);
            }
        }
        if (goOn) {
            Rs232().Close();
            current = NextPort(current, port);
        } else if (current != Setting().ComPort) {
            Setting().ComPort = current;
            // The unit is found all the same; only the next start will search again.
            if (!Setting().Save()) Log("Tproto.Init(): the COM port found cannot be saved to " + Setting().IniPath());
        }
    }
    if (found) {
        Log("Tproto.Init(): walkbeacon connected @ COM port " + std::to_string(current));
    } else {
        if (!Rs232().IsOpen) Connected = Rs232().Open(Setting().ComPort, baud, parity);
        Log("Tproto.Init(): walkbeacon not found");
    }
    return found;
}

TportResult Tproto::InitOnly(int port, int baud, int parity) {
    UseBluetooth = false;
    ForgetHardwareValues();
    PortsTried.clear();
    Rs232().Close();
    Connected = false;
    if (port < 1 || port > MAX_COM_PORT) return TportResult::Absent;
    // The number names the device ports.ini gives it now: a unit re-plugged or
    // a simulator restarted since the last look has a new device path.
    Ports().Refresh();
    // Modems and radio links are never opened, not even to probe them
    // (opening an rfcomm node dials the radio).
    if (Ports().Find(port) && Ports().IsExcludedPort(port)) {
        Log("Tproto.InitOnly(): COM port " + std::to_string(port) + " is excluded");
        return TportResult::Excluded;
    }
    switch (Ports().Probe(port)) {
    case Tpresence::Absent:
        Log("Tproto.InitOnly(): COM port " + std::to_string(port) + " does not exist");
        return TportResult::Absent;
    case Tpresence::Busy:
        Log("Tproto.InitOnly(): COM port " + std::to_string(port) + " is busy");
        return TportResult::Busy;
    case Tpresence::NoAccess:
        Log("Tproto.InitOnly(): " + Ports().AccessHint(port));
        return TportResult::NoAccess;
    case Tpresence::Present: break;
    }
    PortsTried.push_back(port);
    Log("Tproto.InitOnly(): checking COM port " + std::to_string(port));
    Connected = Rs232().Open(port, baud, parity);
    if (!Connected) {
        Log("Tproto.InitOnly(): error opening port " + std::to_string(port));
        return TportResult::OpenFailed;
    }
    bool isPlus = false;
    if (!IsDspPresent(true, isPlus)) {
        Log("Tproto.InitOnly(): walkbeacon not found @ COM port " + std::to_string(port));
        return TportResult::Silent;
    }
    Log("Tproto.InitOnly(): walkbeacon connected @ COM port " + std::to_string(port));
    return TportResult::Found;
}

bool Tproto::IsDspPresent(bool log, bool& isPlus) {
    ClearPayload();
    RxTimeout = 150ms;
    cmd = 1;
    if (!Transceive(MODE_BINARY, HEADER_PC_DSP)) {
        if (log) Log("Tproto.IsDspPresent(): Transceive(MODE_BINARY, HEADER_PC_DSP) returned FALSE");
        return false;
    }
    bool found = false;
    const bool shortAnswer = (rec_count == 2);
    if (shortAnswer) {
        isPlus = false;
        if (rec_buffer[0] == 11 && rec_buffer[1] == 0) {
            // A second-generation DSP in its boot loader.
            FoundBootMode = true;
            FoundVersion = 11;
            isPlus = true;
            found = true;
        } else {
            FoundBootMode = (rec_buffer[0] == 0);
            FoundVersion = rec_buffer[1];
            found = FoundBootMode || FoundVersion >= 42;
        }
    } else if (rec_count >= 29) {
        isPlus = true;
        FoundBootMode = (rec_buffer[1] == 0);
        FoundVersion = rec_buffer[0];
        found = true;
    }
    if (log) {
        Log("Tproto.IsDspPresent(): Transceive(MODE_BINARY, HEADER_PC_DSP) returned TRUE");
        Log("Tproto.IsDspPresent(): rec_count=" + std::to_string(rec_count));
        if (shortAnswer) {
            Log(std::string("Tproto.IsDspPresent(): DSP is in boot_mode: ") + TrueFalse(FoundBootMode) +
                " (rec_buffer[0]=" + std::to_string(rec_buffer[0]) + ")");
            Log("Tproto.IsDspPresent(): DSP version: " + std::to_string(FoundVersion) +
                " (rec_buffer[1]=" + std::to_string(rec_buffer[1]) + ")");
        }
        Log(std::string("Tproto.IsDspPresent(): bWalkbeaconFound: ") + TrueFalse(found));
    }
    return found;
}

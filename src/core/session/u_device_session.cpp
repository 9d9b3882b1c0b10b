#include "session/u_device_session.h"

#include <utility>

#include "audio/u_wave.h"
#include "config/u_convert.h"
#include "diag/u_events.h"
#include "link/u_rs232.h"
#include "plus/u_px710_plus.h"
#include "session/u_clock_watch.h"
#include "session/u_config_transfer.h"
#include "session/u_offline_mode.h"
#include "session/u_seq_manager.h"
#include "session/u_tone_editor.h"
#include "shell/u_logger.h"
#include "shell/u_login.h"
#include "shell/u_setting.h"

using namespace std::chrono_literals;

namespace {
// A text command's answer time.
constexpr auto TEXT_TIMEOUT = 500ms;
}  // namespace

Tdevice_session::Tflow::Tflow(Tdevice_session& s, const char* name) : session(s), busy(name) {
    if (busy.Held() && session.jobStarted) session.job->Stop();
}

Tdevice_session::Tflow::~Tflow() {
    if (!busy.Held()) return;
    // Still paused: the job sees the unit offline from its next round on.
    if (session.px->proto.LinkGone()) session.MarkUnitGone();
    if (session.jobStarted) session.job->Continue();
}

Tdevice_session::Tdevice_session()
    : px(std::make_unique<Tpx710>()),
      plus(std::make_unique<Tpx710_plus>(px->proto)),
      job(std::make_unique<Tablauf>(*px, *plus)),
      work(std::make_unique<Twave_plus>()),
      seq(std::make_unique<Tseq_manager>(*px, *plus, AudioData(), *work)),
      config(std::make_unique<Tconfig_transfer>(*px, *seq, AudioData(), Setting().DataFolder)),
      clock(std::make_unique<Tclock_watch>(*this)),
      events(std::make_unique<Tevents>(*plus)) {
    HasClock = [c = clock.get()] { return c->HasClock(); };
    RefreshClock = [c = clock.get()] { c->RefreshClock(); };
    ResetClockReading = [c = clock.get()] { c->ResetClockReading(); };
    px->proto.RtcPresent = [c = clock.get()] { return c->HasClock(); };
    // First-generation tones are synthesized over the editor's time slots (0
    // while they are not loaded after a change between online and offline).
    seq->ToneSlotCount = [] { return Gen1ToneSlots(); };
    // A first-generation configuration file becomes a parameter set on a copy
    // of the image as it is now: what the file does not set keeps its value.
    plus->convertPxg = [p = plus.get()](const std::string& pxg, const std::string& px710p) {
        std::string why;
        if (ConvertConfiguration(pxg, px710p, p->para.Blocks, &why)) return true;
        Log("Tpx710_plus.LoadParameterSet: " + pxg + " not converted: " + why);
        return false;
    };
}

Tdevice_session::~Tdevice_session() {
    EndJob();
    px->Disconnect();
}

void Tdevice_session::StartJob() {
    if (jobStarted) return;
    px->job = job.get();
    plus->job = job.get();
    clock->Rtc().job = job.get();
    job->LinkKeeper = [this] {
        if (KeepRadioLink) KeepRadioLink();
    };
    // The serial line is always usable (the job reopens it when it was lost);
    // the radio link only while its client is connected.
    job->LinkUsable = [this] { return !px->proto.UseBluetooth || (RadioUsable && RadioUsable()); };
    job->HasClock = [this] { return HasClock && HasClock(); };
    job->RefreshClock = [this] {
        if (RefreshClock) RefreshClock();
    };
    job->ResetClockReading = [this] {
        if (ResetClockReading) ResetClockReading();
    };
    job->ReadNewestEvents = [this] { return events->ReadNewEvents(); };
    job->ProcessUpdate = [this] { Update(); };
    jobStarted = true;
    job->Start();
    job->Continue();
}

void Tdevice_session::EndJob() {
    if (!jobStarted) return;
    job->Stop();
    job->Terminate();
    jobStarted = false;
    px->job = nullptr;
    plus->job = nullptr;
    clock->Rtc().job = nullptr;
}

bool Tdevice_session::SearchAtStart(const Tflow&) { return px->Connect(Setting().ComPort, 0, true); }

void Tdevice_session::AttachRadio(Tbt* bt) {
    px->proto.SetBluetoothLink(bt);
    if (!bt) {
        px->proto.CloseBluetooth = nullptr;
        RadioUsable = nullptr;
        KeepRadioLink = nullptr;
        return;
    }
    px->proto.CloseBluetooth = [bt] { bt->Disconnect(); };
    RadioUsable = [bt] { return bt->IsConnected(); };
    KeepRadioLink = [this, bt] {
        if (!px->proto.UseBluetooth) return;
        if (px->IsConnected() && bt->IsConnected()) {
            bt->UnitAnswered();
            return;
        }
        // The job identifies only over a usable link: a unit whose link
        // dropped would stay online without this.
        if (px->IsConnected()) MarkUnitGone();
        bt->Poll();
    };
}

TfindResult Tdevice_session::FindUnit(const Tflow&, int namedPort) {
    TfindResult r;
    if (namedPort >= 0) {
        r.port = namedPort;
        r.portResult = px->ConnectOnly(namedPort, 0);
        if (r.portResult != TportResult::Found) {
            r.how = r.portResult == TportResult::Silent ? Tfind::NoAnswer : Tfind::PortUnusable;
            px->Disconnect();
            return r;
        }
    } else if (px->Connect(Setting().ComPort, 0, true)) {
        r.port = Setting().ComPort;  // the search stores where it found the unit
        r.tried = px->proto.PortsTried;
    } else {
        r.tried = px->proto.PortsTried;
        r.how = Tfind::NoAnswer;
        px->Disconnect();
        return r;
    }
    if (!px->dsp.Identify()) {
        r.how = px->dsp.TooOld ? Tfind::TooOld : Tfind::NotIdentified;
        px->Disconnect();
        return r;
    }
    plus->HwVersion = px->dsp.HwVersion;
    r.how = Tfind::Found;
    return r;
}

void Tdevice_session::AskText(int header, uint8_t command) {
    Tproto& p = px->proto;
    p.ClearPayload();
    p.RxTimeout = TEXT_TIMEOUT;
    p.cmd = command;
    p.Transceive(MODE_ASCII, header);
}

void Tdevice_session::RequestMissingTexts(bool errorStates) {
    const Tproto& p = px->proto;
    struct Tmissing {
        Ttext text;
        bool missing;
        int header;
        uint8_t command;
    };
    const Tmissing texts[] = {
        {TEXT_MAIN, p.m_sVersionMain == "?", HEADER_VERM, CMD_VERM},
        {TEXT_CO, p.m_sVersionCo == "?", HEADER_VERC, CMD_VERC},
        {TEXT_HW, p.m_sHwIO == "?", HEADER_NVMM, CMD_NVMM},
        {TEXT_ERR_MAIN, p.m_sErrorCodeMain.empty(), HEADER_STME, CMD_STME},
        // Decided after the co-processor's version above came in.
        {TEXT_ERR_CO, p.m_sErrorCodeCo.empty(), HEADER_STCE, CMD_STCE},
    };
    for (const Tmissing& t : texts) {
        int& tries = textTries[static_cast<size_t>(t.text)];
        if (!t.missing || tries >= TEXT_TRIES) continue;
        if (!errorStates && (t.text == TEXT_ERR_MAIN || t.text == TEXT_ERR_CO)) continue;
        if (t.text == TEXT_ERR_CO && !p.SupportsCoErrorState()) continue;
        // A unit that went during the requests gets no further ones.
        if (p.LinkGone()) return;
        ++tries;
        AskText(t.header, t.command);
    }
}

void Tdevice_session::ResetTexts() {
    textTries = {};
    px->proto.ResetFirmwareVersions();
    px->proto.ResetHardwareVersions();
    px->proto.ClearErrorCodes();
}

void Tdevice_session::ReadVersions(const Tflow&) {
    if (px->dsp.IsPlus || !px->lic.ReadId()) return;
    RequestMissingTexts(false);
}

void Tdevice_session::RequestErrorStates(const Tflow&, bool resetFlags) {
    Tproto& p = px->proto;
    if (resetFlags) p.ResetErrorStateFlags();
    p.ClearErrorCodes();
    AskText(HEADER_STME, CMD_STME);
    if (p.SupportsCoErrorState() && !p.LinkGone()) AskText(HEADER_STCE, CMD_STCE);
}

void Tdevice_session::ChangePort(const Tflow&, int port) {
    px->Disconnect();
    Setting().ComPort = port;
    // The choice holds for this run either way; the close saves it again.
    if (!Setting().Save()) Log("Tdevice_session.ChangePort: COM" + std::to_string(port) + " could not be saved to " + Setting().IniPath());
    px->Connect(port, 0, false);
    // Offline until the job has identified the unit on the new port.
    px->dsp.connected = false;
    px->lic.connected = false;
}

bool Tdevice_session::ScanPorts(const Tflow&) { return px->proto.Init(Setting().ComPort, 38400, 0, true); }

TcompareResult Tdevice_session::LoadAgainstUnit(const Tflow&, const std::string& file, const std::string& fileVersion) {
    TcompareResult r;
    if (!px->ReadParameters()) return r;
    r.unitRead = true;
    r.load = px->LoadOverUnitValues(file, fileVersion);
    return r;
}

bool Tdevice_session::ApplyOffline(const Tflow&, const TofflineChoice& choice) {
    return ApplyOfflineChoice(*px, Setting(), choice);
}

bool Tdevice_session::LogIn(const std::string& password) {
    Tlogin_logic login;
    return login.Authenticate(password);
}

void Tdevice_session::Update() {
    // A conversation runs (this update was queued before it paused the job):
    // the next round updates.
    if (TdeviceBusy::Taken()) return;
    {
        TdeviceBusy busy("Tdevice_session.Update");
        const bool connected = px->IsConnected();
        if (connected != wasConnected) {
            wasConnected = connected;
            ResetTexts();
            // The switch position of the next unit is not known.
            // Neither are its newest events.
            if (!connected) {
                plus->ResetSwitchState();
                events->ClearRing();
            }
        }
        if (connected) plus->HwVersion = px->dsp.HwVersion;
        // The versions decide what the controller's firmware supports.
        if (connected && !px->dsp.IsPlus && px->lic.connected) RequestMissingTexts(true);
        clock->Update(connected && !px->StayOffline);
    }
    if (OnUpdate) OnUpdate();
}

void Tdevice_session::MarkUnitGone() {
    const Tlink* link = px->proto.ActiveLink();
    Log(std::string("Tdevice_session: the unit is gone") +
        (link == &Rs232() ? " from COM" + std::to_string(Rs232().Port) : std::string()) +
        "; offline until it answers again");
    px->dsp.connected = false;
    px->lic.connected = false;
    plus->dsp1.Present = false;
    plus->dsp2.Present = false;
    plus->ResetSwitchState();
    events->ClearRing();
}

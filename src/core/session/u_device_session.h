#pragma once
// The device session: the two device objects, the polling job with its hooks
// and the flows both front ends run against the unit. The main window and the
// command line each create one and call it; neither builds device objects.
//
// Every flow that talks to the unit runs inside a Tflow: it holds the
// program-wide device-busy guard and pauses the polling job for its length.
// The session's operations that talk to the unit take the flow as a proof
// that both are held; parts of one flow (a dialog inside the port change that
// scans the ports) run under the flow of the whole.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/u_bt.h"
#include "link/u_busy.h"
#include "link/u_proto.h"
#include "params/u_px710.h"
#include "session/u_ablauf.h"

class Tclock_watch;
class Tconfig_transfer;
class Tevents;
class Tpx710_plus;
class Tseq_manager;
class Twave_plus;
struct TofflineChoice;

// How finding the unit ended.
enum class Tfind {
    Found,          // a unit answered and identified itself
    PortUnusable,   // the named port is missing, excluded, busy or not accessible
    NoAnswer,       // no unit answered (on the named port, or on any port of the search)
    NotIdentified,  // something answered but did not identify itself
    TooOld,         // the unit needs a newer program build
};

struct TfindResult {
    Tfind how = Tfind::NoAnswer;
    int port = 0;                                  // the named port, or where the search found the unit
    TportResult portResult = TportResult::Silent;  // the named port: how opening it ended
    std::vector<int> tried;                        // the search: the ports it tried, in order
    bool Found() const { return how == Tfind::Found; }
};

// How reading the unit and loading a file against it ended.
struct TcompareResult {
    bool unitRead = false;          // false: the unit's parameters could not be read
    TparaLoad load = TparaLoad::Ok; // the file, when the unit was read
};

class Tdevice_session {
public:
    // One device conversation. Takes the device-busy guard when it is free
    // and then pauses the polling job; false when another conversation runs
    // (nothing was paused then). On its end a unit that vanished during the
    // conversation is taken offline before the job resumes.
    class Tflow {
    public:
        Tflow(Tdevice_session& session, const char* name);
        ~Tflow();
        Tflow(const Tflow&) = delete;
        Tflow& operator=(const Tflow&) = delete;
        explicit operator bool() const { return busy.Held(); }

    private:
        Tdevice_session& session;
        TdeviceBusy busy;
    };

    Tdevice_session();
    ~Tdevice_session();
    Tdevice_session(const Tdevice_session&) = delete;
    Tdevice_session& operator=(const Tdevice_session&) = delete;

    Tflow Begin(const char* name) { return Tflow(*this, name); }

    Tpx710& Px() { return *px; }
    Tpx710_plus& Plus() { return *plus; }
    Tablauf& Job() { return *job; }
    // The signal slots of the program (the process-wide audio data) and the
    // configuration transfer on them, its part files in the data folder.
    Tseq_manager& Seq() { return *seq; }
    Tconfig_transfer& Config() { return *config; }
    // The unit's clock: the polling job's clock hooks and the clock timer's check.
    Tclock_watch& ClockWatch() { return *clock; }
    // The PLUS event memory; the polling job keeps its ring of newest events,
    // emptied when the unit goes.
    Tevents& Events() { return *events; }
    // What the polling job last saw; the windows read this.
    TjobSnapshot Snapshot() const { return job->Snapshot(); }

    // The window update of the front end: runs on the UI thread after every
    // round of the polling job, unless a device conversation runs.
    std::function<void()> OnUpdate;
    // The polling job's hooks for the radio link (set by the Bluetooth
    // adapter) and the device clock; unset ones do nothing.
    std::function<bool()> RadioUsable;
    std::function<bool()> HasClock;
    std::function<void()> RefreshClock;
    std::function<void()> ResetClockReading;
    std::function<void()> KeepRadioLink;
    // The radio link of the front end (none: no radio support): the
    // protocol's link for port 0 and the hooks above that keep it. While a
    // unit answers through it its module is stored; while none does, each
    // round runs one step of the search, and a unit whose link dropped is
    // taken offline.
    void AttachRadio(Tbt* bt);

    // Hooks the polling job to the device objects and starts it running.
    void StartJob();
    // Ends the job for good (closing down).
    void EndJob();

    // --- flows; each needs a conversation of its own (the Tflow argument)
    // The search of the program start, from the stored port; no identification
    // (the polling job does that).
    bool SearchAtStart(const Tflow&);
    // The unit of the command line: namedPort >= 0 uses that port only (a
    // port the user names is the one used, never another); otherwise the
    // search from the stored port. Then the DSP identifies itself. A port
    // that gave no unit is closed again.
    TfindResult FindUnit(const Tflow&, int namedPort);
    // A first-generation controller's identification and every version and
    // hardware text still missing, each asked once.
    void ReadVersions(const Tflow&);
    // One text command with half a second to answer; the protocol object
    // takes the answer in.
    void AskText(const Tflow&, int header, uint8_t command) { AskText(header, command); }
    // The two error-state texts asked again (the co-processor's only where its
    // firmware knows the query). resetFlags: the display waits for new answers.
    void RequestErrorStates(const Tflow&, bool resetFlags);
    // Opens another port (no search), stores it as the port of the program
    // and takes the unit offline until the job has identified it there.
    void ChangePort(const Tflow&, int port);
    // The COM scan: the search from the stored port; the port where a unit
    // answered becomes the stored port. False when none answered.
    bool ScanPorts(const Tflow&);
    // Reads the unit's parameters, then loads file into the catalogues with
    // the unit's values as the comparison values: an item of the file then
    // counts as changed exactly when it differs from what the unit holds.
    TcompareResult LoadAgainstUnit(const Tflow&, const std::string& file, const std::string& fileVersion);
    // The versions assumed offline; the job reads them while identifying.
    bool ApplyOffline(const Tflow&, const TofflineChoice& choice);

    // The login of this run: the access level the password gives. False
    // (and the level "refused") when the password is not accepted.
    static bool LogIn(const std::string& password);

    // The polling job's update: the front end's OnUpdate and the version
    // texts of a newly connected unit, unless a conversation runs.
    void Update();

    // The unit's version, hardware and error texts are unknown again and
    // asked anew (its firmware changed).
    void ForgetTexts() { ResetTexts(); }

    // Takes the unit offline at once (the link is gone): both sides count as
    // not connected until the polling job identifies the unit again.
    void MarkUnitGone();

    // How often each text has been asked since the unit came or went; a text
    // is asked at most TEXT_TRIES times per connection.
    static constexpr int TEXT_TRIES = 10;
    enum Ttext { TEXT_MAIN, TEXT_CO, TEXT_HW, TEXT_ERR_MAIN, TEXT_ERR_CO, TEXT_COUNT };

private:
    void AskText(int header, uint8_t command);
    // One request of every text still missing, within its tries.
    void RequestMissingTexts(bool errorStates);
    void ResetTexts();

    std::unique_ptr<Tpx710> px;
    std::unique_ptr<Tpx710_plus> plus;
    std::unique_ptr<Tablauf> job;
    std::unique_ptr<Twave_plus> work;
    std::unique_ptr<Tseq_manager> seq;
    std::unique_ptr<Tconfig_transfer> config;
    std::unique_ptr<Tclock_watch> clock;
    std::unique_ptr<Tevents> events;
    bool jobStarted = false;
    bool wasConnected = false;
    std::array<int, TEXT_COUNT> textTries{};
};

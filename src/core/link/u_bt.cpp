/*
 * Keeps a serial link to a Bluetooth module on top of Tbt_stack. The chosen module's address is
 * kept in a file in the data folder and read back by the constructor. Poll is meant to be called
 * repeatedly: it takes a finished search result, dials the stored or saved address, or starts a
 * new search. UnitAnswered marks the link as alive and stores the address once. Incoming bytes go
 * from the stack's OnData into the ring, and Read and Write only pass while connected.
 */
#include "link/u_bt.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

#include "shell/u_dialog.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_translate.h"

namespace {
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool AskUser(const TbtDevice& d) {
    const std::string text = tr("Bluetooth-Modul gefunden:") + "\n" + (d.name.empty() ? "?" : d.name) + " (" +
                             d.address + ")\n\n" + tr("Mit diesem Modul verbinden?");
    // An empty module name shows as "?".
    return ShowMessageBox(text, tr("Frage"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
}  // namespace

bool Tbt::ValidAddress(const std::string& t) {
    // The form is "(XX:XX:XX:XX:XX:XX)": colons at indices 3, 6, …, 15 and hex digits of either
    // case elsewhere.
    if (t.size() != 19 || t.front() != '(' || t.back() != ')') return false;
    for (size_t i = 1; i < 18; ++i) {
        const bool colon = i % 3 == 0;
        if (colon ? t[i] != ':' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

std::string BtBareAddress(const std::string& parenthesised) {
    return Tbt::ValidAddress(parenthesised) ? Upper(parenthesised.substr(1, 17)) : std::string();
}

std::string BtAddressFromDevicePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // The last path part must be "dev_" followed by 17 characters: "/x/dev_00_1a_7d_da_71_13"
    // gives "00:1A:7D:DA:71:13".
    if (last.size() != 21 || last.compare(0, 4, "dev_") != 0) return {};
    std::string address = last.substr(4);
    for (size_t i = 2; i < address.size(); i += 3) {
        if (address[i] != '_') return {};
        address[i] = ':';
    }
    return BtBareAddress("(" + address + ")");
}

bool BtKnownService(const TbtDevice& d) {
    return std::any_of(d.services.begin(), d.services.end(), [](const std::string& s) {
        const std::string u = Upper(s);
        // Service names match regardless of case.
        return u == "SPP-FB155X" || u == "GENERAL-SPP";
    });
}

Tbt::Tbt(Tbt_stack& s, std::string dataFolder, std::string p)
    : Confirm(AskUser), stack(s), folder(std::move(dataFolder)), pin(std::move(p)) {
    std::ifstream in(FilePath(), std::ios::binary);
    std::string line;
    // Only the first line counts, with trailing blanks and line ends removed.
    if (in && std::getline(in, line)) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (ValidAddress(line)) {
            address = "(" + Upper(line.substr(1, 17)) + ")";
        } else if (!line.empty()) {
            Log("Tbt.Create(): " + FilePath() + " holds no module address, searching anew");
        }
    }
    // The module stored by an earlier run was accepted there.
    if (address != NO_ADDRESS) confirmed.insert(BtBareAddress(address));
    // The handler holds this, which is why the destructor clears it after closing.
    stack.OnData = [this](const uint8_t* data, size_t count) { ring.Put(data, count); };
}

Tbt::~Tbt() {
    // Closed first: a stack that delivers on a thread of its own stops
    // delivering before the ring goes.
    stack.Close();
    stack.OnData = nullptr;
}

int Tbt::PanelState() const {
    // The checks go in order, so a missing radio outranks all else, and a connection outranks
    // connecting and searching.
    if (!HasRadio()) return 1;
    if (IsConnected()) return 2;
    if (IsConnecting()) return 3;
    if (IsDiscovering()) return 4;
    return 0;
}

void Tbt::Connect(const std::string& parenthesised) {
    // connecting holds the bare upper-case address, which PinFor compares against.
    connecting = BtBareAddress(parenthesised);
    retries = 0;
    // Bytes from an earlier link are dropped.
    ring.Clear();
    Log("Tbt.Connect(): connecting to " + parenthesised);
    // A connection that is still up (open but silent) goes first.
    if (stack.State() != TbtClientState::Disconnected) stack.Close();
    stack.Connect(connecting, CONNECT_TIMEOUT);
}

void Tbt::StartInquiry() {
    if (stack.State() != TbtClientState::Disconnected) stack.Close();
    std::vector<TbtDevice> stale;
    // A result left from an earlier search is thrown away, so the next TakeInquiryResult only sees
    // this one.
    stack.TakeInquiryResult(stale);
    if (stack.StartInquiry(INQUIRY_LENGTH)) Log("Tbt.StartInquiry(): searching for a module");
}

bool Tbt::Accepted(const TbtDevice& d) {
    // confirmed and declined are keyed by the upper-case bare address, so the user is asked at
    // most once per module and run.
    const std::string bare = Upper(d.address);
    if (confirmed.count(bare)) return true;
    if (declined.count(bare)) return false;
    // Without a Confirm handler every new module is declined.
    if (Confirm && Confirm(d)) {
        confirmed.insert(bare);
        return true;
    }
    // Not asked again in this run; another module may still be taken.
    declined.insert(bare);
    Log("Tbt.Poll(): module (" + bare + ") not accepted");
    return false;
}

bool Tbt::PickFromInquiry(const std::vector<TbtDevice>& found) {
    for (const TbtDevice& d : found) {
        const std::string parenthesised = "(" + d.address + ")";
        // Devices with a malformed address or an unknown service are skipped without asking, and
        // the first accepted device is dialled.
        if (!ValidAddress(parenthesised) || !BtKnownService(d)) continue;
        if (!Accepted(d)) continue;
        address = "(" + Upper(d.address) + ")";
        Connect(address);
        return true;
    }
    return false;
}

void Tbt::Poll() {
    // Without a radio there is nothing to search or dial.
    if (!HasRadio() || stack.InquiryRunning()) return;
    std::vector<TbtDevice> found;
    if (stack.TakeInquiryResult(found) && PickFromInquiry(found)) return;
    switch (stack.State()) {
    case TbtClientState::Connected:
        // retries counts polls since the unit last answered. After SILENT_POLLS of them the open
        // but silent link is redialled or a new search starts.
        if (retries++ < SILENT_POLLS) return;
        break;
    case TbtClientState::Disconnected: break;
    // Any other state, such as connecting, is left to finish.
    default: return;
    }
    // The stored address is tried once. After that, an address is redialled only once it was
    // saved, meaning a unit answered on it; otherwise a new search starts.
    if (useStored) {
        useStored = false;
        // Nothing stored: no use dialling the empty address.
        if (address != NO_ADDRESS) {
            Connect(address);
            return;
        }
    } else if (saved) {
        Connect(address);
        return;
    }
    StartInquiry();
}

void Tbt::SaveAddress() {
    if (saved) return;
    // saved is set even when nothing is written, so it is attempted once per object, and Poll from
    // then on redials this address.
    saved = true;
    if (!ValidAddress(address) || address == NO_ADDRESS) return;
    if (!WriteFileIfChanged(FilePath(), address + "\r\n")) Log("Tbt.SaveAddress(): " + FilePath() + " could not be written");
}

void Tbt::UnitAnswered() {
    retries = 0;
    SaveAddress();
}

void Tbt::Disconnect() {
    connecting.clear();
    stack.Close();
    ring.Clear();
}

bool Tbt::PinFor(const std::string& addr, std::string& out) const {
    const TbtClientState s = stack.State();
    // The pin is only given out for the address being dialled, in either case, and only while
    // connecting or connected.
    if (connecting.empty() || Upper(addr) != connecting) return false;
    if (s != TbtClientState::Connecting && s != TbtClientState::Connected) return false;
    out = pin;
    return true;
}

uint16_t Tbt::Read(uint8_t* buf, uint16_t max) {
    if (!IsConnected()) return 0;
    return static_cast<uint16_t>(ring.Read(buf, max));
}

void Tbt::Write(const uint8_t* buf, uint16_t count) {
    if (!IsConnected()) return;
    // Bytes received before this write are discarded, so Read returns what came after it.
    ring.Clear();
    stack.Send(buf, count);
}

bool Tbt::WaitReadable(std::chrono::milliseconds timeout) {
    if (!IsConnected()) return false;
    return ring.WaitReadable(timeout);
}

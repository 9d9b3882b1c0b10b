#pragma once
// The radio link to a unit's serial-port module. A step of the search runs
// on every round of the polling job while no unit answers: first the address
// stored in "bt.dat", then inquiries until a module announcing one of the
// known service names is found. A module found by an inquiry is used only
// after the user confirmed it (its name and address in a question): until
// then it gets neither the PIN nor anything the protocol sends. The address
// of the module a unit answered through is stored for the next run.
//
// Poll, SaveAddress, UnitAnswered, Disconnect and PinFor run on the UI
// thread; Read, Write and WaitReadable on the thread of the exchange.
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "link/u_bt_ring.h"
#include "link/u_bt_stack.h"
#include "link/u_link.h"

class Tbt : public Tlink {
public:
    static constexpr const char* NO_ADDRESS = "(00:00:00:00:00:00)";
    static constexpr std::chrono::milliseconds CONNECT_TIMEOUT{8000};
    // Polls with the client connected and no unit answering before the link
    // is opened again.
    static constexpr int SILENT_POLLS = 2;
    // The inquiry's length, in the radio's units of 1.28 s.
    static constexpr int INQUIRY_LENGTH = 10;

    // dataFolder: where "bt.dat" lives (with trailing slash); pin: four
    // digits answered to the pairing request of the module being connected.
    Tbt(Tbt_stack& stack, std::string dataFolder, std::string pin);
    ~Tbt() override;
    Tbt(const Tbt&) = delete;
    Tbt& operator=(const Tbt&) = delete;

    bool HasRadio() const { return stack.HasRadio(); }
    bool IsConnected() const { return stack.State() == TbtClientState::Connected; }
    bool IsConnecting() const { return stack.State() == TbtClientState::Connecting; }
    bool IsDiscovering() const { return stack.InquiryRunning(); }
    // The status bar's state: 1 no radio, 2 connected, 3 connecting, 4 searching, 0 none.
    int PanelState() const;

    // One step of the search-and-connect state machine.
    void Poll();
    // Once per run: "bt.dat" takes the current address.
    void SaveAddress();
    // A unit answered through the link: the silent-poll count starts again
    // and the address is stored.
    void UnitAnswered();
    // Closes the connection.
    void Disconnect();
    // The PIN when address is the module being connected, else false.
    bool PinFor(const std::string& address, std::string& pin) const;

    // "(XX:XX:XX:XX:XX:XX)" with hex digits.
    static bool ValidAddress(const std::string& text);
    // The address in use, "(..)".
    const std::string& Address() const { return address; }
    int RetryCount() const { return retries; }

    // Asks whether a module found by an inquiry may be used. Default: a
    // question through the dialogue port.
    std::function<bool(const TbtDevice&)> Confirm;

    // --- the link under the protocol
    uint16_t Read(uint8_t* buf, uint16_t max) override;
    void Write(const uint8_t* buf, uint16_t count) override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;
    bool Gone() const override { return !IsConnected(); }

private:
    void Connect(const std::string& parenthesised);
    void StartInquiry();
    // Picks the first module of the inquiry that offers a known service and
    // that the user accepts; true when one was picked (and connected).
    bool PickFromInquiry(const std::vector<TbtDevice>& found);
    bool Accepted(const TbtDevice& d);
    std::string FilePath() const { return folder + "bt.dat"; }

    Tbt_stack& stack;
    std::string folder;
    std::string pin;
    std::string address = NO_ADDRESS;
    std::string connecting;  // bare address of the module being connected
    std::set<std::string> confirmed, declined;  // bare, upper case
    Tbt_ring ring;
    int retries = 0;
    bool useStored = true;
    bool saved = false;
};

// The bare form "AA:BB:.." of "(aa:bb:..)", upper case; empty when not valid.
std::string BtBareAddress(const std::string& parenthesised);
// "00:A0:96:12:34:56" from a BlueZ device object path ending in
// "dev_00_A0_96_12_34_56"; empty for anything else.
std::string BtAddressFromDevicePath(const std::string& path);
// True when one of the module's service names is one the units announce.
bool BtKnownService(const TbtDevice& d);

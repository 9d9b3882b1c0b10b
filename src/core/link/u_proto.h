#pragma once
// The frame protocol: the only path to the unit. One exchange at a time; the
// polling job's pause protocol keeps the two threads apart.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/u_hwInfo.h"
#include "link/u_link.h"

enum : int { MODE_BINARY = 1, MODE_ASCII = 2 };
enum : int {
    HEADER_PC_DSP = 1, HEADER_DSP_PC = 2,
    HEADER_PC_LIC = 3, HEADER_LIC_PC = 4,
    HEADER_DSP_LIC = 5, HEADER_LIC_DSP = 6,
    HEADER_VERM = 7, HEADER_NVMM = 11, HEADER_VERC = 9,
    HEADER_STME = 13, HEADER_STCE = 15, HEADER_VAM = 17,
};
// Command numbers of the plain text commands (kept out of the retry loop).
enum : uint8_t { CMD_VERM = 100, CMD_VERC = 101, CMD_NVMM = 102, CMD_STME = 103, CMD_STCE = 104, CMD_VAM = 106 };

using namespace std::chrono_literals;
using Ttimeout = std::chrono::milliseconds;

constexpr int PROTO_BUFFER_SIZE = 5001;
// How often an exchange is repeated after it failed (Transceive, group reads).
constexpr int PROTO_RETRIES = 10;

// Ring of received characters for the text receiver. No overflow check: more
// than 5000 unread bytes overwrite the oldest.
class Treceiver {
public:
    void Put(uint8_t b);
    bool Get(uint8_t& b);
    bool Empty() const { return rd == wr; }
    void Clear() { rd = wr = 0; }

private:
    uint8_t ring[PROTO_BUFFER_SIZE] = {};
    int rd = 0, wr = 0;
};

// How opening one named port ended (InitOnly).
enum class TportResult { Found, Absent, Excluded, Busy, NoAccess, OpenFailed, Silent };

class Tproto {
public:
    Tproto();

    // --- request building and answer reading
    void ClearPayload() { tx_count = 0; }
    void AddByte(uint8_t b);
    void AddWord(uint16_t w);
    void AddLong(uint32_t l);
    uint8_t GetByte(int i) const;
    uint8_t GetNibble(int i, bool high) const;
    uint16_t GetWord(int i) const;
    uint32_t GetLong(int i) const;
    bool Transceive(int mode, int header);
    // One exchange without the repeats of Transceive: for a request whose
    // answer starts a stream of frames, where a blind repeat would take a
    // frame of the running stream for its answer.
    bool TransceiveOnce(int mode, int header) { return Attempt(mode, header); }
    // Discards what the unit still sends until the line was quiet for `quiet`
    // (or `limit` passed): the rest of a stream must not be taken for the
    // answer of the next request.
    void DrainLine(Ttimeout quiet, Ttimeout limit);

    // --- lower operations
    bool transmit_binary(uint8_t header);
    bool receive_binary(Ttimeout t);
    bool transceive_binary(uint8_t header);
    // False when the link is gone after the write (the request did not leave).
    bool transmit_ascii(int h);
    bool receive_ascii(int a, Ttimeout t);
    bool transceive_ascii(int h);
    void FlushReceiver();
    // The last receive_ascii failed because nothing (or no complete line) came in time.
    bool LastReceiveTimedOut = false;
    void SendText(const std::string& text);
    // One line up to its CR (included). False when the cancel flag is set,
    // the link is gone, or the line stays silent for `silence` (each byte that
    // comes restarts the wait): a unit that stopped talking ends the wait too.
    static constexpr Ttimeout LINE_SILENCE{60000};
    bool ReceiveLine(std::string& text, Ttimeout silence = LINE_SILENCE);
    void Close();

    // --- discovery
    bool Init(int port, int baud, int parity, bool search);
    // The named port and no other: no search, no fallback to the ComPort
    // setting, which stays as it is. Found when a unit answered there.
    TportResult InitOnly(int port, int baud, int parity);
    // The ports the last Init or InitOnly opened or tried to open, in order.
    std::vector<int> PortsTried;
    bool IsDspPresent(bool log, bool& isPlus);

    // --- version and state bookkeeping
    void ClearErrorCodes();
    void ResetErrorStateFlags();
    void ResetFirmwareVersions();
    // The five hardware texts become "?"; the board values of the last full
    // hardware answer stay (the forcing and visibility rules read them).
    void ResetHardwareVersions();
    // Texts and board values: another unit may answer now (new search, closed link).
    void ForgetHardwareValues();
    void SetOfflineVersionMain(const std::string& v) { OfflineVersionMain = v; }
    void SetOfflineVersionCo(const std::string& v) { OfflineVersionCo = v; }
    // which: 1 main, 0 co-processor. The device's text when a unit is connected, else the offline one.
    std::string GetFirmwareVersion(int which) const;
    // which: 0 main, 1 co-processor; part 2, 3, 4: major, minor, KNr. -1 when unknown.
    int GetVersionPart(int which, int part) const;
    // 0 IO text, 1..3 its values; 4 PSU, 8 DSP, 12 MB, 16 S likewise. "?" before the
    // first answer; the values (not the texts) outlive ResetHardwareVersions.
    std::string GetHardwareInfo(int index) const;

    // --- feature predicates of the controller firmware
    bool SupportsCoErrorState() const;
    bool SupportsLoweringInfo() const;
    bool SupportsExtendedTones() const;
    bool SupportsCurrentVolume() const;
    bool SupportsPermanentActivation() const;
    bool SupportsPermanentOsFs() const;
    bool SupportsOutput2Networking() const;
    bool SupportsCommitCommand() const;
    bool SupportsGdtVdt() const;
    bool SupportsSsaActivation() const;
    bool SupportsVibActivation() const;
    bool SupportsGreenSignalInput() const;
    bool SupportsDeactivation() const;
    bool SupportsNewFeedback() const;
    bool SupportsNewOutputModes() const;
    bool SupportsOutput3Networking() const;
    bool SupportsToneCheck() const;
    bool SupportsGreenFlashVolume() const { return false; }
    bool SupportsOutputTimes() const { return false; }
    bool HasRtc() const { return RtcPresent && RtcPresent(); }

    // --- the link: the serial object unless Bluetooth is in use or a test installed one
    void SetLink(Tlink* l) { testLink = l; }
    void SetBluetoothLink(Tlink* l) { btLink = l; }
    // Closes the radio link (Close with Bluetooth in use): switching to a COM
    // port must not leave the module connected.
    std::function<void()> CloseBluetooth;
    Tlink* ActiveLink() const;
    // The link under the protocol hung up or failed.
    bool LinkGone() const;

    // --- hooks to the device objects (set by the device object that owns this)
    std::function<bool()> DeviceConnected;   // DSP or controller answered its identification
    std::function<bool()> DspBootMode;       // the DSP runs its boot loader
    std::function<bool()> CancelRequested;   // cancel flag of the firmware update window
    std::function<bool()> RtcPresent;        // the clock object reports a clock

    bool UseBluetooth = false;
    uint8_t rec_buffer[PROTO_BUFFER_SIZE] = {};
    int rec_count = 0;
    uint8_t tx_payload[PROTO_BUFFER_SIZE] = {};
    int tx_count = 0;
    uint8_t cmd = 0;
    Ttimeout RxTimeout{0};
    bool Connected = false;

    std::string m_sVersionMain = "?";
    std::string m_sVersionCo = "?";
    std::string m_sVersionBootloader = "?";
    std::string m_sHwIO = "?", m_sHwPSU = "?", m_sHwDSP = "?", m_sHwMB = "?", m_sHwS = "?";
    std::string m_sErrorCodeMain, m_sErrorCodeCo;
    bool MainErrorStateReceived = false;
    bool CoErrorStateReceived = false;
    std::string OfflineVersionMain, OfflineVersionCo;
    bool NoPermissionShown = false;
    int AsciiTimeoutLogCount = 0;
    int BinaryTimeoutLogCount = 0;

    // Set by IsDspPresent.
    bool FoundBootMode = false;
    uint8_t FoundVersion = 0;

private:
    bool Attempt(int mode, int header);
    // Writes txBuffer; false when the link is gone after the write.
    bool Send();
    bool NoRetry(int header) const;
    void WaitForInput(std::chrono::steady_clock::time_point deadline);
    void PullIntoRing();
    void TimeoutLog(int& counter, const char* line, const char* limitLine);
    bool HandleTextAnswer(int a, const std::string& line);
    bool HandleFrameAnswer(int a, const std::string& line);
    void AfterAnswer(int a, const std::string& line);
    void SetVersionText(const std::string& line, const char* keyword, size_t offset, std::string& target,
                        const char* logPrefix);
    int FirmwarePart(char which, int part) const;

    Tlink* testLink = nullptr;
    Tlink* btLink = nullptr;
    Treceiver receiver;
    std::vector<uint8_t> txBuffer;
    std::vector<uint8_t> rxFrame;
    std::unique_ptr<THwInfo> hwInfo;
};

// Command numbers whose log lines are left out (polled too often to log).
bool IsQuietCommand(uint8_t cmd);

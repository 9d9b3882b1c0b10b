/*
 * Runs request/answer exchanges with the unit over the active link, either as binary frames or as
 * CR-terminated text lines. Callers fill tx_payload with the Add methods, set cmd and RxTimeout,
 * then call Transceive. Transceive repeats failed attempts unless NoRetry or a gone link stops it.
 * Answers land in rec_buffer and rec_count and are read back with the Get methods. Text input
 * passes through the receiver ring, which PullIntoRing fills from the link, while binary answers
 * are read straight into rxFrame. On the UI thread every wait is cut into short slices and UI
 * events are processed between them.
 */
#include "link/u_proto.h"

#include <algorithm>

#include "shell/u_clock.h"
#include "shell/u_dialog.h"
#include "link/u_frame.h"
#include "shell/u_logger.h"
#include "link/u_rs232.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
// While a UI-thread exchange waits, user-interface events run at least this often.
constexpr Ttimeout UI_SLICE{20};

bool OnUiThread() { return Dialog().IsUiThread(); }
}  // namespace

void Treceiver::Put(uint8_t b) {
    ring[wr] = b;
    // The write index wraps modulo PROTO_BUFFER_SIZE, e.g. 5000 goes to 0.
    wr = (wr + 1) % PROTO_BUFFER_SIZE;
}

bool Treceiver::Get(uint8_t& b) {
    if (rd == wr) return false;
    b = ring[rd];
    rd = (rd + 1) % PROTO_BUFFER_SIZE;
    return true;
}

bool IsQuietCommand(uint8_t c) { return c == 14 || c == 25 || c == 27 || c == 35; }

Tproto::Tproto() {
    // The offline version texts are taken from the settings once, at construction.
    OfflineVersionMain = Setting().OfflineMain;
    OfflineVersionCo = Setting().OfflineCo;
    txBuffer.reserve(PROTO_BUFFER_SIZE);
    rxFrame.reserve(PROTO_BUFFER_SIZE);
}

void Tproto::AddByte(uint8_t b) {
    // Bytes beyond PROTO_BUFFER_SIZE are dropped silently.
    if (tx_count < PROTO_BUFFER_SIZE) tx_payload[tx_count++] = b;
}

void Tproto::AddWord(uint16_t w) {
    // Low byte first: AddWord(0x1234) adds 0x34 then 0x12, and AddLong adds its low word first in
    // the same way.
    AddByte(static_cast<uint8_t>(w & 0xFF));
    AddByte(static_cast<uint8_t>(w >> 8));
}

void Tproto::AddLong(uint32_t l) {
    AddWord(static_cast<uint16_t>(l & 0xFFFF));
    AddWord(static_cast<uint16_t>(l >> 16));
}

// Indices outside the buffer read as 0 instead of touching memory past rec_buffer.
uint8_t Tproto::GetByte(int i) const { return (i >= 0 && i < PROTO_BUFFER_SIZE) ? rec_buffer[i] : 0; }

// The nibble is masked but not shifted: the high nibble of 0xAB is 0xA0, not 0x0A.
uint8_t Tproto::GetNibble(int i, bool high) const { return GetByte(i) & (high ? 0xF0 : 0x0F); }

uint16_t Tproto::GetWord(int i) const { return static_cast<uint16_t>(GetByte(i) | (GetByte(i + 1) << 8)); }

// This is the reverse of AddLong: bytes 78 56 34 12 at i give 0x12345678.
uint32_t Tproto::GetLong(int i) const { return static_cast<uint32_t>(GetWord(i + 2)) * 65536u + GetWord(i); }

Tlink* Tproto::ActiveLink() const {
    // A test link wins over Bluetooth, and Bluetooth wins over the serial object.
    if (testLink) return testLink;
    if (UseBluetooth) return btLink;
    return &Rs232();
}

// ---------------------------------------------------------------- exchange

bool Tproto::Attempt(int mode, int header) {
    // Binary mode ignores header and always frames with frame::BINARY_HEADER.
    if (mode == MODE_BINARY) return transceive_binary(frame::BINARY_HEADER);
    return transceive_ascii(header);
}

bool Tproto::NoRetry(int header) const {
    // The listed commands, and every text command (cmd 100 and above), are never repeated; any
    // other command is repeated only while a device is connected or the DSP is in boot mode.
    if (cmd == 14 && header == HEADER_PC_LIC) return true;
    if (cmd == 1 && header == HEADER_PC_DSP) return true;
    switch (cmd) {
    case 8: case 30: case 35: case 25: case 27: case 6: case 99: return true;
    default: break;
    }
    if (cmd >= 100) return true;
    // An unset hook counts as false, so without hooks failed exchanges are not repeated.
    const bool connected = DeviceConnected && DeviceConnected();
    const bool boot = DspBootMode && DspBootMode();
    return !connected && !boot;
}

bool Tproto::LinkGone() const {
    const Tlink* link = ActiveLink();
    return link && link->Gone();
}

bool Tproto::Transceive(int mode, int header) {
    bool ok = Attempt(mode, header);
    // No repeats against a unit that is gone: each would only wait out its time-out.
    for (int n = 0; !ok && n < PROTO_RETRIES && !NoRetry(header) && !LinkGone(); ++n) {
        Log("Tproto.transceive: no answer received for CMD=" + std::to_string(cmd) + ", retry nr.: " + std::to_string(n));
        ok = Attempt(mode, header);
    }
    return ok;
}

void Tproto::WaitForInput(std::chrono::steady_clock::time_point deadline) {
    Tlink* link = ActiveLink();
    auto now = Clock().SteadyNow();
    if (now >= deadline) return;
    // One millisecond is added because duration_cast truncates, e.g. 4.6 ms left becomes 4 + 1 =
    // 5, so the wait does not end just short of the deadline.
    auto left = std::chrono::duration_cast<Ttimeout>(deadline - now) + Ttimeout(1);
    if (OnUiThread()) left = std::min(left, UI_SLICE);
    if (link) link->WaitReadable(left);
}

void Tproto::TimeoutLog(int& counter, const char* line, const char* limitLine) {
    // The first ten time-outs are logged, then one limit line, then nothing until a successful
    // receive resets the counter to 0.
    if (counter < 10) {
        Log(line);
        ++counter;
    } else if (counter == 10) {
        Log(limitLine);
        counter = 11;
    }
}

bool Tproto::transmit_binary(uint8_t header) {
    txBuffer.clear();
    uint8_t x = 0;
    auto put = [&](uint8_t b) {
        txBuffer.push_back(b);
        x ^= b;
    };
    put(header);
    put(cmd);
    // The length field is one byte, so only tx_count & 0xFF payload bytes are sent, e.g. 260
    // queued bytes send 4.
    const int n = tx_count & 0xFF;
    put(static_cast<uint8_t>(n));
    for (int i = 0; i < n; ++i) put(tx_payload[i]);
    // The checksum XORs header, cmd, length and payload, so XOR over the complete frame is 0.
    txBuffer.push_back(x);
    return Send();
}

bool Tproto::receive_binary(Ttimeout t) {
    const bool ui = OnUiThread();
    auto deadline = Clock().SteadyNow() + t;
    // Three bytes are expected until the length byte at index 2 arrives; then the frame is length
    // + 4 bytes (header, cmd, length, payload, checksum), e.g. length 5 gives 9.
    size_t expected = 3;
    rxFrame.clear();
    uint8_t chunk[MAX_READ];
    Tlink* link = ActiveLink();
    while (Clock().SteadyNow() < deadline && rxFrame.size() < expected) {
        if (ui) Dialog().ProcessEvents();
        uint16_t n = link ? link->Read(chunk, MAX_READ) : 0;
        if (n == 0) {
            if (link && link->Gone()) break;
            WaitForInput(deadline);
            continue;
        }
        rxFrame.insert(rxFrame.end(), chunk, chunk + n);
        if (rxFrame.size() >= 3) expected = static_cast<size_t>(rxFrame[2]) + 4;
        // Each chunk restarts the time-out, so t limits the silence between chunks, not the whole
        // answer.
        deadline = Clock().SteadyNow() + t;
    }
    if (rxFrame.size() < expected) {
        TimeoutLog(BinaryTimeoutLogCount,
                   ("Tproto.receive_binary: timeout! (cmd=" + std::to_string(cmd) + ")").c_str(),
                   "Tproto.receive_binary: timeout log limit reached");
        return false;
    }
    BinaryTimeoutLogCount = 0;
    if (rxFrame.size() > expected) {
        // Bytes beyond the answer: what follows is not ours, so the exchange is void.
        while (link && link->Read(chunk, MAX_READ) > 0) {
        }
        Log("Tproto.receive_binary: surplus bytes after answer: " + frame::HexDump(rxFrame.data(), rxFrame.size()));
        return false;
    }
    return true;
}

bool Tproto::transceive_binary(uint8_t header) {
    if (!transmit_binary(header)) return false;
    // A zero RxTimeout means no answer is awaited, and sending counts as success.
    if (RxTimeout.count() == 0) return true;
    if (!receive_binary(RxTimeout)) return false;
    const size_t n = rxFrame[2];
    // The answer must echo the header and cmd, and XOR over its n + 4 bytes must be 0.
    if (rxFrame[0] != header || rxFrame[1] != cmd || frame::Xor(rxFrame.data(), n + 4) != 0) {
        Log("Tproto.transceive_binary: invalid answer: " + frame::HexDump(rxFrame.data(), rxFrame.size()));
        return false;
    }
    rec_count = static_cast<int>(n);
    // The payload plus the checksum byte (n + 1 bytes) are copied, while rec_count holds only n.
    std::copy(rxFrame.begin() + 3, rxFrame.begin() + 3 + static_cast<long>(n) + 1, rec_buffer);
    return true;
}

// ---------------------------------------------------------------- text frames

namespace {
const char* PrefixOf(int h) {
    switch (h) {
    case HEADER_PC_DSP: return "bc";
    case HEADER_DSP_PC: return "cb";
    case HEADER_PC_LIC: return "ac";
    case HEADER_LIC_PC: return "ca";
    case HEADER_DSP_LIC: return "ab";
    case HEADER_LIC_DSP: return "ba";
    case HEADER_VERM: return "verm";
    case HEADER_VERC: return "verc";
    case HEADER_NVMM: return "nvmm read addr=10 len=10";
    case HEADER_STME: return "stme";
    case HEADER_STCE: return "stce";
    case HEADER_VAM: return "vam";
    default: return "";
    }
}

// The access-level frame carries the first characters of the password.
std::string LoggableText(const std::string& text, uint8_t cmd) {
    // Only cmd 18 is masked: every character after the first eight is replaced by '*', keeping the
    // length.
    if (cmd != 18 || text.size() <= 8) return text;
    return text.substr(0, 8) + std::string(text.size() - 8, '*');
}
}  // namespace

bool Tproto::transmit_ascii(int h) {
    std::string text;
    // Headers below HEADER_VERM build a frame from prefix, cmd and payload; the text-command
    // headers send just their prefix text.
    if (h < HEADER_VERM) {
        const int n = tx_count & 0xFF;
        text = frame::EncodeAscii(PrefixOf(h), cmd, tx_payload, static_cast<size_t>(n));
        // The last character of the encoded text is dropped, and frame::CR is appended only after
        // logging, so the logged line carries no CR.
        text.pop_back();
    } else {
        text = PrefixOf(h);
    }
    if (!IsQuietCommand(cmd)) Log("Tproto.transmit_ascii: trans_str: " + LoggableText(text, cmd));
    text += static_cast<char>(frame::CR);
    txBuffer.assign(text.begin(), text.end());
    return Send();
}

bool Tproto::Send() {
    Tlink* link = ActiveLink();
    if (link) link->Write(txBuffer.data(), static_cast<uint16_t>(txBuffer.size()));
    // A write that failed on a line that hung up leaves the link gone: the
    // request never reached the unit, whether or not an answer was expected.
    if (link && link->Gone()) {
        Log("Tproto: the unit is gone, CMD=" + std::to_string(cmd) + " was not sent");
        return false;
    }
    return true;
}

bool Tproto::transceive_ascii(int h) {
    if (!transmit_ascii(h)) return false;
    // Odd request headers 1 to 17 expect the next even header as the answer, e.g. HEADER_PC_DSP
    // (1) expects 2 and HEADER_VERM (7) expects 8; any other header passes 0.
    const int answer = (h % 2 == 1 && h >= 1 && h <= 17) ? h + 1 : 0;
    return receive_ascii(answer, RxTimeout);
}

void Tproto::PullIntoRing() {
    Tlink* link = ActiveLink();
    if (!link) return;
    uint8_t chunk[MAX_READ];
    uint16_t n;
    while ((n = link->Read(chunk, MAX_READ)) > 0)
        for (uint16_t i = 0; i < n; ++i) receiver.Put(chunk[i]);
}

bool Tproto::receive_ascii(int a, Ttimeout t) {
    LastReceiveTimedOut = false;
    // A zero time-out awaits nothing, returns true without reading, and leaves LastReceiveTimedOut
    // false.
    if (t.count() == 0) return true;
    const bool ui = OnUiThread();
    auto deadline = Clock().SteadyNow() + t;
    std::string line;
    bool complete = false;
    while (!complete && Clock().SteadyNow() < deadline) {
        if (ui) Dialog().ProcessEvents();
        PullIntoRing();
        uint8_t c;
        // Reading stops at the CR, leaving any later bytes in the ring for the next receive.
        while (!complete && receiver.Get(c)) {
            // Characters past PROTO_BUFFER_SIZE are dropped from line but still restart the
            // deadline and can end it with a CR.
            if (line.size() < PROTO_BUFFER_SIZE) line += static_cast<char>(c);
            deadline = Clock().SteadyNow() + t;
            complete = (c == frame::CR);
        }
        if (!complete) {
            if (LinkGone()) break;
            WaitForInput(deadline);
        }
    }
    if (!complete) {
        LastReceiveTimedOut = true;
        TimeoutLog(AsciiTimeoutLogCount, "Tproto.receive_ascii: timeout!", "Tproto.receive_ascii: timeout log limit reached");
        return false;
    }
    AsciiTimeoutLogCount = 0;
    // Even answers 8 to 18 (the text commands) go to HandleTextAnswer; frame answers and 0 go to
    // HandleFrameAnswer.
    const bool ok = (a >= 8 && a <= 18 && a % 2 == 0) ? HandleTextAnswer(a, line) : HandleFrameAnswer(a, line);
    if (ok) AfterAnswer(a, line);
    return ok;
}

bool Tproto::HandleFrameAnswer(int a, const std::string& line) {
    frame::TasciiFrame f;
    switch (frame::DecodeAscii(line, PrefixOf(a), cmd, f)) {
    case frame::TasciiError::TooShort:
        Log("Tproto.receive_ascii: received string: too short (< 9)!");
        return false;
    case frame::TasciiError::NoHeader:
        Log("Tproto.receive_ascii: received string: header not found!");
        return false;
    case frame::TasciiError::WrongCommand:
        Log("Tproto.receive_ascii: received string: wrong command found!");
        return false;
    case frame::TasciiError::BadChecksum:
        Log("Tproto.receive_ascii: received string: wrong checksum!");
        return false;
    case frame::TasciiError::ShortPayload:
        // The length field promises more than the line carries: the rest would be stale bytes.
        Log("Tproto.receive_ascii: received string: payload shorter than its length field!");
        return false;
    case frame::TasciiError::None: break;
    }
    // rec_count takes the decoded length field, and the decoded payload bytes are copied to the
    // start of rec_buffer.
    rec_count = f.length;
    std::copy(f.payload.begin(), f.payload.end(), rec_buffer);
    return true;
}

void Tproto::AfterAnswer(int a, const std::string& line) {
    // The error refresh is enabled only after the main error state came in, and also the
    // co-processor's unless its firmware lacks that state.
    const bool refresh = MainErrorStateReceived && (CoErrorStateReceived || !SupportsCoErrorState());
    Dialog().Notify(Tnotify::ErrorRefreshEnabled, refresh ? "1" : "0");
    std::string shown = line;
    if (!shown.empty() && shown.back() == static_cast<char>(frame::CR)) shown.pop_back();
    if (!IsQuietCommand(cmd))
        Log("Tproto.receive_ascii: rec_str: " + shown + ", rec_header_index: " + std::to_string(a));
    // For cmd 2, an answer ending in '2' shows the no-permission message at most once per Tproto,
    // since NoPermissionShown is not reset here.
    if (cmd == 2 && !shown.empty() && shown.back() == '2' && !NoPermissionShown) {
        NoPermissionShown = true;
        ShowMessageBox(tr("Fehler beim Schreiben der Parameter.") + " " + tr("Keine Berechtigung."), tr("Hinweis"),
                       MB_OK | MB_ICONINFORMATION);
    }
}

void Tproto::FlushReceiver() {
    // Pulling before clearing discards the bytes still waiting at the link as well as those
    // already in the ring.
    PullIntoRing();
    receiver.Clear();
}

void Tproto::DrainLine(Ttimeout quiet, Ttimeout limit) {
    const bool ui = OnUiThread();
    const auto end = Clock().SteadyNow() + limit;
    auto quietUntil = Clock().SteadyNow() + quiet;
    // The ring is cleared, and bytes read in the loop below are thrown away without entering it.
    receiver.Clear();
    Tlink* link = ActiveLink();
    uint8_t chunk[MAX_READ];
    for (;;) {
        if (ui) Dialog().ProcessEvents();
        const auto now = Clock().SteadyNow();
        if (now >= end) break;
        // Any incoming data restarts the quiet window; the loop ends when quiet passes without
        // data, when limit passes, or when the link is gone.
        if (link && link->Read(chunk, MAX_READ) > 0) {
            quietUntil = now + quiet;
            continue;
        }
        if (now >= quietUntil || (link && link->Gone())) break;
        WaitForInput(std::min(quietUntil, end));
    }
}

void Tproto::SendText(const std::string& text) {
    if (Tlink* link = ActiveLink())
        link->Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF)));
}

bool Tproto::ReceiveLine(std::string& text, Ttimeout silence) {
    text.clear();
    const bool ui = OnUiThread();
    auto deadline = Clock().SteadyNow() + silence;
    for (;;) {
        // The cancel flag is checked at the start of each round, before any reading.
        if (CancelRequested && CancelRequested()) return false;
        if (ui) Dialog().ProcessEvents();
        PullIntoRing();
        uint8_t c;
        bool came = false;
        while (receiver.Get(c)) {
            came = true;
            if (text.size() < PROTO_BUFFER_SIZE) text += static_cast<char>(c);
            if (c == frame::CR) return true;
        }
        if (LinkGone()) return false;
        const auto now = Clock().SteadyNow();
        // The silence window restarts only in a round where bytes came.
        if (came) deadline = now + silence;
        if (now >= deadline) {
            Log("Tproto.ReceiveLine: no line end within " + std::to_string(silence.count()) + " ms, " +
                std::to_string(text.size()) + " characters received");
            return false;
        }
        // Each wait lasts at most 100 ms, so the cancel flag and UI events are looked at at least
        // that often.
        WaitForInput(std::min(deadline, now + Ttimeout(100)));
    }
}

void Tproto::Close() {
    // With Bluetooth in use and no CloseBluetooth hook set, no link is closed, yet Connected is
    // still cleared.
    if (!UseBluetooth) Rs232().Close();
    else if (CloseBluetooth) CloseBluetooth();
    Connected = false;
    // Hardware values are forgotten because another unit may answer after the link is reopened.
    ForgetHardwareValues();
}

/*
 * Cuts a byte stream into requests. Feed appends to the private buffer and Drain calls Next until
 * it reports NeedMore, so an unfinished frame stays buffered for the next Feed. Next chooses by
 * the first byte: the binary header goes to NextBinary, a printable byte to NextLine, and anything
 * else is dropped and counted in garbageBytes. Resync drops the head byte itself to get past a
 * frame that can no longer complete.
 */
#include "sim_splitter.h"

#include "link/u_frame.h"

namespace {

const char* const KEYWORDS[] = {"verm", "verc", "nvmm read addr=10 len=10", "stme", "stce", "vam"};

// Longest text frame: prefix, checksum, command, length, 255 payload pairs.
constexpr size_t MAX_LINE = 8 + 2 * 255;

bool Printable(uint8_t b) { return b >= 0x20 && b < 0x7F; }

}  // namespace

// Text requests count under the keyword up to its first space, so the nvmm line counts as
// text:nvmm; a keyword without a space is used whole.
std::string Trequest::Key() const {
    switch (kind) {
    case Tkind::Binary: return "bin:" + std::to_string(cmd);
    case Tkind::AsciiDsp: return "bc:" + std::to_string(cmd);
    case Tkind::AsciiLic: return "ac:" + std::to_string(cmd);
    case Tkind::Text: return "text:" + keyword.substr(0, keyword.find(' '));
    }
    return "?";
}

std::vector<Trequest> Tsplitter::Feed(const uint8_t* data, size_t n) {
    buf.insert(buf.end(), data, data + n);
    return Drain();
}

// Drain has stopped at a NeedMore, so each pass drops the head byte as garbage and drains again; a
// complete frame that began inside the dead one is still found, and the buffer always ends empty.
std::vector<Trequest> Tsplitter::Resync() {
    std::vector<Trequest> out;
    while (!buf.empty()) {
        ++garbageBytes;
        Drop(1);
        for (Trequest& r : Drain()) out.push_back(std::move(r));
    }
    return out;
}

std::vector<Trequest> Tsplitter::Drain() {
    std::vector<Trequest> out;
    while (!buf.empty()) {
        Trequest r;
        const Tstep step = Next(r);
        // NeedMore leaves the partial frame in buf for the next Feed; a Skip has already dropped
        // bytes, so the loop goes on.
        if (step == Tstep::NeedMore) break;
        if (step == Tstep::Frame) out.push_back(std::move(r));
    }
    return out;
}

void Tsplitter::Drop(size_t n) { buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n)); }

Tsplitter::Tstep Tsplitter::Next(Trequest& out) {
    if (buf[0] == frame::BINARY_HEADER) return NextBinary(out);
    if (Printable(buf[0])) return NextLine(out);
    ++garbageBytes;
    Drop(1);
    return Tstep::Skip;
}

Tsplitter::Tstep Tsplitter::NextBinary(Trequest& out) {
    size_t len = 0;
    switch (frame::ScanBinary(buf.data(), buf.size(), len)) {
    case frame::Tscan::NeedMore: return Tstep::NeedMore;
    case frame::Tscan::Invalid:
        // Header and length were right, the check byte was not: the whole frame goes.
        ++rejected;
        Drop(len);
        return Tstep::Skip;
    case frame::Tscan::Valid: break;
    }
    out.kind = Trequest::Tkind::Binary;
    out.cmd = buf[1];
    // The payload lies between the first three bytes and the final check byte, e.g. len 6 gives
    // buf[3] and buf[4].
    out.payload.assign(buf.begin() + 3, buf.begin() + static_cast<std::ptrdiff_t>(len) - 1);
    Drop(len);
    return Tstep::Frame;
}

Tsplitter::Tstep Tsplitter::NextLine(Trequest& out) {
    size_t end = 0;
    while (end < buf.size() && buf[end] != frame::CR) {
        // This is tested before the carriage return at the next position is looked at, so a line
        // may hold at most MAX_LINE characters before its carriage return.
        if (!Printable(buf[end]) || end >= MAX_LINE) {
            // Not a line after all: resynchronise one byte further on.
            ++garbageBytes;
            Drop(1);
            return Tstep::Skip;
        }
        ++end;
    }
    if (end == buf.size()) return Tstep::NeedMore;
    const std::string line(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(end) + 1);  // with CR
    // text is the line without its carriage return. A line is a known text command when it has at
    // least four characters, starts with fw and has a blank as its fourth character, or when it
    // equals one of the KEYWORDS exactly.
    const std::string text = line.substr(0, end);
    // The controller boot loader's update lines ("fwb ...", "fwd ..."): checked there.
    bool known = text.size() > 3 && text.rfind("fw", 0) == 0 && text[3] == ' ';
    for (const char* k : KEYWORDS) known = known || text == k;
    if (known) {
        out.kind = Trequest::Tkind::Text;
        out.keyword = text;
        Drop(end + 1);
        return Tstep::Frame;
    }
    const bool dsp = text.rfind("bc", 0) == 0, lic = text.rfind("ac", 0) == 0;
    if (!dsp && !lic) {
        ++garbageBytes;
        Drop(1);
        return Tstep::Skip;
    }
    frame::TasciiFrame f;
    const frame::TasciiError e = frame::DecodeAscii(line, dsp ? "bc" : "ac", -1, f);
    // The line is removed whole before the checks, so a damaged frame counts once in rejected and
    // is not resynchronised byte by byte. For example, length 3 needs exactly 3 payload bytes and
    // 8 + 6 = 14 characters before the carriage return.
    Drop(end + 1);
    // A frame whose length field promises more pairs than the line holds is damaged too.
    if (e != frame::TasciiError::None || f.payload.size() != f.length || end != 8 + 2u * f.length) {
        ++rejected;
        return Tstep::Skip;
    }
    out.kind = dsp ? Trequest::Tkind::AsciiDsp : Trequest::Tkind::AsciiLic;
    out.cmd = f.cmd;
    out.payload = std::move(f.payload);
    return Tstep::Frame;
}

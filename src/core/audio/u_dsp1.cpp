/*
 * Reads DSP 1's status block, extended status block and six channel blocks into the fixed arrays
 * of Tdsp1 through one shared ReadBlock, each sent directly with a 300 ms answer timeout.
 * StatusWord reads little-endian words back from the held status block.
 */
#include "audio/u_dsp1.h"

Tdsp1::Tdsp1(Tproto& p) : Tproto_dsp(p, false) {}

// A block is taken only whole: a short answer would leave half of the old one.
bool Tdsp1::ReadBlock(uint8_t command, int payloadByte, uint8_t* dst, int size) {
    // A negative payloadByte sends the command without payload; on a failed or short answer dst
    // keeps its old bytes.
    BeginCommand(command);
    if (payloadByte >= 0) AddByte(static_cast<uint8_t>(payloadByte));
    int len = 0;
    if (!SendCommand(300, len) || len < size) return false;
    GetBytes(0, dst, size);
    return true;
}

bool Tdsp1::ReadStatus() { return ReadBlock(12, -1, StatusBlock.data(), static_cast<int>(StatusBlock.size())); }

bool Tdsp1::ReadExtStatus() { return ReadBlock(18, -1, ExtStatusBlock.data(), static_cast<int>(ExtStatusBlock.size())); }

bool Tdsp1::ReadChannelBlock(int index) {
    if (index < 0 || index > 5) return false;
    auto& block = ChannelBlocks[static_cast<size_t>(index)];
    return ReadBlock(35, index, block.data(), static_cast<int>(block.size()));
}

uint16_t Tdsp1::StatusWord(int offset) const {
    // Offset 183 would need byte 184 of the 184-byte block, so it yields 0, like a negative
    // offset.
    if (offset < 0 || offset + 1 >= static_cast<int>(StatusBlock.size())) return 0;
    return static_cast<uint16_t>(StatusBlock[static_cast<size_t>(offset)] | (StatusBlock[static_cast<size_t>(offset) + 1] << 8));
}

#pragma once
// DSP 1 of the second-generation unit: status blocks and channel blocks read
// by the polling job, and the sequence store it keeps.
#include <array>
#include <cstdint>

#include "audio/u_codec.h"
#include "audio/u_proto_dsp.h"
#include "audio/u_seq.h"

class Tdsp1 : public Tproto_dsp {
public:
    explicit Tdsp1(Tproto& proto);

    bool ReadStatus();                // command 12: 184 bytes
    bool ReadExtStatus();             // command 18: 22 bytes
    bool ReadChannelBlock(int index); // command 35: 60 bytes, index 0..5

    // Unsigned 16-bit little-endian word of the status block.
    uint16_t StatusWord(int offset) const;

    std::array<uint8_t, 184> StatusBlock{};
    std::array<uint8_t, 22> ExtStatusBlock{};
    std::array<std::array<uint8_t, 60>, 6> ChannelBlocks{};
    Tcodec codec;
    // The sequence store (descriptor table and samples).
    Tseq seq{*this};

private:
    bool ReadBlock(uint8_t command, int payloadByte, uint8_t* dst, int size);
};

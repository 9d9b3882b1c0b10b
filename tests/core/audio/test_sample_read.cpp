// Reading first-generation samples back: every command 14 asks the DSP for a
// whole block of 80 bytes, and only the bytes of the signal are kept.
#include <gtest/gtest.h>

#include "script_link.h"
#include "test_support.h"
#include "link/u_frame.h"
#include "params/u_px710.h"

namespace {
using Bytes = ScriptLink::Bytes;

constexpr uint32_t FLASH_BYTES = 0x200000;

// A DSP board that answers command 14 from a flash image whose byte at
// address a is (a * 7 + a / 256) & 0xFF, and records what each read asked for.
struct FlashReads : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tpx710 px;
    std::vector<std::pair<uint32_t, int>> asked;  // address, byte count

    static uint8_t At(uint32_t a) { return static_cast<uint8_t>(a * 7 + a / 256); }
    static int16_t Sample(uint32_t a) { return static_cast<int16_t>(At(a) | (At(a + 1) << 8)); }

    FlashReads() {
        px.proto.SetLink(&link);
        link.responder = [this](const Bytes& w) -> std::vector<Bytes> {
            if (w.size() < 9 || w[1] != 14) return {};
            const int n = w[3];
            const uint32_t address = w[4] | (w[5] << 8) | (w[6] << 16) | (uint32_t{w[7]} << 24);
            asked.emplace_back(address, n);
            // A unit answers only for bytes inside its flash.
            if (uint64_t{address} + static_cast<uint64_t>(n) > FLASH_BYTES) return {};
            Bytes payload;
            for (int i = 0; i < n; ++i) payload.push_back(At(address + static_cast<uint32_t>(i)));
            return {frame::EncodeBinary(14, payload.data(), payload.size())};
        };
    }
};
}  // namespace

TEST_F(FlashReads, EveryReadAsksEightyBytesAndKeepsTheSignalsOwn) {
    struct Case {
        uint32_t address;
        uint32_t samples;
        std::vector<std::pair<uint32_t, int>> reads;
    };
    const uint32_t top = FLASH_BYTES - 82;  // a signal of 41 samples that ends at the top of the flash
    const Case cases[] = {
        {100 * 512, 41, {{51200, 80}, {51280, 80}}},                 // the last block holds one sample of it
        {100 * 512, 40, {{51200, 80}}},
        {100 * 512, 1, {{51200, 80}}},
        {top, 41, {{top, 80}, {top + 80, 2}}},                        // no read reaches past the flash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        asked.clear();
        std::vector<int16_t> read;
        ASSERT_TRUE(px.dsp.flash.ReadSamples(c.address, c.samples, read));
        EXPECT_EQ(asked, c.reads);
        ASSERT_EQ(read.size(), c.samples);
        for (uint32_t i = 0; i < c.samples; ++i) ASSERT_EQ(read[i], Sample(c.address + 2 * i)) << i;
    }
}

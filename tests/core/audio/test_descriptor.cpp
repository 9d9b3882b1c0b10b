// The sequence descriptors of both generations and how the second-generation
// table fills the signal slots.
#include <gtest/gtest.h>

#include "audio/u_descriptor.h"

namespace {

// Each field gets a distinct value, so a field at the wrong offset or swapped with another shows
// up in the layout checks; the Ä checks the code page of the name bytes.
Tsequence Sample() {
    Tsequence q;
    q.name = "Freigabe Ä 1";
    q.version = "01.25.31";
    q.length = 0x1234;
    q.samples = 0x000ABCDE;
    q.address = 0x00012C00;
    q.pause = 250;
    q.reserved = 0x5A;
    q.gain = 23;
    q.typ = 1;
    q.present = 1;
    for (int k = 0; k < TIME_SLOTS; ++k) q.matrix[k] = static_cast<uint8_t>(k * 3);
    for (int v = 0; v < VOICES; ++v) {
        q.amplitude[v] = static_cast<uint8_t>(10 + v);
        q.frequency[v] = static_cast<uint16_t>(800 + 100 * v);
    }
    return q;
}

// Reads n bytes at p as a little-endian number, shifting the highest byte in first.
uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Builds a raw second-generation descriptor from fields given in Tdesc2_fields order, which
// DecodeDesc2 returns in the tests below.
Tdesc2 Desc2(uint16_t id, uint8_t type, uint8_t active, int16_t gain, uint32_t samples, uint32_t pause,
             const std::string& name) {
    return EncodeDesc2({id, type, active, gain, samples, pause, name});
}

}  // namespace

TEST(Descriptor, FirstGenerationLayout) {
    const Tsequence q = Sample();
    const Tdesc1 raw = EncodeDesc1(q);
    // The Ä is written as the single Windows-1252 byte 0xC4, so the twelve characters fill twelve
    // bytes and byte 12 is the terminating 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data()), 12), "Freigabe \xC4 1");
    EXPECT_EQ(raw[12], 0);
    // After the 20-byte name come length (2 bytes at 20), samples (4 at 22), address (4 at 26) and
    // pause (2 at 30), then reserved, gain, typ and present, one byte each, at 32 to 35.
    EXPECT_EQ(Le(&raw[20], 2), 0x1234u);
    EXPECT_EQ(Le(&raw[22], 4), 0x000ABCDEu);
    EXPECT_EQ(Le(&raw[26], 4), 0x00012C00u);
    EXPECT_EQ(Le(&raw[30], 2), 250u);
    EXPECT_EQ(raw[32], 0x5A);
    EXPECT_EQ(raw[33], 23);
    EXPECT_EQ(raw[34], 1);
    EXPECT_EQ(raw[35], 1);
    // The matrix takes bytes 36 to 135, one per time slot; the amplitudes take 136 to 143, and the
    // frequencies are 2-byte words from 144, so voice 7 sits at 158.
    EXPECT_EQ(raw[36], 0);
    EXPECT_EQ(raw[36 + 99], static_cast<uint8_t>(99 * 3));
    EXPECT_EQ(raw[136], 10);
    EXPECT_EQ(raw[143], 17);
    EXPECT_EQ(Le(&raw[144], 2), 800u);
    EXPECT_EQ(Le(&raw[158], 2), 1500u);

    Tsequence back;
    back.version = "kept";
    DecodeDesc1(raw, back);
    Tsequence expected = q;
    expected.version = "kept";  // not part of the descriptor
    EXPECT_EQ(back.name, expected.name);
    EXPECT_EQ(back.version, expected.version);
    EXPECT_EQ(back.length, expected.length);
    EXPECT_EQ(back.samples, expected.samples);
    EXPECT_EQ(back.address, expected.address);
    EXPECT_EQ(back.pause, expected.pause);
    EXPECT_EQ(back.reserved, expected.reserved);
    EXPECT_EQ(back.gain, expected.gain);
    EXPECT_EQ(back.typ, expected.typ);
    EXPECT_EQ(back.present, expected.present);
    EXPECT_EQ(back.matrix, expected.matrix);
    EXPECT_EQ(back.amplitude, expected.amplitude);
    EXPECT_EQ(back.frequency, expected.frequency);
}

TEST(Descriptor, FirstGenerationNameGoesOutWithNineteenCharacters) {
    Tsequence q;
    q.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Tdesc1 raw = EncodeDesc1(q);
    // Encoding keeps room for a terminating 0: the 26 letters go out as the first 19, with a 0 at
    // byte 19, while decoding accepts all 20 bytes when no 0 ends the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data()), 19), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(raw[19], 0);

    // A device name filling all 20 bytes is read whole.
    Tdesc1 full{};
    for (int i = 0; i < 20; ++i) full[i] = static_cast<uint8_t>('a' + i);
    Tsequence r;
    DecodeDesc1(full, r);
    EXPECT_EQ(r.name, "abcdefghijklmnopqrst");
}

// In erased flash every byte is 0xFF; decoding clamps samples and address to their upper limits,
// while length keeps the raw 0xFFFF.
TEST(Descriptor, ErasedFlashIsClamped) {
    Tdesc1 erased;
    erased.fill(0xFF);
    Tsequence q;
    DecodeDesc1(erased, q);
    EXPECT_EQ(q.samples, 0xFFF00u);
    EXPECT_EQ(q.address, 0x1FFE00u);
    EXPECT_EQ(q.length, 0xFFFF);
    std::string twenty_y;
    for (int i = 0; i < 20; ++i) twenty_y += "ÿ";  // 0xFF in Windows-1252, no terminating 0
    EXPECT_EQ(q.name, twenty_y);

    // Bytes 22 to 24 give samples 0x0FFF00, equal to the limit, so it is kept; bytes 26 to 28 give
    // address 0x1FFE01, one above the limit, so it is clamped to 0x1FFE00.
    Tdesc1 edge{};
    edge[22] = 0x00; edge[23] = 0xFF; edge[24] = 0x0F;  // exactly the limit stays
    edge[26] = 0x01; edge[27] = 0xFE; edge[28] = 0x1F;  // one above the limit
    DecodeDesc1(edge, q);
    EXPECT_EQ(q.samples, 0xFFF00u);
    EXPECT_EQ(q.address, 0x1FFE00u);
}

TEST(Descriptor, SecondGenerationLayout) {
    // Offsets: id word at 0, type at 2, active at 4, gain at 6 as signed tenths of a dB, samples
    // at 8, pause at 12, a zero word at 16 and the name from 18; bytes 3 and 5 stay 0, as does
    // every byte after the name.
    const Tdesc2 raw = Desc2(0x1309, 3, 1, -15, 0x00012345, 5859, "Orientierung");
    EXPECT_EQ(Le(&raw[0], 2), 0x1309u);
    EXPECT_EQ(raw[2], 3);
    EXPECT_EQ(raw[3], 0);
    EXPECT_EQ(raw[4], 1);
    EXPECT_EQ(raw[5], 0);
    EXPECT_EQ(Le(&raw[6], 2), 0xFFF1u);  // -15 tenths of a dB
    EXPECT_EQ(Le(&raw[8], 4), 0x00012345u);
    EXPECT_EQ(Le(&raw[12], 4), 5859u);
    EXPECT_EQ(Le(&raw[16], 2), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&raw[18]), 12), "Orientierung");
    for (size_t i = 18 + 12; i < DESC2_SIZE; ++i) EXPECT_EQ(raw[i], 0) << i;

    const Tdesc2_fields f = DecodeDesc2(raw);
    EXPECT_EQ(f.id, 0x1309);
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(f.active, 1);
    EXPECT_EQ(f.gain, -15);
    EXPECT_EQ(f.samples, 0x00012345u);
    EXPECT_EQ(f.pause, 5859u);
    EXPECT_EQ(f.name, "Orientierung");
}

TEST(Descriptor, SecondGenerationNamesAndUnusedBytes) {
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    // A new descriptor takes 20 characters (no terminating 0 then) ...
    const Tdesc2 created = Desc2(9, 1, 1, 0, 1, 1, name25);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&created[18]), 20), name25.substr(0, 20));
    EXPECT_EQ(DecodeDesc2(created).name, name25.substr(0, 20));

    // ... a rename 19 and a 0, and leaves the bytes the program does not use.
    Tdesc2 device;
    device.fill(0xEE);
    Tdesc2_fields f = DecodeDesc2(device);
    f.name = name25;
    // Index 0 converts to -200 tenths, which lands at offset 6 as the 16-bit two's complement of
    // -200.
    f.gain = GainIndexToTenths(0);
    // With a limit of 19, WriteDesc2Fields writes only its own fields: bytes 3, 5, 16 and 17, and
    // byte 38 after the 0 that ends the name, keep the 0xEE fill.
    WriteDesc2Fields(device, f, 19);
    EXPECT_EQ(DecodeDesc2(device).name, name25.substr(0, 19));
    EXPECT_EQ(device[18 + 19], 0);
    EXPECT_EQ(Le(&device[6], 2), static_cast<uint16_t>(-200));
    for (size_t i : {3u, 5u, 16u, 17u, 38u, 57u}) EXPECT_EQ(device[i], 0xEE) << i;
}

TEST(Descriptor, GainAndPauseConversions) {
    struct Case {
        int16_t tenths;
        uint8_t index;
    };
    // Tenths are divided toward zero into whole dB, offset by 20 and clamped to 0 to 40: -15 gives
    // -1 and index 19, -9 gives 0 and index 20, and 1000 gives 100, clamped to 40.
    const Case cases[] = {{-15, 19}, {15, 21}, {0, 20}, {-200, 0}, {200, 40}, {-9, 20}, {-10, 19},
                          {-32768, 0}, {32767, 40}, {1000, 40}};
    for (const auto& c : cases) EXPECT_EQ(GainTenthsToIndex(c.tenths), c.index) << c.tenths;
    EXPECT_EQ(GainIndexToTenths(20), 0);
    EXPECT_EQ(GainIndexToTenths(0), -200);
    EXPECT_EQ(GainIndexToTenths(40), 200);
    EXPECT_EQ(PauseMsToSamples2(250), 5860u);  // 5859.5 rounds to the even 5860
    EXPECT_EQ(PauseMsToSamples2(1000), 23438u);
    EXPECT_EQ(PauseMsToSamples2(0), 0u);
}

TEST(Descriptor, MappingFillsSlotsByType) {
    Taudio_data audio;
    // Slots 1 and 4 are marked present beforehand to show that the mapping clears slots whose type
    // no active table entry fills.
    audio.slot[1].seq.present = 1;  // a stale signal of a type the device does not hold
    // Slot 2 already has loaded samples and a tone type; the mapping must keep samples_loaded but
    // set the type to wave.
    audio.slot[2].samples_loaded = true;
    audio.slot[2].seq.typ = TYP_TONE;
    audio.slot[4].seq.present = 1;

    Tdesc2_table table{};
    // The table index becomes desc_index and the id becomes seq_id; of two active entries of type
    // 1, the one at the higher index replaces the earlier one.
    table[0] = Desc2(9, 1, 1, 0, 23438, 5860, "first FS");
    table[3] = Desc2(8, 1, 1, -15, 11719, 0, "later FS");    // same type later: wins
    table[5] = Desc2(29, 3, 1, 35, 1000, 2344, "OS");
    table[6] = Desc2(39, 4, 0, 0, 10, 0, "inactive SS");      // active flag not 1
    table[7] = Desc2(50, 6, 1, 0, 10, 0, "USER");             // no slot
    table[8] = Desc2(49, 0, 1, 0, 10, 0, "empty");            // type 0

    // Lengths and pauses are rounded from the sample counts: 1000 samples give 42.67 and so 43 ms,
    // and 2344 give 100 ms; gain tenths become an index, -15 giving 19 and 35 giving 23.
    MapDescriptors(table, audio);
    const Tsignal& fs = audio.slot[0];
    EXPECT_TRUE(fs.Present());
    EXPECT_EQ(fs.seq.name, "later FS");
    EXPECT_EQ(fs.seq_id, 8);
    EXPECT_EQ(fs.desc_index, 3);
    EXPECT_TRUE(fs.from_device);
    EXPECT_EQ(fs.seq.samples, 11719u);
    EXPECT_EQ(fs.seq.length, 500);   // half a second at 23438 per second
    EXPECT_EQ(fs.seq.pause, 0);
    EXPECT_EQ(fs.seq.gain, 19);

    const Tsignal& os = audio.slot[2];
    EXPECT_TRUE(os.Present());
    EXPECT_EQ(os.seq.length, 43);    // 42.67 ms
    EXPECT_EQ(os.seq.pause, 100);    // 2344 samples = 100.01 ms
    EXPECT_EQ(os.seq.gain, 23);
    EXPECT_EQ(os.seq.typ, TYP_WAVE);  // the device holds samples only
    EXPECT_TRUE(os.samples_loaded);   // untouched by the mapping

    EXPECT_FALSE(audio.slot[1].Present());
    EXPECT_FALSE(audio.slot[3].Present());
    EXPECT_FALSE(audio.slot[4].Present());
    // A slot the mapping leaves empty is not marked as coming from the device.
    EXPECT_FALSE(audio.slot[3].from_device);
}

// The hardware check of a PX710 firmware file: the code in the record at
// 0x3820 against the main board's hardware text or the boot loader's version.
#include <gtest/gtest.h>

#include <cstdio>

#include "firmware/u_hex_hardware.h"
#include "hex_text.h"

namespace {
// The 32-byte record at 0x3820 with the two characters as data bytes 16 and 17.
std::string CodeRecord(char a, char b) {
    std::vector<uint8_t> data(32, 0x41);
    data[16] = static_cast<uint8_t>(a);
    data[17] = static_cast<uint8_t>(b);
    return HexRecord(0, 0x3820, data);
}
}  // namespace

TEST(HexHardware, TheCodeOfTheRecord) {
    EXPECT_EQ(CodeRecord('2', '3').size(), 75u);
    Thex_hardware hw = HexHardware({":00000001FF", CodeRecord('2', '3') + "\r", CodeRecord('0', '1')});
    EXPECT_TRUE(hw.found);
    EXPECT_TRUE(hw.valid);
    EXPECT_EQ(hw.code, 23) << "the first such line, its CR not counted";
    hw = HexHardware({CodeRecord('J', '1')});  // 0x4A: the digit read is "A"
    EXPECT_TRUE(hw.found);
    EXPECT_FALSE(hw.valid);
    EXPECT_FALSE(HexHardware({":00000001FF"}).found);
}

TEST(HexHardware, FitsTheMainBoardOrTheBootLoader) {
    const Thex_hardware none{}, code1{true, true, 1}, code3{true, true, 3}, bad{true, false, 0};
    struct Case {
        Thex_hardware hw;
        const char* board;
        const char* boot;
        bool fits;
    };
    const Case cases[] = {
        {none, "1.0.2", "", true},
        {code3, "1.0.3", "", true},
        {code3, "1.0.2", "", false},
        {code1, "1.0.255", "", true},
        {code3, "1.0.255", "", false},
        {code3, "1.0", "", true},          // not three parts: not decided by the board
        {code3, "1.0.x", "", true},
        {code3, "?", "02.03.07", true},    // by the boot loader's second part
        {code3, "?", "02.04.07", false},
        {code1, "?", "02.02.07", true},
        {code1, "?", "02.01.07", false},
        {code3, "?", "02.xx.07", false},
        {code3, "?", "", true},            // nothing to compare with
        {bad, "1.0.3", "02.03.07", false}, // a code that is no number fits nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexHardwareFits(c.hw, c.board, c.boot), c.fits) << c.hw.code << " " << c.board << " " << c.boot;
}

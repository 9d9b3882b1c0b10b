// Version, hardware and error-state answers of the controller, and the
// firmware feature predicates derived from them.
#include <gtest/gtest.h>

#include "script_link.h"
#include "test_support.h"
#include "link/u_hwInfo.h"
#include "link/u_proto.h"

namespace {
// Ask scripts one ASCII answer line, runs a single request for the given header and command, and
// returns whether the answer was accepted.
struct TextFixture : ::testing::Test {
    TempHome home;
    ScriptLink link;
    Tproto proto;
    bool connected = true;
    TextFixture() {
        proto.SetLink(&link);
        proto.DeviceConnected = [this] { return connected; };
    }
    bool Ask(int header, uint8_t command, const std::string& answer) {
        link.responder = [answer](const ScriptLink::Bytes&) { return std::vector<ScriptLink::Bytes>{ScriptLink::Text(answer)}; };
        proto.ClearPayload();
        proto.RxTimeout = 50ms;
        proto.cmd = command;
        return proto.Transceive(MODE_ASCII, header);
    }
};
}  // namespace

TEST(FirmwareString, Validity) {
    struct Case { const char* text; bool ok; };
    // A valid string is nine characters: three two-digit numbers joined by dots, then any final
    // character. An eight-character string, a one-digit first part, other separators or a
    // non-digit fail.
    const Case cases[] = {
        {"01.22.05a", true}, {"01.22.05 ", true}, {"99.99.99?", true},
        {"1.22.05a", false}, {"01.22.05", false}, {"01-22-05a", false}, {"01.2x.05a", false}, {"", false},
    };
    TempHome home;
    for (const auto& c : cases) EXPECT_EQ(IsValidFirmwareString(c.text), c.ok) << c.text;
}

TEST_F(TextFixture, MainAndCoVersions) {
    struct Case { int header; uint8_t cmd; std::string answer; std::string expected; };
    // A suffix such as "_128" after the version is dropped, and text before the header word is
    // skipped. Any answer without a valid version gives "?".
    const std::vector<Case> cases = {
        {HEADER_VERM, CMD_VERM, "verm main fw ver 01.35.05a\r", "01.35.05a"},
        {HEADER_VERM, CMD_VERM, "verm main fw ver 01.35.05a_128\r", "01.35.05a"},
        {HEADER_VERM, CMD_VERM, "verm_128 main fw ver 01.35.05a\r", "01.35.05a"},
        {HEADER_VERM, CMD_VERM, "> verm main fw ver 01.35.05a\r", "01.35.05a"},
        {HEADER_VERM, CMD_VERM, "verm x\r", "?"},
        {HEADER_VERM, CMD_VERM, "verm main fw ver 1.35.05\r", "?"},
        {HEADER_VERM, CMD_VERM, "nothing useful here\r", "?"},
        {HEADER_VERC, CMD_VERC, "verc co fw ver 01.22.03b\r", "01.22.03b"},
    };
    for (const auto& c : cases) {
        // Both fields are preset to a marker, so no case can pass on a value left by the previous
        // one.
        proto.m_sVersionMain = proto.m_sVersionCo = "x";
        EXPECT_TRUE(Ask(c.header, c.cmd, c.answer));
        EXPECT_EQ(c.header == HEADER_VERM ? proto.m_sVersionMain : proto.m_sVersionCo, c.expected) << c.answer;
    }
}

TEST_F(TextFixture, BootLoaderVersion) {
    // The token after the colon becomes the boot loader version; the word "short" is refused and
    // gives "?".
    EXPECT_TRUE(Ask(HEADER_VAM, CMD_VAM, "vam:  BL012345 ok\r"));
    EXPECT_EQ(proto.m_sVersionBootloader, "BL012345");
    EXPECT_TRUE(Ask(HEADER_VAM, CMD_VAM, "vam: short\r"));
    EXPECT_EQ(proto.m_sVersionBootloader, "?");
}

TEST_F(TextFixture, HardwareTexts) {
    // Before any answer every index reads "?".
    EXPECT_EQ(proto.GetHardwareInfo(0), "?");
    EXPECT_EQ(proto.GetHardwareInfo(5), "?");
    LogCapture log;
    // The fifteen hex bytes after the colon form five groups of three. Index 4k gives a group as
    // dotted decimals and 4k+1 to 4k+3 its single values, so 0A 0B 0C at index 12 reads "10.11.12"
    // and FF reads 255.
    ASSERT_TRUE(Ask(HEADER_NVMM, CMD_NVMM, "nvmm read addr=10 len=10: 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E FF\r"));
    EXPECT_EQ(proto.GetHardwareInfo(0), "1.2.3");
    EXPECT_EQ(proto.GetHardwareInfo(1), "1");
    EXPECT_EQ(proto.GetHardwareInfo(4), "4.5.6");
    EXPECT_EQ(proto.GetHardwareInfo(8), "7.8.9");
    EXPECT_EQ(proto.GetHardwareInfo(12), "10.11.12");
    EXPECT_EQ(proto.GetHardwareInfo(16), "13.14.255");
    EXPECT_EQ(proto.GetHardwareInfo(19), "255");
    // Index 20 lies past the fifth group and reads "?".
    EXPECT_EQ(proto.GetHardwareInfo(20), "?");
    EXPECT_TRUE(log.Contains("Hardware IO:  1.2.3"));
    EXPECT_TRUE(log.Contains("Hardware S:   13.14.255"));
    // A byte that is not hex shows as "NA" within its group.
    ASSERT_TRUE(Ask(HEADER_NVMM, CMD_NVMM, "nvmm: 01 ZZ 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r"));
    EXPECT_EQ(proto.GetHardwareInfo(0), "1.NA.3");
    ASSERT_TRUE(Ask(HEADER_NVMM, CMD_NVMM, "nvmm read addr=10 len=10: 01 02 05 04 05 06 07 08 09 0A 0B 0C 0D 0E FF\r"));
    // A short answer and a reset clear the texts; the board values of the last
    // full answer stay for the rules that read them (IO board variant 5).
    for (bool shortAnswer : {true, false}) {
        SCOPED_TRACE(shortAnswer ? "short answer" : "reset");
        // "nvmm: 1" carries too few bytes to fill the groups.
        if (shortAnswer) ASSERT_TRUE(Ask(HEADER_NVMM, CMD_NVMM, "nvmm: 1\r"));
        else proto.ResetHardwareVersions();
        EXPECT_EQ(proto.GetHardwareInfo(0), "?");
        EXPECT_EQ(proto.m_sHwIO, "?");
        EXPECT_EQ(proto.m_sHwS, "?");
        // The third byte, 5, and the twelfth byte, 9, of the last full answer are still readable.
        EXPECT_EQ(proto.GetHardwareInfo(3), "5");
        EXPECT_EQ(proto.GetHardwareInfo(11), "9");
    }
    // Closing the link may leave another unit to answer next: the values go too.
    proto.Close();
    // After Close the board values read "?" as well.
    EXPECT_EQ(proto.GetHardwareInfo(3), "?");
    EXPECT_EQ(proto.GetHardwareInfo(11), "?");
}

TEST_F(TextFixture, ErrorStatesReachTheErrorDisplay) {
    ScriptedDialog dialog;
    // Co version 01.22.00a supports the co error state, as the FeaturePredicates rows also show.
    proto.m_sVersionCo = "01.22.00a";
    ASSERT_TRUE(Ask(HEADER_STME, CMD_STME, "stme: 00000010\r"));
    EXPECT_EQ(proto.m_sErrorCodeMain, "00000010");
    EXPECT_TRUE(proto.MainErrorStateReceived);
    // The co answer is accepted with its header in capitals.
    ASSERT_TRUE(Ask(HEADER_STCE, CMD_STCE, "STCE: 00000400\r"));
    EXPECT_EQ(proto.m_sErrorCodeCo, "00000400");
    std::vector<std::string> lines, refresh;
    for (const auto& [what, text] : dialog.Notes()) {
        if (what == Tnotify::ErrorLine) lines.push_back(text);
        if (what == Tnotify::ErrorRefreshEnabled) refresh.push_back(text);
    }
    // The co line is indented by three spaces in the error display.
    EXPECT_EQ(lines, (std::vector<std::string>{"Main: 00000010", "   Co: 00000400"}));
    // The co-processor supports its state: refresh only once both states arrived.
    EXPECT_EQ(refresh, (std::vector<std::string>{"0", "1"}));
}

TEST_F(TextFixture, RefreshRuleForOldCoProcessor) {
    ScriptedDialog dialog;
    proto.m_sVersionCo = "01.21.00a";  // knows no "stce"
    ASSERT_TRUE(Ask(HEADER_STME, CMD_STME, "stme: 00000000\r"));
    ASSERT_FALSE(dialog.Notes().empty());
    // With an old co version no co state will arrive, so refresh is enabled right after the main
    // state.
    EXPECT_EQ(dialog.Notes().back(), std::make_pair(Tnotify::ErrorRefreshEnabled, std::string("1")));
}

TEST_F(TextFixture, VersionPartsOnlineAndOffline) {
    proto.m_sVersionMain = "03.40.31a";
    proto.m_sVersionCo = "01.22.05b";
    proto.SetOfflineVersionMain("01.10.00");
    proto.SetOfflineVersionCo("01.05.01");
    // GetFirmwareVersion(1) gives the main version and 0 the co version. GetVersionPart takes 0
    // for main and 1 for co, with parts 2, 3 and 4 as the three numbers, so 03.40.31a gives 3 and
    // 31.
    EXPECT_EQ(proto.GetFirmwareVersion(1), "03.40.31a");
    EXPECT_EQ(proto.GetFirmwareVersion(0), "01.22.05b");
    EXPECT_EQ(proto.GetVersionPart(0, 2), 3);
    EXPECT_EQ(proto.GetVersionPart(0, 4), 31);
    EXPECT_EQ(proto.GetVersionPart(1, 3), 22);
    connected = false;
    // Without a connection, the versions set as offline replace the received ones.
    EXPECT_EQ(proto.GetFirmwareVersion(1), "01.10.00");
    EXPECT_EQ(proto.GetVersionPart(1, 4), 1);
    connected = true;
    proto.m_sVersionMain = "?";
    // A missing or unparsable version yields -1.
    EXPECT_EQ(proto.GetVersionPart(0, 2), -1);
    proto.m_sVersionMain = "01.xx.05a";
    EXPECT_EQ(proto.GetVersionPart(0, 2), -1);
}

TEST_F(TextFixture, FeaturePredicates) {
    struct Case {
        const char* main; const char* co;
        bool coError, lowering, extTones, volume, permanent, osfs, out2, commit, gdt, green, out3, toneCheck;
    };
    // With co "?" every predicate is false, and with main "?" only the co error state holds.
    // Several predicates share one column because they switch on at the same versions.
    const Case cases[] = {
        {"01.25.05a", "?", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"01.25.05a", "01.22.00a", 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0},
        {"01.09.01a", "01.21.00a", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"01.24.02a", "02.00.00a", 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
        {"01.10.03a", "01.22.00a", 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0},
        {"02.05.00a", "01.22.00a", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"03.40.31a", "03.40.31a", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
        {"?", "01.22.00a", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        proto.m_sVersionMain = c.main;
        proto.m_sVersionCo = c.co;
        const std::string at = std::string(c.main) + " / " + c.co;
        EXPECT_EQ(proto.SupportsCoErrorState(), c.coError) << at;
        EXPECT_EQ(proto.SupportsLoweringInfo(), c.lowering) << at;
        EXPECT_EQ(proto.SupportsExtendedTones(), c.extTones) << at;
        EXPECT_EQ(proto.SupportsCurrentVolume(), c.volume) << at;
        EXPECT_EQ(proto.SupportsPermanentActivation(), c.permanent) << at;
        EXPECT_EQ(proto.SupportsPermanentOsFs(), c.osfs) << at;
        EXPECT_EQ(proto.SupportsOutput2Networking(), c.out2) << at;
        EXPECT_EQ(proto.SupportsCommitCommand(), c.commit) << at;
        EXPECT_EQ(proto.SupportsGdtVdt(), c.gdt) << at;
        // The SSA and vibration activations follow the same versions as SupportsGdtVdt.
        EXPECT_EQ(proto.SupportsSsaActivation(), c.gdt) << at;
        EXPECT_EQ(proto.SupportsVibActivation(), c.gdt) << at;
        EXPECT_EQ(proto.SupportsGreenSignalInput(), c.green) << at;
        EXPECT_EQ(proto.SupportsDeactivation(), c.green) << at;
        EXPECT_EQ(proto.SupportsNewFeedback(), c.green) << at;
        EXPECT_EQ(proto.SupportsNewOutputModes(), c.green) << at;
        EXPECT_EQ(proto.SupportsOutput3Networking(), c.out3) << at;
        EXPECT_EQ(proto.SupportsToneCheck(), c.toneCheck) << at;
    }
}

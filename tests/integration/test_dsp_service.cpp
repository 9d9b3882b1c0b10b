// The first-generation DSP board's service commands against the simulator:
// system parameters read and written, simulation and regulation, a codec
// register, and the state block the windows decode.
#include "signal_sim.h"

#include "audio/u_dsp_state.h"
#include "params/u_dsp_service.h"

namespace {

struct DspService : SignalSim {};

TEST_F(DspService, SystemParametersRoundTripAndReachTheUnit) {
    Start(1, {{"dsp", {{"sysParams", {12, 0, 6, 0, 65533, 0, 2, 0}}}}});
    TsysParas v{};
    ASSERT_TRUE(ReadSystemParameters(*px, v));
    EXPECT_EQ(v, (TsysParas{12, 0, 6, 0, -3, 0, 2, 0}));
    v[1] = -32768;
    v[7] = 32767;
    ASSERT_TRUE(WriteSystemParameters(*px, v));
    TsysParas again{};
    ASSERT_TRUE(ReadSystemParameters(*px, again));
    EXPECT_EQ(again, v);
    const auto dump = Stop();
    EXPECT_EQ(dump["dsp"]["sysParams"], nlohmann::json({12, 32768, 6, 0, 65533, 0, 2, 32767}));
}

TEST_F(DspService, SimulationRegulationAndCodecShowInTheStateBlock) {
    Start(1);
    ASSERT_TRUE(SimulateSignal(*px, 0, 1, 1));
    ASSERT_TRUE(SetRegulation(*px, false));
    ASSERT_TRUE(px->dsp.ReadState());
    const TdspState s = TdspState::FromHeldBlock(px->dsp.StateBlock);
    EXPECT_EQ(s.Length(), DSP_STATE_SIZE);
    EXPECT_TRUE(s.Running(0, 1));
    EXPECT_FALSE(s.Running(0, 0));
    EXPECT_EQ(s.Regulated(), false);
    // "Aus" of channel 2 stops it.
    ASSERT_TRUE(SimulateSignal(*px, 5, 1, 0));
    ASSERT_TRUE(px->dsp.ReadState());
    EXPECT_FALSE(TdspState::FromHeldBlock(px->dsp.StateBlock).Running(0, 1));

    ASSERT_TRUE(WriteCodecRegister(*px, 0, 7, 12));
    ASSERT_TRUE(WriteCodecRegister(*px, 3, 9, 200));  // any other codec number is codec 1
    const auto dump = Stop();
    EXPECT_EQ(dump["dsp"]["codec0"], nlohmann::json::parse("[[7, 12]]"));
    EXPECT_EQ(dump["dsp"]["codec1"], nlohmann::json::parse("[[9, 200]]"));
    EXPECT_EQ(dump["dsp"]["stateBlock"][34], 0);
}

}  // namespace

#pragma once
// The DSP board of the first-generation unit, reached directly through the
// protocol object: identification, state block, level table, the
// command-35 queries that the polling job reads and the parameter catalogue.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "params/u_para.h"
#include "audio/u_sample_flash.h"

class Tproto;

class Tdsp {
public:
    explicit Tdsp(Tproto& proto);

    // Identification (command 1); decides connected and IsPlus.
    bool Identify();
    // 2 when the hardware version is 20..29 (second board generation), else 1.
    int HwGeneration() const { return HwVersion >= 20 && HwVersion <= 29 ? 2 : 1; }

    bool ReadState();   // command 8
    bool ReadLevels();  // command 30
    bool UpdateActiveSignalInfo();         // command 35, item 6 selector 10
    bool UpdateLoweringAndShutdownInfo();  // command 35, item 6 selector 9
    bool UpdateValues();                   // command 35, items 1..4 selector 2, item 5 selector 3
    // Command 37: the DSP takes the parameters written before into its store.
    bool StoreParameters();
    // mask 0: A, 1: B; bit k.
    bool IsSignalActive(int mask, int k) const;
    // Bit k of the shutdown mask; k = 5: any bit.
    bool IsShutDown(int k) const;
    bool IsLowered(int k) const;
    // Value n = 1..5 (low seven bits of n count), else def.
    int GetValue(int n, int def) const;

    bool connected = false;
    bool IsPlus = false;
    bool TooOld = false;
    bool TooOldArmed = true;
    uint8_t Version = 0;
    bool BootMode = false;
    uint16_t FwMajor = 0, FwMinor = 0, FwRevision = 0;
    std::string FwDate;
    uint8_t HwVersion = 0;
    uint16_t MinProgramBuild = 0;
    int OfflineVersion = 0;

    std::vector<uint8_t> StateBlock;       // answer of command 8
    std::array<uint16_t, 26> LevelTable{}; // tenths of a dB
    uint8_t ActiveMaskA = 0, ActiveMaskB = 0;
    uint8_t LoweringMask = 0, ShutdownMask = 0;
    std::array<uint8_t, 5> Values{};

    // The DSP's parameter catalogue.
    Tpara para{true};
    // The sample flash with the five sequence descriptors.
    Tsample_flash flash;

private:
    bool Query(uint8_t item, uint8_t selector);
    uint8_t AnswerByte(int i) const;
    Tproto& proto;
};

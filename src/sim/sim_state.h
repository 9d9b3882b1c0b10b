#pragma once
// Everything the simulated unit knows about itself: generation, versions,
// texts, status values, parameter stores, clock and the counters of what it
// received. Loaded from and dumped to JSON (see docs/simulator.md for the shape).
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "sim_dsp_boot.h"
#include "sim_plus_boot.h"
#include "sim_events.h"
#include "sim_lic_boot.h"
#include "sim_para_blocks.h"
#include "sim_params.h"
#include "sim_signals.h"

// Firmware version of a second-generation signal processor.
struct Tfw_version {
    uint16_t major = 4;
    uint16_t minor = 2;
    uint16_t revision = 17;
};

// First-generation DSP board.
struct Tgen1_dsp_state {
    int version = 43;
    bool boot = false;
    std::array<uint8_t, 47> stateBlock{};    // answer of command 8
    std::array<uint16_t, 26> levels{};       // answer of command 30, tenths of a dB
    uint8_t activeMaskA = 0;                 // query 6/10
    uint8_t activeMaskB = 0;
    uint8_t shutdownMask = 0;                // query 6/9
    uint8_t loweringMask = 0;
    std::array<uint8_t, 5> values{};         // queries 1..4/2 and 5/3
    Tsample_flash_state signals;             // sample flash and sequence descriptors
    Tdsp_boot_state flash;                   // program flash under the boot loader (2, 3, 6, 7)
    std::array<uint16_t, 8> sysParams{};     // commands 19/18: the eight system parameters (16-bit words)
    std::map<int, uint8_t> codec0, codec1;   // command 15: registers written to codec 0 (64) and 1 (65)
};

// First-generation controller (main processor and co-processor).
struct Tcontroller_state {
    bool present = true;
    std::array<uint8_t, 9> id{};             // answer of command 14: 3 id bytes, 6 id bytes
    std::string mainVersion = "01.35.05a";   // 9 characters
    bool mainSuffix128 = false;              // "_128" after the main version
    std::string coVersion = "01.22.03a";     // 9 characters
    std::string bootVersion = "02.01.07";    // 8 characters
    std::string hw = "01 00 02 01 01 00 02 03 00 01 04 00 01 00 01";
    std::string errorMain = "00000000";
    std::string errorCo = "00000000";
    bool coSilent = false;                   // "verc" and "stce" get no answer
    Tlic_boot_state update;                  // the boot loader's images (update lines "fw...")
};

// Common identification of both second-generation signal processors.
struct Tplus_dsp_state {
    int version = 46;
    bool boot = false;
    Tfw_version fw;
    std::string fwDate = "2026-03-14";
    int hwVersion = 23;
    int minBuild = 50;
    Tplus_boot_state flash;                  // program flash under the boot loader (2, 3, 6)
};

struct Tdsp1_state : Tplus_dsp_state {
    int opState = 4;                         // status byte 0: 0..5 = OP-Init .. OP-RGB
    int updateState = 1;                     // command 59: 0 while a firmware update runs, 1 after it
    uint16_t eventCount = 0;                 // status bytes 132..133
    uint16_t sampleCheck = 0x1A2B;           // status word 158..159
    uint16_t aLevel = 552;                   // extended status 16..17, tenths of a dB
    std::array<uint8_t, 6> channelBits{};    // byte 58 of channel blocks 0..5
    Tseq_store_state signals;                // the sequence store
    Tpara_blocks_state paraBlocks;           // parameter blocks 1..50, working and stored
    Tsim_events events;                      // the event memory (commands 40, 42, 52)
    // Output-lock flags held by another master; while any is set the unit
    // refuses the program's lock and every transfer.
    std::array<uint8_t, SIM_LOCK_FLAGS> foreignLock{};
};

struct Tdsp2_state : Tplus_dsp_state {
    bool present = true;
    int temperature = 25;                    // degrees Celsius; sent as value + 60
    int powerOnResets = 3;
};

struct Tclock_state {
    bool present = true;
    int64_t offsetSeconds = 0;               // device clock = PC clock + offset (at driftSince)
    bool errorFlag = false;                  // PX710: bit 7 of the status answer; a set clears it
    int driftPerMinute = 0;                  // seconds the clock gains per minute of running (< 0: loses)
    std::chrono::steady_clock::time_point driftSince = std::chrono::steady_clock::now();
};

struct Tcounters {
    std::map<std::string, uint64_t> received;  // "bin:1", "ac:14", "text:verm", "dsp2:12" ...
    uint64_t answered = 0;
    uint64_t dropped = 0;
    uint64_t corrupted = 0;
    uint64_t rejected = 0;                   // frames with a bad check byte or checksum
    uint64_t garbageBytes = 0;
};

struct Tsim_state {
    int generation = 2;
    Tclock_state clock;
    Tgen1_dsp_state dsp;
    Tcontroller_state controller;
    Tparams_state params;                    // PX710 parameter stores, seeded from para.dat
    Tdsp1_state dsp1;
    Tdsp2_state dsp2;
    Tcounters counters;

    Tsim_state();
};

nlohmann::json StateToJson(const Tsim_state& s);
// Takes every known key present in j; unknown keys are ignored so that older
// simulators read newer files. False with a message on a wrong type or range.
bool StateFromJson(const nlohmann::json& j, Tsim_state& s, std::string& error);

// Field checks shared by the options and the state file.
bool ValidVersionText(const std::string& text);   // NN.NN.NN plus one character
bool ValidHwText(const std::string& text);        // fifteen upper-case hex pairs, single blanks
bool ValidHex8(const std::string& text);          // eight upper-case hex digits
// "4.2.17" -> version.
bool ParseFwVersion(const std::string& text, Tfw_version& fw);
std::string FwVersionText(const Tfw_version& fw);
// Hex digits (two per byte) into exactly n bytes.
bool ParseHexBytes(const std::string& text, uint8_t* out, size_t n);

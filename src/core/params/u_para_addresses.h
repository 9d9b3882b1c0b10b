#pragma once
// The first-generation parameter addresses the program uses, as named
// constants, and a table of all of them for checking a para.dat.
//
// An address is (slot, item) in the catalogue of one side. The delivered
// para.dat puts DSP groups 1..6 in DSP slots 1..6 and controller groups
// 101..108 in controller slots 1..8, so controller slot s is group 100 + s.
// Controller time windows (type 3) hold their four bytes in BCD.
#include <cstdint>

struct Tpara_addr {
    int slot = 0;
    int item = 0;
};

constexpr bool operator==(Tpara_addr a, Tpara_addr b) { return a.slot == b.slot && a.item == b.item; }

constexpr int DSP_SLOT_COUNT = 6;
constexpr int LIC_SLOT_COUNT = 8;
constexpr int LIC_GROUP_BASE = 100;
// Group number behind a slot of the delivered catalogue.
constexpr int DspGroupOfSlot(int slot) { return slot; }
constexpr int LicGroupOfSlot(int slot) { return LIC_GROUP_BASE + slot; }

// ---- DSP board ------------------------------------------------------------

// Level items of one signal on the DSP board (items 0 when the signal has none).
struct Tdsp_signal_items {
    int slot = 0;
    int lowering_level = 0;  // dB below the maximum while lowered
    int level_now = 0;       // status: current level
    int boost = 0;           // signed dB
    int level_min = 0;       // dB
    int level_max = 0;       // dB
    int rise = 0;
    int fall = 0;
    constexpr Tpara_addr operator()(int item) const { return {slot, item}; }
};

constexpr Tdsp_signal_items DSP_FS{.slot = 1, .lowering_level = 1, .level_now = 2, .boost = 3, .level_min = 4,
                                   .level_max = 5, .rise = 6, .fall = 7};
constexpr Tdsp_signal_items DSP_OS{.slot = 3, .lowering_level = 1, .level_now = 2, .boost = 3, .level_min = 4,
                                   .level_max = 5, .rise = 6, .fall = 7};
constexpr Tdsp_signal_items DSP_SS{.slot = 4, .lowering_level = 1, .level_now = 2, .boost = 3, .level_min = 4,
                                   .level_max = 5, .rise = 6, .fall = 7};
constexpr Tdsp_signal_items DSP_QS{.slot = 5, .lowering_level = 1, .level_now = 3, .level_max = 2};

constexpr Tpara_addr DSP_GREENFLASH_LEVEL_NOW{2, 2};
constexpr Tpara_addr DSP_GREENFLASH_LEVEL_MAX{2, 5};

// Band-stop filters: on/off (enumeration) and frequency in Hz (16 bit).
struct Tdsp_bandstop_items {
    Tpara_addr on;
    Tpara_addr frequency;
};
constexpr Tdsp_bandstop_items DSP_BANDSTOPS[3] = {{{6, 3}, {6, 4}}, {{6, 5}, {6, 6}}, {{6, 7}, {6, 8}}};
constexpr Tpara_addr DSP_AMBIENT_LEVEL_NOW{6, 9};  // status
constexpr Tpara_addr DSP_TEMPERATURE_NOW{6, 10};   // status, signed degrees Celsius

// ---- controller (LIC) -----------------------------------------------------

// The items of one acoustic signal on the controller (0 when it has none).
// The (de)activation items 20..24 are the same for all four signals.
struct Tlic_signal_items {
    int slot = 0;
    int activation = 0;       // FS: code; OS, SS, QS: on/off flag
    int activation2 = 0;      // FS: networking flag; OS, QS: code; SS: input
    int run_time = 0;         // seconds, 0 = permanent
    int speaker = 0;          // 0 internal, 1 external, 2 both
    int lowering_mode = 0;    // 0 inactive, 1 input, 2 by the clock
    int lowering_level = 0;   // dB, used while the DSP board cannot hold it
    int lowering_input = 0;   // 6, 7, 8 = option input 1, 2, 3
    int lowering_logic = 0;   // 0 high, 1 low
    int lowering_times = 0;   // time window, BCD
    int deact_control = 20;   // 0 inactive, 1 input, 2 by the clock
    int deact_times = 21;     // time window, BCD
    int deact_mode = 22;      // 1 activation, 0 deactivation
    int deact_input = 23;     // 6, 7, 8 = option input 1, 2, 3
    int deact_logic = 24;     // 0 high, 1 low
    constexpr Tpara_addr operator()(int item) const { return {slot, item}; }
};

constexpr Tlic_signal_items LIC_FS{.slot = 1, .activation = 1, .activation2 = 2, .run_time = 7, .speaker = 17,
                                   .lowering_mode = 9, .lowering_level = 10, .lowering_input = 11,
                                   .lowering_logic = 12, .lowering_times = 13};
constexpr Tlic_signal_items LIC_OS{.slot = 3, .activation = 1, .activation2 = 2, .run_time = 7, .speaker = 16,
                                   .lowering_mode = 8, .lowering_level = 9, .lowering_input = 10,
                                   .lowering_logic = 11, .lowering_times = 12};
constexpr Tlic_signal_items LIC_SS{.slot = 4, .activation = 1, .activation2 = 2, .run_time = 7, .speaker = 16,
                                   .lowering_mode = 9, .lowering_level = 10, .lowering_input = 11,
                                   .lowering_logic = 12, .lowering_times = 13};
constexpr Tlic_signal_items LIC_QS{.slot = 5, .activation = 1, .activation2 = 2, .lowering_mode = 7,
                                   .lowering_level = 8, .lowering_input = 9, .lowering_logic = 10,
                                   .lowering_times = 11};
constexpr const Tlic_signal_items* LIC_SIGNALS[4] = {&LIC_FS, &LIC_OS, &LIC_SS, &LIC_QS};

constexpr Tpara_addr LIC_FS_ACTIVATION{1, 1};      // 0 off, 1 green, 2 GDT/GS, 4 VDT, 6 GDT/GS/VDT
constexpr Tpara_addr LIC_FS_NETWORKING{1, 2};      // 0 off, 1 on
constexpr Tpara_addr LIC_FS_VIB_RUN_TIME{1, 18};   // seconds, 0 = permanent
constexpr Tpara_addr LIC_FS_VIB_ACTIVATION{1, 19}; // as LIC_FS_ACTIVATION without networking
constexpr Tpara_addr LIC_GREENFLASH_ON{2, 1};      // written with LIC_GREENFLASH
constexpr Tpara_addr LIC_GREENFLASH{2, 7};         // 0 off, 1 on
constexpr Tpara_addr LIC_OS_ACTIVATION{3, 1};      // flag; "off" is flag 0 with code 3
constexpr Tpara_addr LIC_OS_CODE{3, 2};            // 0 red, 1 green, 2 red/green, 3 permanent, 4 permanent OS+FS
constexpr Tpara_addr LIC_SS_ACTIVATION{4, 1};      // flag
constexpr Tpara_addr LIC_SS_INPUT{4, 2};           // 6, 7, 8 = option input 1, 2, 3
constexpr Tpara_addr LIC_QS_ACTIVATION{5, 1};      // flag
constexpr Tpara_addr LIC_QS_CODE{5, 2};            // 0 GDT/GS, 1 VDT, 2 GDT/GS/VDT
constexpr Tpara_addr LIC_QS_REQUEST_LOGIC{5, 14};  // 0 make contact, 1 break contact

// Switching outputs (slot 6). Times in units of 100 ms. Mode byte: bit 0
// GDT/GS, bit 1 VDT, bit 2 error, bit 3 lowering, bit 5 networking.
struct Tlic_output_items {
    int mode = 0;
    int logic = 0;      // 1 make contact ("Schließer"), 0 break contact ("Öffner")
    int gdt_time = 0;
    int vdt_time = 0;
    int error_time = 0;
    int lowering_time = 0;
    int net_mark = 0;   // 0 when the output cannot carry networking
};
constexpr int LIC_OUTPUT_SLOT = 6;
constexpr Tlic_output_items LIC_OUTPUTS[3] = {
    {.mode = 1, .logic = 2, .gdt_time = 3, .vdt_time = 4, .error_time = 14, .lowering_time = 15, .net_mark = 0},
    {.mode = 5, .logic = 6, .gdt_time = 7, .vdt_time = 8, .error_time = 20, .lowering_time = 21, .net_mark = 23},
    {.mode = 9, .logic = 10, .gdt_time = 11, .vdt_time = 12, .error_time = 26, .lowering_time = 27, .net_mark = 29},
};
constexpr Tpara_addr LIC_OUTPUT_EXTENSION{6, 13};  // signal extension (GDT/VDT), 0 off, 1 on
// Output items that only the default table fills (items 14..61 in all).
constexpr int LIC_OUTPUT_LAST_ITEM = 61;

// Optical feedback (slot 7).
constexpr Tpara_addr LIC_FB_MODE{7, 1};       // 0 off, 1 steady, 2 flashing, 4 QDTS, 5 dark
constexpr Tpara_addr LIC_FB_INPUT{7, 2};      // 1 feedback input, 2 QDT, 3 QDTS, 4 iQDT, 5 QDTE
constexpr Tpara_addr LIC_FB_LOGIC{7, 3};      // 0 high, 1 low
constexpr Tpara_addr LIC_FB_FREQUENCY{7, 4};  // Hz x 2
constexpr Tpara_addr LIC_FB_CONFIRM_TIME{7, 5};
constexpr Tpara_addr LIC_DEACT_LOGIC{7, 8};   // 0 high, 1 low
constexpr Tpara_addr LIC_FB_PUSHBUTTON{7, 10};  // 0 GDT, 1 VDT, 2 GDT/VDT

// General settings and status (slot 8 = group 108).
constexpr Tpara_addr LIC_MAINTENANCE{8, 1};       // 0 maintenance, 1 normal operation
constexpr Tpara_addr LIC_LAST_SETUP{8, 2};        // date and time (type 5)
constexpr Tpara_addr LIC_SYSTEM_CODE{8, 3};       // 40-bit code (type 4)
constexpr Tpara_addr LIC_LOWERING_STATE{8, 4};    // status: bit n = DSP channel n lowered
constexpr Tpara_addr LIC_DEACT_STATE{8, 5};       // status: bit n = DSP channel n (de)activated
constexpr Tpara_addr LIC_TONECHECK_ON{8, 6};
constexpr Tpara_addr LIC_TONECHECK_PULSE_MIN{8, 7};  // x 5 ms
constexpr Tpara_addr LIC_TONECHECK_PULSE_MAX{8, 8};  // x 5 ms
constexpr Tpara_addr LIC_TONECHECK_PAUSE_MIN{8, 9};  // x 10 ms
constexpr Tpara_addr LIC_TONECHECK_PAUSE_MAX{8, 10}; // x 10 ms
constexpr Tpara_addr LIC_SUMMER_TIME{8, 11};      // automatic summer-time change, 0 off, 1 on
constexpr int LIC_GENERAL_GROUP = 108;

// ---- status items: never written, never saved ----------------------------

struct Tpara_status {
    bool is_dsp;
    int group_no;
    int item;
};
constexpr Tpara_status PARA_STATUS_ITEMS[] = {
    {true, 1, 2}, {true, 2, 2}, {true, 3, 2}, {true, 4, 2}, {true, 5, 3}, {true, 6, 9}, {true, 6, 10},
    {false, 108, 4}, {false, 108, 5},
};

// ---- every address in use, with the types that fit its use ----------------

constexpr uint8_t PT_TYPE(int t) { return static_cast<uint8_t>(1u << t); }
constexpr uint8_t PT_UBYTE = PT_TYPE(0) | PT_TYPE(2);
constexpr uint8_t PT_SBYTE = PT_TYPE(1);
constexpr uint8_t PT_TIMES = PT_TYPE(3);
constexpr uint8_t PT_CODE40 = PT_TYPE(4);
constexpr uint8_t PT_DATETIME = PT_TYPE(5);
constexpr uint8_t PT_ENUM = PT_TYPE(6);
constexpr uint8_t PT_WORD = PT_TYPE(7);

struct Tpara_use {
    bool is_dsp;
    int slot;
    int item_first;
    int item_last;  // a range of items with the same use
    uint8_t types;  // PT_TYPE bits that fit
    const char* use;
};

constexpr Tpara_use U(bool dsp, Tpara_addr a, uint8_t types, const char* use) {
    return {dsp, a.slot, a.item, a.item, types, use};
}
constexpr Tpara_use UR(bool dsp, int slot, int first, int last, uint8_t types, const char* use) {
    return {dsp, slot, first, last, types, use};
}

// clang-format off
constexpr Tpara_use PARA_USES[] = {
    // DSP board: level controls of the parameters window and the conversion
    U(true, DSP_FS(DSP_FS.lowering_level), PT_UBYTE, "FS lowering level"),
    U(true, DSP_FS(DSP_FS.level_now), PT_UBYTE, "status FS level"),
    U(true, DSP_FS(DSP_FS.boost), PT_SBYTE, "FS boost"),
    UR(true, 1, 4, 5, PT_UBYTE, "FS level min/max"),
    UR(true, 1, 6, 7, PT_UBYTE, "FS rise/fall"),
    U(true, DSP_GREENFLASH_LEVEL_NOW, PT_UBYTE, "status green flashing level"),
    U(true, DSP_GREENFLASH_LEVEL_MAX, PT_UBYTE, "green flashing level max"),
    U(true, DSP_OS(DSP_OS.lowering_level), PT_UBYTE, "OS lowering level"),
    U(true, DSP_OS(DSP_OS.level_now), PT_UBYTE, "status OS level"),
    U(true, DSP_OS(DSP_OS.boost), PT_SBYTE, "OS boost"),
    UR(true, 3, 4, 7, PT_UBYTE, "OS level min/max, rise/fall"),
    U(true, DSP_SS(DSP_SS.lowering_level), PT_UBYTE, "SS lowering level"),
    U(true, DSP_SS(DSP_SS.level_now), PT_UBYTE, "status SS level"),
    U(true, DSP_SS(DSP_SS.boost), PT_SBYTE, "SS boost"),
    UR(true, 4, 4, 7, PT_UBYTE, "SS level min/max, rise/fall"),
    U(true, DSP_QS(DSP_QS.lowering_level), PT_UBYTE, "QS lowering level"),
    U(true, DSP_QS(DSP_QS.level_max), PT_UBYTE, "QS level max"),
    U(true, DSP_QS(DSP_QS.level_now), PT_UBYTE, "status QS level"),
    U(true, DSP_BANDSTOPS[0].on, PT_ENUM, "band stop 1 on"),
    U(true, DSP_BANDSTOPS[0].frequency, PT_WORD, "band stop 1 frequency"),
    U(true, DSP_BANDSTOPS[1].on, PT_ENUM, "band stop 2 on"),
    U(true, DSP_BANDSTOPS[1].frequency, PT_WORD, "band stop 2 frequency"),
    U(true, DSP_BANDSTOPS[2].on, PT_ENUM, "band stop 3 on"),
    U(true, DSP_BANDSTOPS[2].frequency, PT_WORD, "band stop 3 frequency"),
    U(true, DSP_AMBIENT_LEVEL_NOW, PT_UBYTE, "status ambient level"),
    U(true, DSP_TEMPERATURE_NOW, PT_SBYTE, "status temperature"),

    // Controller, release signal (slot 1)
    U(false, LIC_FS_ACTIVATION, PT_ENUM, "FS activation, conversion step 1"),
    U(false, LIC_FS_NETWORKING, PT_ENUM, "FS networking, defaults entry 80"),
    U(false, LIC_FS(LIC_FS.run_time), PT_UBYTE, "FS run time, defaults entry 100"),
    UR(false, 1, 9, 9, PT_ENUM, "FS lowering mode, defaults entry 81"),
    U(false, LIC_FS(LIC_FS.lowering_level), PT_UBYTE, "FS lowering level (controller)"),
    UR(false, 1, 11, 12, PT_ENUM, "FS lowering input/logic"),
    U(false, LIC_FS(LIC_FS.lowering_times), PT_TIMES, "FS lowering times (BCD), defaults entry 85"),
    U(false, LIC_FS(LIC_FS.speaker), PT_ENUM, "FS speaker"),
    U(false, LIC_FS_VIB_RUN_TIME, PT_UBYTE, "FS vibrator run time, defaults entry 99"),
    U(false, LIC_FS_VIB_ACTIVATION, PT_ENUM, "FS vibrator activation"),
    U(false, LIC_GREENFLASH_ON, PT_ENUM, "green flashing on (written), conversion step 5"),
    U(false, LIC_GREENFLASH, PT_ENUM, "green flashing"),
    // orientation signal (slot 3)
    U(false, LIC_OS_ACTIVATION, PT_ENUM, "OS activation flag"),
    U(false, LIC_OS_CODE, PT_ENUM, "OS activation code, defaults entry 62"),
    U(false, LIC_OS(LIC_OS.run_time), PT_UBYTE, "OS run time, defaults entry 101"),
    U(false, LIC_OS(LIC_OS.lowering_mode), PT_ENUM, "OS lowering mode, defaults entry 82"),
    U(false, LIC_OS(LIC_OS.lowering_level), PT_UBYTE, "OS lowering level (controller)"),
    UR(false, 3, 10, 11, PT_ENUM, "OS lowering input/logic"),
    U(false, LIC_OS(LIC_OS.lowering_times), PT_TIMES, "OS lowering times (BCD), defaults entry 86"),
    U(false, LIC_OS(LIC_OS.speaker), PT_ENUM, "OS speaker"),
    // special signal (slot 4)
    U(false, LIC_SS_ACTIVATION, PT_ENUM, "SS activation flag, forced 0, defaults entry 98"),
    U(false, LIC_SS_INPUT, PT_ENUM, "SS activation input, forced 0"),
    U(false, LIC_SS(LIC_SS.run_time), PT_UBYTE, "SS run time, defaults entry 102"),
    U(false, LIC_SS(LIC_SS.lowering_mode), PT_ENUM, "SS lowering mode, defaults entry 83"),
    U(false, LIC_SS(LIC_SS.lowering_level), PT_UBYTE, "SS lowering level (controller)"),
    UR(false, 4, 11, 12, PT_ENUM, "SS lowering input/logic"),
    U(false, LIC_SS(LIC_SS.lowering_times), PT_TIMES, "SS lowering times (BCD), defaults entry 87"),
    U(false, LIC_SS(LIC_SS.speaker), PT_ENUM, "SS speaker"),
    // acknowledgement signal (slot 5)
    U(false, LIC_QS_ACTIVATION, PT_ENUM, "QS activation flag"),
    U(false, LIC_QS_CODE, PT_ENUM, "QS activation code"),
    U(false, LIC_QS(LIC_QS.lowering_mode), PT_ENUM, "QS lowering mode, defaults entry 84"),
    U(false, LIC_QS(LIC_QS.lowering_level), PT_UBYTE, "QS lowering level (controller)"),
    UR(false, 5, 9, 10, PT_ENUM, "QS lowering input/logic"),
    U(false, LIC_QS(LIC_QS.lowering_times), PT_TIMES, "QS lowering times (BCD), defaults entry 88"),
    U(false, LIC_QS_REQUEST_LOGIC, PT_ENUM, "QS request logic, forced 0"),
    // (de)activation of the four signals, defaults entries 63..74, 89..96
    UR(false, 1, 20, 20, PT_ENUM, "FS (de)activation control"),
    UR(false, 1, 21, 21, PT_TIMES, "FS (de)activation times (BCD)"),
    UR(false, 1, 22, 24, PT_ENUM, "FS (de)activation mode/input/logic"),
    UR(false, 3, 20, 20, PT_ENUM, "OS (de)activation control"),
    UR(false, 3, 21, 21, PT_TIMES, "OS (de)activation times (BCD)"),
    UR(false, 3, 22, 24, PT_ENUM, "OS (de)activation mode/input/logic"),
    UR(false, 4, 20, 20, PT_ENUM, "SS (de)activation control"),
    UR(false, 4, 21, 21, PT_TIMES, "SS (de)activation times (BCD)"),
    UR(false, 4, 22, 24, PT_ENUM, "SS (de)activation mode/input/logic"),
    UR(false, 5, 20, 20, PT_ENUM, "QS (de)activation control"),
    UR(false, 5, 21, 21, PT_TIMES, "QS (de)activation times (BCD)"),
    UR(false, 5, 22, 24, PT_ENUM, "QS (de)activation mode/input/logic"),

    // switching outputs (slot 6)
    U(false, {6, 1}, PT_UBYTE, "output 1 mode byte"),
    U(false, {6, 2}, PT_ENUM, "output 1 logic"),
    UR(false, 6, 3, 4, PT_UBYTE, "output 1 GDT/GS, VDT time"),
    U(false, {6, 5}, PT_UBYTE, "output 2 mode byte"),
    U(false, {6, 6}, PT_ENUM, "output 2 logic"),
    UR(false, 6, 7, 8, PT_UBYTE, "output 2 GDT/GS, VDT time"),
    U(false, {6, 9}, PT_UBYTE, "output 3 mode byte, conversion step 1"),
    U(false, {6, 10}, PT_ENUM, "output 3 logic"),
    UR(false, 6, 11, 12, PT_UBYTE, "output 3 GDT/GS, VDT time"),
    U(false, LIC_OUTPUT_EXTENSION, PT_ENUM, "signal extension"),
    UR(false, 6, 14, LIC_OUTPUT_LAST_ITEM, PT_UBYTE, "output times and reserve, defaults entries 11..58"),

    // optical feedback (slot 7)
    U(false, LIC_FB_MODE, PT_ENUM, "feedback mode"),
    U(false, LIC_FB_INPUT, PT_ENUM, "feedback activation, defaults entry 59"),
    U(false, LIC_FB_LOGIC, PT_ENUM, "feedback logic, defaults entry 60"),
    U(false, LIC_FB_FREQUENCY, PT_UBYTE, "feedback frequency"),
    U(false, LIC_FB_CONFIRM_TIME, PT_UBYTE, "feedback confirmation time"),
    U(false, LIC_DEACT_LOGIC, PT_ENUM, "deactivation logic"),
    U(false, LIC_FB_PUSHBUTTON, PT_ENUM, "feedback push button, forced 2, defaults entry 61"),

    // general (slot 8)
    U(false, LIC_MAINTENANCE, PT_ENUM, "maintenance switch, forced 1, defaults entry 10"),
    U(false, LIC_LAST_SETUP, PT_DATETIME, "last setup"),
    U(false, LIC_SYSTEM_CODE, PT_CODE40, "system code"),
    U(false, LIC_LOWERING_STATE, PT_UBYTE, "status lowering byte (LoweringState)"),
    U(false, LIC_DEACT_STATE, PT_UBYTE, "status (de)activation byte"),
    U(false, LIC_TONECHECK_ON, PT_ENUM, "tone check on, defaults entry 75"),
    UR(false, 8, 7, 10, PT_UBYTE, "tone check pulse/pause limits, defaults entries 76..79"),
    U(false, LIC_SUMMER_TIME, PT_ENUM, "automatic summer time, defaults entry 97"),
};
// clang-format on

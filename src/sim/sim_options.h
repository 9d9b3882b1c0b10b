#pragma once
// Command line of pxsim: options of the run (port, files, faults, pacing) and
// options that set the simulated unit's state.
#include <string>

#include "sim_state.h"

struct Tfaults {
    int dropEvery = 0;        // every Nth request gets no answer; 0 = off
    int corruptEvery = 0;     // every Nth framed answer gets a wrong check byte; 0 = off
    int delayMs = 0;          // every answer leaves this much after its request
    int disconnectAfter = 0;  // the unit disappears after N received frames; 0 = never
};

struct Trun_options {
    int com = 0;              // 0: the lowest number free in ports.ini
    std::string dataHome;     // XDG data home; empty: $XDG_DATA_HOME, else ~/.local/share
    std::string statePath;
    std::string dumpPath;
    int baud = 0;             // output pacing, 10 bits per byte; 0 = as fast as possible
    Tfaults faults;
    std::string paraPath;     // the parameter definitions the stores were seeded from
    bool paraLoaded = false;  // false: the default file was missing, the stores start empty
};

enum class Tparse { Run, Help, Bad };

// Seeds the parameter stores from the definitions (--para, else para.dat in
// the program data folder), loads --state over them (when given), then
// applies every other option on top, so that an option always wins over the file.
Tparse ParseCommandLine(int argc, char** argv, Trun_options& run, Tsim_state& state, std::string& error);
std::string HelpText();

#pragma once
// The firmware versions assumed while working offline, and taking a choice over.
#include <string>
#include <vector>

class Tpx710;
class tsetting;

struct TofflineChoice {
    std::string main;  // main processor firmware, "01.10.00" style
    std::string co;    // co-processor firmware
    std::string dsp;   // DSP version number as text, "42"
    bool plus = false; // work offline for a PX710-PLUS
};

// The firmware versions offered for the main processor and the co-processor.
const std::vector<std::string>& OfflineProcessorVersions();
// The DSP versions offered.
const std::vector<std::string>& OfflineDspVersions();
// Position of value in list; 0 (the first entry) when the list does not hold it.
int ChoiceIndex(const std::vector<std::string>& list, const std::string& value);
// The choice as the settings hold it.
TofflineChoice StoredOfflineChoice(const tsetting& s);
// Gives the protocol object and the DSP object the chosen versions, stores
// the choice in the settings and saves them. False when saving failed.
bool ApplyOfflineChoice(Tpx710& px, tsetting& s, const TofflineChoice& c);

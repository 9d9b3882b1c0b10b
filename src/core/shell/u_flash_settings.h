#pragma once
// The two settings of the second-generation firmware transfer as the
// program-settings dialog edits them.
#include <string>

class tsetting;

enum class TflashCheck { Ok, BadTimeout, BadRetries };

// Reads the two texts (decimal; bad text counts 0). Both must be above 0: a
// time-out of 0 ms or no attempt at all would fail every firmware transfer.
// On Ok stores FlashTimeout and FlashRetries in s and saves; otherwise
// changes nothing.
TflashCheck ApplyFlashSettings(tsetting& s, const std::string& timeoutText, const std::string& retriesText);
// The message (translated) for a refused value; empty for Ok.
std::string FlashCheckMessage(TflashCheck c);

#pragma once
// The signal memories in the state file: "dsp.signals" (the PX710's five
// descriptors with the samples they point to) and "dsp1.signals" (the
// PLUS's sequence descriptors with the samples of their IDs), beside their
// counters. See docs/simulator.md.
#include <string>

#include <nlohmann/json.hpp>

#include "sim_state.h"

// Adds the keys to the objects j["dsp"] and j["dsp1"], which must exist.
void SignalsToJson(const Tsim_state& s, nlohmann::json& j);
// Takes the keys present in j["dsp"] and j["dsp1"]. False with a message on a
// wrong type or range; s may then be half changed, so the caller works on a copy.
bool SignalsFromJson(const nlohmann::json& j, Tsim_state& s, std::string& error);

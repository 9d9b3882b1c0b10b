#pragma once
// The parameter stores in the state file: "params", "accessLevel",
// "maintenance", "commits", "dspStores", "writes", "lowering", "commitGuard".
#include <string>

#include <nlohmann/json.hpp>

#include "sim_params.h"

// Adds the keys to the state object j.
void ParamsToJson(const Tparams_state& p, nlohmann::json& j);
// Takes the keys present in j; the items given replace the stored values
// (an item the definitions do not hold is added with the type its value
// length implies). False with a message on a wrong type or range; p may then
// be half changed, so the caller works on a copy.
bool ParamsFromJson(const nlohmann::json& j, Tparams_state& p, std::string& error);

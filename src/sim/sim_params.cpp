/*
 * Helpers over the parameter stores: the value length of each type, reading and writing value byte
 * 0, and converting between "group/item" text keys and number pairs.
 */
#include "sim_params.h"

#include <cstdlib>

size_t ParamTypeBytes(int type) {
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 6: return 1;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 7: return 2;
    default: return 0;
    }
}

uint8_t ParamByte(const Tparam_store& store, int group, int item) {
    const auto it = store.find({group, item});
    // An item stored with an empty value reads as 0, the same as an absent item.
    return it == store.end() || it->second.value.empty() ? 0 : it->second.value[0];
}

void SetParamByte(Tparam_store& store, int group, int item, uint8_t value) {
    auto [it, added] = store.try_emplace({group, item});
    if (added) it->second.value.assign(1, 0);
    // try_emplace leaves an existing item's type and rights as they are; an existing item with no
    // value bytes still gets one, so byte 0 can be written.
    if (it->second.value.empty()) it->second.value.assign(1, 0);
    it->second.value[0] = value;
}

std::string ParamKey(int group, int item) { return std::to_string(group) + "/" + std::to_string(item); }

bool ParseParamKey(const std::string& key, int& group, int& item) {
    const size_t slash = key.find('/');
    // Group and item each take 1 to 3 characters, so "108/4" passes while "1080/4" and "108/"
    // fail; the digit loop below then rejects signs and blanks that atoi would accept.
    if (slash == std::string::npos || slash == 0 || slash > 3 || key.size() - slash - 1 < 1 ||
        key.size() - slash - 1 > 3)
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (i != slash && (key[i] < '0' || key[i] > '9')) return false;
    group = std::atoi(key.substr(0, slash).c_str());
    item = std::atoi(key.substr(slash + 1).c_str());
    return group <= 255 && item >= 1 && item <= 100;
}

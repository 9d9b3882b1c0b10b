/*
 * Maps positions of the language choice to codes; the names list and kCodes must stay in the same
 * order, index for index.
 */
#include "shell/u_language.h"

#include <array>

#include "shell/u_translate.h"

namespace {
constexpr std::array<const char*, 4> kCodes = {"de", "en", "es", "pl"};
}  // namespace

const std::vector<std::string>& LanguageNames() {
    static const std::vector<std::string> names = {N_("deutsch"), N_("english"), N_("español"), N_("polski")};
    return names;
}

std::string LanguageCodeFor(int index) {
    if (index < 0 || index >= static_cast<int>(kCodes.size())) return kCodes[0];
    return kCodes[static_cast<size_t>(index)];
}

#pragma once
// The languages the program offers, in the order of the language choice.
#include <string>
#include <vector>

// "deutsch", "english", "español", "polski" (untranslated).
const std::vector<std::string>& LanguageNames();
// 0 "de", 1 "en", 2 "es", 3 "pl"; any other index gives "de", the preset choice.
std::string LanguageCodeFor(int index);

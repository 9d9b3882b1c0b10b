#pragma once
// The translation function. Message ids are the German texts; a missing
// catalogue leaves them German.
#include <string>

constexpr const char* PT_TEXT_DOMAIN = "ptconsole";

// Translates one literal at the point of use.
std::string tr(const char* msgid);
inline std::string tr(const std::string& msgid) { return tr(msgid.c_str()); }

// Marks a text for the catalogues where it stands (in a table, passed on as a
// caption) and leaves it untranslated: the user of the value calls tr() or
// T() on it when it is shown. po/xgettext-keywords lists every such marker.
constexpr const char* N_(const char* msgid) { return msgid; }

// True when the catalogue in use translates msgid (possibly into the same
// text); false for German and for a text the catalogue lacks.
bool InCatalogue(const char* msgid);

// Switches the catalogue language ("de", "en", "es", "pl"): reads
// catalogueDir/<lang>/LC_MESSAGES/ptconsole.mo (GNU gettext's compiled form).
// A missing or unreadable catalogue leaves the German texts.
void SwitchLanguage(const std::string& code, const std::string& catalogueDir);

// The language the program's texts appear in after SwitchLanguage(code,
// catalogueDir): German for "de", an empty code or a language whose
// catalogue is missing; otherwise the code. Texts of the toolkit follow it,
// so that a dialog never mixes two languages.
std::string EffectiveLanguage(const std::string& code, const std::string& catalogueDir);

#include "shell/u_translate.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libintl.h>

std::string tr(const char* msgid) {
    if (!msgid || !*msgid) return std::string();
    return dgettext(PT_TEXT_DOMAIN, msgid);
}

void SwitchLanguage(const std::string& code, const std::string& catalogueDir) {
    // glibc honours LANGUAGE only when LC_MESSAGES is a real locale, not C/POSIX.
    const char* cur = std::setlocale(LC_MESSAGES, nullptr);
    if (!cur || std::strcmp(cur, "C") == 0 || std::strcmp(cur, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // German is the message-id language: no catalogue is consulted.
    setenv("LANGUAGE", code.empty() || code == "de" ? "de_NONE" : code.c_str(), 1);
    bindtextdomain(PT_TEXT_DOMAIN, catalogueDir.c_str());
    bind_textdomain_codeset(PT_TEXT_DOMAIN, "UTF-8");
    // Makes gettext drop cached translations after the language change.
    extern int _nl_msg_cat_cntr;
    ++_nl_msg_cat_cntr;
}

std::string EffectiveLanguage(const std::string& code, const std::string& catalogueDir) {
    if (code.empty() || code == "de") return "de";
    // A code is a language name, never a path.
    for (char c : code)
        if (!(c >= 'a' && c <= 'z') && c != '_') return "de";
    std::error_code ec;
    const std::filesystem::path mo =
        std::filesystem::path(catalogueDir) / code / "LC_MESSAGES" / (std::string(PT_TEXT_DOMAIN) + ".mo");
    return std::filesystem::is_regular_file(mo, ec) ? code : "de";
}

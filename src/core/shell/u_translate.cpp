#include "shell/u_translate.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

// The catalogue is read here rather than through the C library's gettext:
// that one ignores the chosen language whenever the process runs in the C
// locale (a service laptop set up in English without German or English
// locales installed, a build machine), so the windows stayed German.
namespace {

using Tcatalogue = std::unordered_map<std::string, std::string>;

std::mutex catalogueLock;
std::shared_ptr<const Tcatalogue> current;  // null: German, the ids themselves

// The compiled catalogue (<lang>/LC_MESSAGES/<domain>.mo): a header with the
// count and the offsets of two tables of (length, offset) pairs, one for the
// ids and one for their translations. Anything that does not add up refuses
// the whole file, which leaves the German texts.
std::shared_ptr<const Tcatalogue> ReadCatalogue(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 28) return nullptr;
    auto word = [&](size_t at, bool swap) {
        uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return swap ? __builtin_bswap32(v) : v;
    };
    const uint32_t MAGIC = 0x950412de;
    bool swap = false;
    if (word(0, false) != MAGIC) {
        if (word(0, true) != MAGIC) return nullptr;
        swap = true;
    }
    if (word(4, swap) >> 16 > 1) return nullptr;  // an unknown major revision
    const uint64_t count = word(8, swap), ids = word(12, swap), texts = word(16, swap);
    if (ids + count * 8 > data.size() || texts + count * 8 > data.size()) return nullptr;
    auto text = [&](uint64_t table, uint64_t i, std::string& out) {
        const uint64_t len = word(static_cast<size_t>(table + i * 8), swap);
        const uint64_t at = word(static_cast<size_t>(table + i * 8 + 4), swap);
        if (at + len >= data.size()) return false;  // each text ends with a NUL inside the file
        out.assign(data, static_cast<size_t>(at), static_cast<size_t>(len));
        return true;
    };
    auto catalogue = std::make_shared<Tcatalogue>();
    for (uint64_t i = 0; i < count; ++i) {
        std::string id, translation;
        if (!text(ids, i, id) || !text(texts, i, translation)) return nullptr;
        if (id.empty()) continue;  // the header
        // A plural entry holds its forms NUL-separated; the program asks for the singular only.
        id = id.substr(0, id.find('\0'));
        translation = translation.substr(0, translation.find('\0'));
        if (!translation.empty()) catalogue->emplace(std::move(id), std::move(translation));
    }
    return catalogue;
}

std::shared_ptr<const Tcatalogue> Current() {
    std::lock_guard<std::mutex> guard(catalogueLock);
    return current;
}

bool IsLanguageCode(const std::string& code) {
    if (code.empty()) return false;
    for (char c : code)
        if (!(c >= 'a' && c <= 'z') && c != '_') return false;
    return true;
}

std::filesystem::path CatalogueFile(const std::string& code, const std::string& catalogueDir) {
    return std::filesystem::path(catalogueDir) / code / "LC_MESSAGES" / (std::string(PT_TEXT_DOMAIN) + ".mo");
}

}  // namespace

std::string tr(const char* msgid) {
    if (!msgid || !*msgid) return std::string();
    const auto catalogue = Current();
    if (catalogue) {
        auto it = catalogue->find(msgid);
        if (it != catalogue->end()) return it->second;
    }
    return msgid;
}

bool InCatalogue(const char* msgid) {
    const auto catalogue = Current();
    return msgid && catalogue && catalogue->count(msgid) > 0;
}

void SwitchLanguage(const std::string& code, const std::string& catalogueDir) {
    // German is the message-id language: no catalogue is consulted. A code is
    // a language name, never a path.
    std::shared_ptr<const Tcatalogue> next;
    if (code != "de" && IsLanguageCode(code)) next = ReadCatalogue(CatalogueFile(code, catalogueDir));
    std::lock_guard<std::mutex> guard(catalogueLock);
    current = std::move(next);
}

std::string EffectiveLanguage(const std::string& code, const std::string& catalogueDir) {
    if (code == "de" || !IsLanguageCode(code)) return "de";
    std::error_code ec;
    return std::filesystem::is_regular_file(CatalogueFile(code, catalogueDir), ec) ? code : "de";
}

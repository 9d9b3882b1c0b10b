/*
 * Builds a local-time stamp and turns it into an export prefix: it lists the folder's entry names
 * into a sorted set, then raises a numeric suffix until no entry begins with the candidate plus an
 * underscore.
 */
#include "shell/u_export_name.h"

#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

bool AnyBeginsWith(const std::set<std::string>& names, const std::string& head) {
    // The names are sorted: the first one not below head decides.
    const auto it = names.lower_bound(head);
    // compare(0, head.size(), head) looks only at the first head.size() characters of the found
    // name; a shorter name compares unequal.
    return it != names.end() && it->compare(0, head.size(), head) == 0;
}

}  // namespace

std::string ExportStamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &tm);
    return text;
}

std::string ExportPrefix(const std::string& folder, std::chrono::system_clock::time_point when) {
    const std::string stamp = ExportStamp(when);
    std::set<std::string> names;
    std::error_code ec;
    // A listing error ends the loop and keeps the names gathered so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    std::string prefix = stamp;
    // Example with stamp S and entries S_a and S-2_a: S is taken, S-2 is taken, and S-3 is
    // returned because no entry begins with "S-3_".
    for (int n = 2; AnyBeginsWith(names, prefix + "_"); ++n) prefix = stamp + "-" + std::to_string(n);
    return prefix;
}

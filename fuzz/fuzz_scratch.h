#pragma once
// A scratch folder of the fuzz run's own (made with mkdtemp, removed at exit)
// that is also the data home, so no reader or first-run default reaches the
// user's files; and a way to hand an input to a reader that takes a path.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline const std::string& FuzzScratch() {
    // Kept alive until the very end: the exit handler that removes the folder
    // runs after the destructors of function statics made before it.
    static const std::string* dir = [] {
        auto* tmpl = new std::string(std::filesystem::temp_directory_path().string() + "/ptconsole-fuzz-XXXXXX");
        if (!::mkdtemp(tmpl->data())) std::abort();
        ::setenv("XDG_DATA_HOME", tmpl->c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return tmpl;
    }();
    return *dir;
}

// Writes the input into a file of the scratch folder and returns its path.
inline std::string FuzzFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = FuzzScratch() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path;
}

inline std::string FuzzReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#pragma once
// The per-user "registry" store: registry.ini in the data folder. The key
// exists when the file exists; the program never creates it (the installer
// or `ptconsole-cli` does).
#include <optional>
#include <string>

class Tregistry {
public:
    explicit Tregistry(std::string dataFolder);
    bool KeyExists() const;
    // Creates the key (the installer's job; also tests and the demo).
    bool CreateKey() const;
    std::optional<std::string> Read(const std::string& name) const;
    // Fails when the key does not exist.
    bool Write(const std::string& name, const std::string& value) const;
    const std::string& Path() const { return path; }

private:
    std::string path;
};

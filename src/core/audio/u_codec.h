#pragma once
// Names of the codec registers, read from "aic_regs.txt" in the program data
// folder: "<page> <register> <x> <y> <name...>" per line.
#include <array>
#include <string>
#include <utility>
#include <vector>

class Tcodec {
public:
    struct Tentry {
        bool defined = false;
        std::string name;
    };
    Tcodec();  // loads ProgramDataFolder() + "aic_regs.txt" when it exists
    explicit Tcodec(const std::string& path);  // an empty path loads nothing
    void Load(const std::string& path);
    void ParseLine(const std::string& line);

    const Tentry& Entry(int page, int reg) const;
    const std::vector<std::pair<int, int>>& Defined() const { return order; }
    int Count() const { return static_cast<int>(order.size()); }

private:
    std::array<std::array<Tentry, 256>, 2> pages{};
    std::vector<std::pair<int, int>> order;
};

#pragma once
// The display pages of the first-generation parameter list: which
// parameters (group, item) a page lists, in file order, and its title.
// Loaded from the display-title section and the parameter lines of para.dat.
#include <cstdint>
#include <string>
#include <vector>

constexpr int DISPLAY_MAX_PAGES = 20;
constexpr int DISPLAY_MAX_ENTRIES = 200;

struct Tdisplay_entry {
    int32_t group = 0;
    int32_t item = 0;
    uint8_t visible = 0;   // decided by the list window
    int32_t rule = 0;      // visibility rule of para.dat
};

struct Tdisplay_page {
    int32_t count = 0;
    uint8_t any_visible = 0;  // decided by the list window
    std::vector<Tdisplay_entry> entries;  // count entries
    std::string title;
};

class Tdisplay {
public:
    // Empty pages.
    Tdisplay() = default;
    // Loads the given para.dat (nothing when it is missing).
    explicit Tdisplay(const std::string& paraDatPath);

    void Load(const std::string& paraDatPath);
    void Clear();
    // Appends an entry to a page 1..20. False (and a log line for a page
    // above 20 or a full page) when it is not taken.
    bool AddEntry(int page, int group, int rule, int item);
    void SetTitle(int page, const std::string& text);
    // Empty for a page outside 1..20.
    std::string GetTitle(int page) const;
    // Page 1..20; nullptr outside.
    Tdisplay_page* Page(int page);
    const Tdisplay_page* Page(int page) const;

private:
    Tdisplay_page pages[DISPLAY_MAX_PAGES + 1];  // index 0 unused
};

// The shared instance, loaded from para.dat in the program data folder on first use.
Tdisplay& Display();

/*
 * Reads para.dat into per-page entry lists and page titles. Load clears every page, then walks the
 * lines in order: lines before the one containing "#DISPLAY" are parameter lines (group, item,
 * rule, page), and all later lines are title lines (page, text). AddEntry and SetTitle both go
 * through Page, which maps 1..20 onto the array and rejects anything else. Display keeps one
 * shared instance, loaded on its first call.
 */
#include "params/u_display.h"

#include "shell/u_logger.h"
#include "params/u_para.h"
#include "params/u_para_lines.h"

namespace {
const std::string LOG_PREFIX = "u_display, para.dat: ";
}

Tdisplay::Tdisplay(const std::string& paraDatPath) { Load(paraDatPath); }

void Tdisplay::Clear() {
    // Assigning a fresh page resets count, flags, entries and title of every slot, including the
    // unused slot 0.
    for (auto& p : pages) p = Tdisplay_page();
}

void Tdisplay::Load(const std::string& paraDatPath) {
    Clear();
    const auto lines = ReadParaLines(paraDatPath, LOG_PREFIX);
    // A file that cannot be read leaves all pages empty.
    if (!lines) return;
    bool titles = false;
    for (const Tpara_line& line : *lines) {
        const auto& f = line.fields;
        // After the marker line every later line is taken as a title; entry lines are never read
        // again.
        if (f[0].find("#DISPLAY") != std::string::npos) {
            titles = true;
            continue;
        }
        if (titles) {
            if (f.size() >= 2) SetTitle(ParaNumber(f[0]), f[1]);
            continue;
        }
        if (f.size() < 4) continue;
        const int item = ParaNumber(f[1]);
        const int page = ParaNumber(f[3]);
        // Field order is group, item, rule, page: fields "3", "12", "0", "2" add item 12 of group
        // 3 with rule 0 to page 2. Item 0 or page below 1 is skipped silently; a page above 20
        // reaches AddEntry, which logs it.
        if (item == 0 || page < 1) continue;
        AddEntry(page, ParaNumber(f[0]), ParaNumber(f[2]), item);
    }
}

bool Tdisplay::AddEntry(int page, int group, int rule, int item) {
    Tdisplay_page* p = Page(page);
    if (!p) {
        if (page > DISPLAY_MAX_PAGES)
            Log("Tdisplay.AddEntry: page " + std::to_string(page) + " above " + std::to_string(DISPLAY_MAX_PAGES) +
                ", group " + std::to_string(group) + " item " + std::to_string(item) + " ignored");
        return false;
    }
    if (p->count >= DISPLAY_MAX_ENTRIES) {
        Log("Tdisplay.AddEntry: page " + std::to_string(page) + " has " + std::to_string(DISPLAY_MAX_ENTRIES) +
            " entries, group " + std::to_string(group) + " item " + std::to_string(item) + " ignored");
        return false;
    }
    // count is kept equal to entries.size(); visible starts at 0 and is set later by the list
    // window.
    p->entries.push_back(Tdisplay_entry{group, item, 0, rule});
    ++p->count;
    return true;
}

void Tdisplay::SetTitle(int page, const std::string& text) {
    if (Tdisplay_page* p = Page(page))
        p->title = text;
    else
        Log("Tdisplay.SetTitle: page " + std::to_string(page) + " outside 1.." + std::to_string(DISPLAY_MAX_PAGES) +
            ", title ignored");
}

std::string Tdisplay::GetTitle(int page) const {
    const Tdisplay_page* p = Page(page);
    return p ? p->title : std::string();
}

Tdisplay_page* Tdisplay::Page(int page) {
    if (page < 1 || page > DISPLAY_MAX_PAGES) return nullptr;
    // The array has DISPLAY_MAX_PAGES + 1 slots, so the page number is the index directly.
    return &pages[page];
}

const Tdisplay_page* Tdisplay::Page(int page) const { return const_cast<Tdisplay*>(this)->Page(page); }

Tdisplay& Display() {
    // Built once, on the first call, from the para.dat path valid then; a later change to the file
    // needs an explicit Load.
    static Tdisplay display(ParaDatPath());
    return display;
}

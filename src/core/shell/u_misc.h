#pragma once
// Small helpers used everywhere.
#include <cstdint>
#include <string>
#include <vector>

constexpr int CSIDL_APPDATA = 26;

// Base folder of per-user application data ($XDG_DATA_HOME or ~/.local/share),
// without trailing slash; empty when it cannot be determined. Only CSIDL_APPDATA is known.
std::string GetSpecialFolder(int csidl);
// The data folder of this program: GetSpecialFolder(CSIDL_APPDATA) + "/Brivoran/ptConsole/".
std::string DataFolderPath();
// Folder of delivered data (para.dat, sound/, aic_regs.txt ...), with trailing slash.
std::string ProgramDataFolder();

bool IsInteger(const std::string& text);
int64_t HexToInt64(const std::string& text);
int TextToIntLoose(const std::string& text);
int CountChar(const std::string& text, char c);
std::vector<std::string> SplitText(const std::string& text, char sep, bool trim, bool quoted);
int PerMille(uint16_t a, uint16_t b);
int ToPerMille(int a, int b);

// "Debugger output": one line to stderr.
void DebugOut(const std::string& text);
// The guarded-step report: "!!!!!!!!!! EXCEPTION in <where>(): <message>" to the debugger output.
void ReportException(const std::string& where, const std::string& message);

std::string Trim(const std::string& s);
std::string UpperCase(std::string s);

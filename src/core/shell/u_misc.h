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
// Folder of the language catalogues (<lang>/LC_MESSAGES/ptconsole.mo), no
// trailing slash: the installed one beside the delivered data, else the one
// the build compiled.
std::string CatalogueFolder();

// Whole text to a 32-bit integer: leading blanks, optional sign, decimal
// digits, or hexadecimal after "$" or "0x" (magnitude up to 7FFFFFFF).
bool TryStrToInt(const std::string& text, int& value);
bool IsInteger(const std::string& text);
// Upper-case hexadecimal read from the right without any check: '0'..'9'
// count 0..9, every other character its code minus 55; wraps at 64 bits.
int64_t HexToInt64(const std::string& text);
// TryStrToInt, 0 on bad text.
int TextToIntLoose(const std::string& text);
int CountChar(const std::string& text, char c);
// Splits at sep. trim: each field trimmed. quoted: a double quote toggles a
// state in which sep is text; the quotes are dropped. "a,,b" gives a, "", b;
// a trailing separator gives no empty last field; a field beginning with sep
// (only possible through quotes) loses that character.
std::vector<std::string> SplitText(const std::string& text, char sep, bool trim, bool quoted);
// a * b / 1000, integer division.
int PerMille(uint16_t a, uint16_t b);
// round(b * 1000 / a), ties to even; 0 when a is 0.
int ToPerMille(int a, int b);

// "Debugger output": one line to stderr.
void DebugOut(const std::string& text);
// The guarded-step report: "!!!!!!!!!! EXCEPTION in <where>(): <message>" to the debugger output.
void ReportException(const std::string& where, const std::string& message);

std::string Trim(const std::string& s);
std::string UpperCase(std::string s);

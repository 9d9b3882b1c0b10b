#pragma once
// The legend of the controller's error state codes and the separator line of
// the error display. Each bit of the eight-digit hexadecimal code is one
// error; several errors add up.
#include <string>

// "Legende:", an empty line, one "CODE: text" line per error bit (texts
// translated), an empty line and the two closing sentences; lines joined by '\n'.
std::string ErrorLegendText();
// The line put into the error list before every request: 84 '-'.
std::string ErrorSeparator();

#pragma once
// The line rules of para.dat, shared by the parameter catalogue and the
// display pages: lines shorter than 5 characters and "/" comments are
// ignored, the rest is cut at every comma (no quoting, no trimming).
#include <optional>
#include <string>
#include <vector>

struct Tpara_line {
    int line_no = 0;                  // 1-based line number in the file
    std::vector<std::string> fields;  // UTF-8, at most PARA_MAX_FIELDS
};

// The lines of the file that pass the line rules. The file is Windows-1252
// with CR LF or LF line ends; fields come back in UTF-8. A line with more
// than 20 fields is dropped with a log line starting with logPrefix.
// nullopt when the file cannot be read.
std::optional<std::vector<Tpara_line>> ReadParaLines(const std::string& path, const std::string& logPrefix);

// The same for a text already in memory (Windows-1252).
std::vector<Tpara_line> SplitParaLines(const std::string& text, const std::string& logPrefix);

// A numeric field: leading blanks skipped, optional sign, digits up to the
// first other character; no digits give 0. Saturates at the 32-bit limits.
int ParaNumber(const std::string& field);

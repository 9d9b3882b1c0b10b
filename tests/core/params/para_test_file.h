#pragma once
// A para.dat written to a temporary folder for one test.
#include <string>

#include "test_support.h"
#include "shell/u_inifile.h"

class ParaTestFile {
public:
    // text: the file's bytes (Windows-1252); lines as given (use \r\n or \n).
    explicit ParaTestFile(const std::string& text, const std::string& name = "para.dat")
        : path(home.Home() + "/" + name) {
        WriteFileAtomic(path, text);
    }
    const std::string& Path() const { return path; }
    std::string Folder() const { return home.Home() + "/"; }

private:
    TempHome home;
    std::string path;
};

// Lines joined with CR LF, as the delivered file has them.
inline std::string CrLf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

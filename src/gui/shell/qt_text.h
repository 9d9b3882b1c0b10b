#pragma once
// Translated program texts as QString. Inside QObject classes a bare tr()
// would be Qt's own; windows use T() for the program's catalogue.
#include <QString>
#include <string>

#include "shell/u_translate.h"

inline QString T(const char* msgid) { return QString::fromStdString(::tr(msgid)); }
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

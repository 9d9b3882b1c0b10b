#pragma once
// The program's radio link: the stack on Qt Bluetooth, the link's state
// machine on it and the pairing agent that answers the module's PIN. Without
// a Bluetooth controller nothing talks to BlueZ and the link reports "no
// hardware".
#include <QObject>

#include <memory>
#include <string>

#include "link/u_bt.h"

class Tbt_qt_stack;
class Tbt_agent;

class Tbt_radio {
public:
    Tbt_radio(bool radio, const std::string& dataFolder, const std::string& pin);
    ~Tbt_radio();
    Tbt_radio(const Tbt_radio&) = delete;
    Tbt_radio& operator=(const Tbt_radio&) = delete;

    Tbt& Link() { return *bt; }

private:
    std::unique_ptr<Tbt_qt_stack> stack;
    std::unique_ptr<Tbt> bt;
    std::unique_ptr<Tbt_agent> agent;
};

/*
 * Builds the radio link in order: the Qt stack, the link on it, and, only with a controller, a
 * pairing agent on the system bus whose PIN callback asks the link.
 */
#include "u_bt_radio.h"

#include <QDBusConnection>

#include "u_bt_agent.h"
#include "u_bt_qt_stack.h"

Tbt_radio::Tbt_radio(bool radio, const std::string& dataFolder, const std::string& pin)
    : stack(std::make_unique<Tbt_qt_stack>(radio)), bt(std::make_unique<Tbt>(*stack, dataFolder, pin)) {
    if (!radio) return;
    agent = std::make_unique<Tbt_agent>(QDBusConnection::systemBus(),
                                        [b = bt.get()](const std::string& address, std::string& p) {
                                            return b->PinFor(address, p);
                                        });
    agent->RegisterWithBluez();
}

// Tears down in reverse: first the agent holding the link pointer, last the stack the link uses.
Tbt_radio::~Tbt_radio() {
    agent.reset();
    bt.reset();
    stack.reset();
}

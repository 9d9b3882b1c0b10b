// bt.dat and the device paths BlueZ hands the pairing agent are outside
// input: whatever they hold, the link dials only a well-formed address (or
// none) and the agent takes only a well-formed one.
#include <string>

#include "fake_bt_stack.h"
#include "fuzz_scratch.h"
#include "link/u_bt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile("bt.dat", data, size);
    FakeBtStack stack;
    Tbt bt(stack, FuzzScratch() + "/", "1234");
    if (!Tbt::ValidAddress(bt.Address())) __builtin_trap();
    bt.Poll();
    for (const std::string& call : stack.TakeCalls()) {
        if (call == "inquiry") continue;
        if (call.rfind("connect ", 0) != 0 || !Tbt::ValidAddress("(" + call.substr(8) + ")")) __builtin_trap();
    }
    const std::string address = BtAddressFromDevicePath(std::string(reinterpret_cast<const char*>(data), size));
    if (!address.empty() && !Tbt::ValidAddress("(" + address + ")")) __builtin_trap();
    return 0;
}

/*
 * Keeps one process-wide flag and holder name under a mutex; a constructor that finds the flag set
 * leaves held false, so only the instance that took the guard clears it on destruction.
 */
#include "link/u_busy.h"

#include <mutex>

namespace {
std::mutex mtx;
bool taken = false;
std::string holder;
}  // namespace

TdeviceBusy::TdeviceBusy(const char* flow) {
    std::lock_guard<std::mutex> l(mtx);
    if (taken) return;
    taken = true;
    holder = flow ? flow : "";
    held = true;
}

TdeviceBusy::~TdeviceBusy() {
    if (!held) return;
    std::lock_guard<std::mutex> l(mtx);
    taken = false;
    holder.clear();
}

bool TdeviceBusy::Taken() {
    std::lock_guard<std::mutex> l(mtx);
    return taken;
}

std::string TdeviceBusy::Holder() {
    std::lock_guard<std::mutex> l(mtx);
    return holder;
}

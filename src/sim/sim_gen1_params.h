#pragma once
// The parameter commands of the PX710: reading and writing the controller's
// store (text frames "ac", answers "ca") and the DSP board's store ("bc",
// answers "cb"), the access level, commit, hold and the status queries.
#include "sim_device.h"

class Tparam_unit {
public:
    explicit Tparam_unit(Tsim_state& s) : st(s), p(s.params) {}

    static bool IsControllerCommand(uint8_t cmd);
    static bool IsDspCommand(uint8_t cmd);
    Tanswers Controller(const Trequest& r);
    Tanswers Dsp(const Trequest& r);

private:
    Tanswers ReadAll(const Tparam_store& store, const std::string& prefix, uint8_t cmd) const;
    Tanswers WriteController(const std::vector<uint8_t>& in);
    Tanswers WriteDsp(const std::vector<uint8_t>& in);
    Tanswers Refuse(bool dsp, const std::vector<uint8_t>& in, const std::string& why);
    void Record(bool dsp, const std::vector<uint8_t>& in, size_t valueBytes, bool accepted, const std::string& why);
    void CountMaintenance(uint8_t before, uint8_t after);
    bool DspLocked() const;

    Tsim_state& st;
    Tparams_state& p;
};

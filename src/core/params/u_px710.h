#pragma once
// The first-generation device object: the protocol object, the DSP board and
// the controller with their parameter catalogues. A unit counts as connected
// when either side answered.
#include <functional>
#include <string>
#include <vector>

#include "params/u_dsp.h"
#include "params/u_lic.h"
#include "link/u_proto.h"

class Tjob;
struct TdefaultPara;

// How loading a parameter file ended.
enum class TparaLoad { Ok, Unreadable, NoParameters };

class Tpx710 {
public:
    Tpx710();
    Tpx710(const Tpx710&) = delete;
    Tpx710& operator=(const Tpx710&) = delete;

    bool Connect(int port, int parity, bool search);
    // Only the named port (a port the user names is the one used).
    TportResult ConnectOnly(int port, int parity);
    void Disconnect();
    bool IsConnected() const { return dsp.connected || lic.connected; }
    // The DSP's version when a unit is connected, else the offline assumption.
    int GetDspVersion() const { return IsConnected() ? dsp.Version : dsp.OfflineVersion; }

    // --- parameters (u_px710_params.cpp, u_px710_file.cpp)
    // Clears both catalogues and reads both connected sides.
    bool ReadParameters();
    // Writes both connected sides: all valid items or the changed ones.
    bool TransmitParameters(bool all);
    // Writes one item at once (the DSP side then stores it).
    bool TransmitParameter(bool is_dsp, int slot, const Tvalue& value, uint8_t rights, int item);
    // Writes one status item of the controller (group 108, such as the
    // summer-time switch) as it stands in the catalogue, with the access level
    // of this run first and the commit after where the firmware knows it. An
    // item whose rights were never read goes with full rights, as the
    // maintenance switch of that group does. True when the controller took it.
    bool TransmitControllerStatusItem(int slot, int item);
    // The parameter file: DSP items first, then the controller's. False when
    // it cannot be written (the previous file then stays as it was).
    bool ParaSaveToFile(const std::string& fileName);
    // Reads a parameter file into both catalogues and applies the defaults.
    // version: the firmware that wrote the file ("NN.NN.NN"), or "-1" (or any
    // text not 8 long) when it is unknown, as for every ".px"; never the
    // connected unit's firmware. A file that cannot be read or holds no
    // parameter line changes nothing and is refused.
    TparaLoad LoadParameterFile(const std::string& fileName, const std::string& version);
    bool ParaLoadFromFile(const std::string& fileName, const std::string& version);
    // LoadParameterFile over catalogues that hold what was just read from the
    // unit: the unit's values stay the comparison values, so an item counts
    // as changed exactly when the file differs from what the unit holds.
    TparaLoad LoadOverUnitValues(const std::string& fileName, const std::string& version);
    // Fills in the default entries that firmware with third version field v
    // does not know (v = -1, firmware unknown: every entry), each only where
    // the catalogue holds no valid value: what the unit or the file delivered
    // is never replaced.
    void ApplyDefaults(int v);
    // The same for the connected unit's main firmware (before a configuration
    // file is written): up to x.09 and unknown as v = -1.
    void ApplyDefaultsForDevice();
    void InsertItem(bool is_dsp, int slot, const Tvalue& value, uint8_t rights, int item);
    // The items the last ApplyDefaults or ApplyDefaultsForDevice filled in.
    struct TdefaultItem {
        bool is_dsp;
        int slot;
        int item;
        bool operator==(const TdefaultItem&) const = default;
    };
    std::vector<TdefaultItem> DefaultsInserted;
    // 0 no access, 1 read only, 2 full access for access level 0..3.
    int AccessRight(int level, bool is_dsp, int item, int slot) const;
    // Whether night-time lowering is reported for DSP channel bit (5: any channel).
    bool LoweringState(int bit) const;

    Tproto proto;
    Tdsp dsp;
    Tlic lic;
    // Items the last TransmitParameters selected for writing on both sides
    // (0: the unit already held every value).
    int LastSelected = 0;
    // The user declined to go online while offline windows were open.
    bool StayOffline = false;
    // The polling job, paused around parameter traffic; set by whoever creates it.
    Tjob* job = nullptr;
    // Set by the parameters window while it is open: reads and shows all
    // parameters again after the DSP side refused a write for lowering.
    std::function<void()> OnLoweringRefused;

private:
    // The writing steps of TransmitParameters, run while the job is paused.
    bool TransmitSides(bool all);
    void ForceTransmitValues();
    void InsertDefault(const TdefaultPara& e);
    Tpara& Catalogue(bool is_dsp) { return is_dsp ? dsp.para : lic.para; }
    const Tpara& Catalogue(bool is_dsp) const { return is_dsp ? dsp.para : lic.para; }
};

// The controller is in maintenance for the guard's lifetime and leaves it on
// every way out; with on false (nobody to switch) nothing is sent.
class Tmaintenance {
public:
    Tmaintenance(Tpx710& px, bool on) : px(on ? &px : nullptr) {
        if (this->px) this->px->lic.SetMaintenance(true);
    }
    ~Tmaintenance() {
        if (px) px->lic.SetMaintenance(false);
    }
    Tmaintenance(const Tmaintenance&) = delete;
    Tmaintenance& operator=(const Tmaintenance&) = delete;

private:
    Tpx710* px;
};

#pragma once
// The second-generation device object with its two signal processors.
#include "u_dsp1.h"
#include "u_dsp2.h"

class Tproto;

class Tpx710_plus {
public:
    explicit Tpx710_plus(Tproto& proto);
    Tpx710_plus(const Tpx710_plus&) = delete;
    Tpx710_plus& operator=(const Tpx710_plus&) = delete;

    Tdsp1 dsp1;
    Tdsp2 dsp2;
};

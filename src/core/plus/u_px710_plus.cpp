#include "plus/u_px710_plus.h"

Tpx710_plus::Tpx710_plus(Tproto& proto) : dsp1(proto), dsp2(proto) {}

// The parameter catalogue and its display pages are read from para.dat, a
// text file a service technician may edit; neither reader may crash or hang,
// and every limit of the catalogue holds whatever the file says.
#include <string>

#include "fuzz_scratch.h"
#include "params/u_display.h"
#include "params/u_para.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFile("para.dat", data, size);
    for (bool is_dsp : {true, false}) {
        Tpara para(is_dsp, path);
        for (int slot = 0; slot <= PARA_MAX_GROUPS + 1; ++slot)
            for (int item = -1; item <= PARA_MAX_ITEMS + 1; ++item) (void)para.Item(slot, item);
    }
    Tdisplay display(path);
    return 0;
}

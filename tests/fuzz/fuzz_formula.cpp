// libFuzzer target: the selection-formula parser (built by tools/fuzz.sh).
#include "fuzzentry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qm::report::fuzz::formulaInput(data, size);
    return 0;
}

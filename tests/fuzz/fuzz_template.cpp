// libFuzzer target: the template reader (built by tools/fuzz.sh).
#include "fuzzentry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qm::report::fuzz::templateInput(data, size);
    return 0;
}

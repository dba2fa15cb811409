// A shared object that has only one of a bundle's entry points.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t ACFStartup(void*)
{
    return 0;
}

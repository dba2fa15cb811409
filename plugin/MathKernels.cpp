#include "MathKernels.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <dlfcn.h>

namespace dorvant {

namespace {

double StandardLog(double x)
{
    return std::log(x);
}

double StandardExp(double x)
{
    return std::exp(x);
}

// True when f gives reference's bits on every probe: ordinary values, both ends of the range,
// zeros, infinities and NaN.
bool Agrees(MathKernels::Function f, MathKernels::Function reference)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double probes[] = {0.5,     1.0,    2.718281828459045, 1e-300, 4.9e-324, 1e300, 709.0,   710.0,
                             -745.0,  -746.0, -3.25,             -0.0,   0.0,      inf,   -inf,    0.1151292546497,
                             -18.19, -2.0,   std::numeric_limits<double>::quiet_NaN()};
    for (const double x : probes) {
        const double a = f(x);
        const double b = reference(x);
        const bool same = std::isnan(a) ? std::isnan(b)
                                        : std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
        if (!same) {
            return false;
        }
    }
    return true;
}

} // namespace

MathKernels MathKernels::Standard() noexcept
{
    return {StandardLog, StandardExp, false};
}

MathKernels MathKernels::Resolve() noexcept
{
    const MathKernels standard = Standard();
    // Only a library already loaded is asked; nothing is loaded here.
    void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return standard;
    }
    // The names under which glibc exports the inner functions (versioned, for old binaries).
    const auto log = reinterpret_cast<Function>(dlvsym(library, "__log_finite", "GLIBC_2.15"));
    const auto exp = reinterpret_cast<Function>(dlvsym(library, "__exp_finite", "GLIBC_2.15"));
    // libm stays loaded: the program links it.
    dlclose(library);
    if (log == nullptr || exp == nullptr || !Agrees(log, standard.log) || !Agrees(exp, standard.exp)) {
        return standard;
    }
    return {log, exp, true};
}

} // namespace dorvant

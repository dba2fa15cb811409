#include "AAX_CHostServices.h"

#include <atomic>

namespace {
// Acquire/release: a thread that sees the pointer sees the host object it names.
std::atomic<AAX_IHost*> sHost{nullptr};
} // namespace

void AAX_CHostServices::Set(AAX_IHost* host)
{
    sHost.store(host, std::memory_order_release);
}

AAX_IHost* AAX_CHostServices::Get()
{
    return sHost.load(std::memory_order_acquire);
}

void AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* note,
                                            int32_t flags)
{
    if (AAX_IHost* host = Get()) {
        host->HandleAssertFailure(file, line, note, flags);
    }
}

void AAX_CHostServices::Trace(const char* message)
{
    if (AAX_IHost* host = Get()) {
        host->Trace(message);
    }
}

#pragma once

#include <cstdint>

#include "AAX_IHost.h"

// The bundle's access to the host's services. Until ACFStartup sets them, and after ACFShutdown
// clears them, every report goes nowhere.
class AAX_CHostServices {
public:
    // [main] ACFStartup and ACFShutdown; nullptr clears.
    static void Set(AAX_IHost* host);
    // [any]
    static AAX_IHost* Get();

    // [any] Forwards to the host's assertion handler when the services are set.
    static void HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags);
    // [any] Forwards to the host's trace when the services are set.
    static void Trace(const char* message);
};

#pragma once

#include <cstdint>

// The host's process-wide services, handed to the bundle by ACFStartup and withdrawn by
// ACFShutdown. The host keeps the object alive in between.
class AAX_IHost {
public:
    // [any] One line for the host's trace.
    virtual void Trace(const char* message) = 0;
    // [any] A failed check inside the bundle: its source file and line, the text of the check and
    // flags (bit 0: the check is not fatal, the bundle goes on).
    virtual void HandleAssertFailure(const char* file, int32_t line, const char* note,
                                     int32_t flags) = 0;

protected:
    ~AAX_IHost() = default;
};

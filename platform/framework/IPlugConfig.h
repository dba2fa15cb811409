#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

// Packs a four-character code with its first character in the most significant byte.
constexpr int32_t MakeFourCC(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// The plug-in's fixed configuration, filled once by its constructor and copied by the framework
// bases. Text fields must stay valid only during that construction.
struct Config {
    int nParams = 0;
    int nPresets = 0;
    const char* channelIOStr = "";
    const char* pluginName = "";
    const char* productName = "";
    const char* mfrName = "";
    int vendorVersion = 0;   // major << 16 | minor << 8 | revision
    int uniqueID = 0;        // four-character code
    int mfrID = 0;           // four-character code
    int latency = 0;         // samples at start
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = 0;        // 0 effect, 1 instrument, 2 MIDI effect
    bool plugHasUI = false;
    int plugWidth = 0;       // editor size in UI units at scale 1
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    const char* bundleID = "";
};

// The per-instance creation record; this platform passes nothing in it.
struct InstanceInfo {
};

enum ERoute { kInput = 0, kOutput = 1 };

// One channel configuration: the channel count of each input and output bus. The first input bus
// is the main input, a second one the side-chain.
struct IOConfig {
    std::vector<int> inBuses;
    std::vector<int> outBuses;

    const std::vector<int>& Buses(ERoute direction) const
    {
        return direction == kInput ? inBuses : outBuses;
    }
    int NBuses(ERoute direction) const { return static_cast<int>(Buses(direction).size()); }
    // 0 for a bus the configuration does not have.
    int NChansOnBus(ERoute direction, int busIdx) const
    {
        const auto& buses = Buses(direction);
        return busIdx >= 0 && busIdx < static_cast<int>(buses.size()) ? buses[busIdx] : 0;
    }
    int GetTotalNChannels(ERoute direction) const
    {
        int total = 0;
        for (int n : Buses(direction)) {
            total += n;
        }
        return total;
    }
};

} // namespace iplug

/*
 * Turns the channel-I/O string into bus configurations, lays the input buses out at fixed offsets
 * and passes latency changes between threads. The constructor parses and lays out once, and the
 * resulting configurations, offsets and maxima stay unchanged for the object's life. Latency
 * travels through two atomics in a fixed order: SetLatency stores the value and then raises a
 * flag, while TakeLatencyChange lowers the flag and then reads the value.
 */
#include "IPlugProcessor.h"

#include <algorithm>
#include <stdexcept>

namespace iplug {

namespace {

constexpr int kMaxBusChannels = 1024;  // far above any real bus; keeps the counts from overflowing

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Parses "n" or "n.n.n" in [begin, end).
bool ParseBuses(const char* begin, const char* end, std::vector<int>& buses, std::string& error)
{
    // Catches "-2" and "2-", where one side is empty; a side without channels can be written as 0.
    if (begin == end) {
        error = "a configuration has no buses on one side of '-'";
        return false;
    }
    const char* p = begin;
    while (true) {
        // Reached at the start and again after each '.', so it also rejects "1." and "1..2".
        if (p == end || *p < '0' || *p > '9') {
            error = "a bus is not a channel count";
            return false;
        }
        int channels = 0;
        while (p != end && *p >= '0' && *p <= '9') {
            channels = channels * 10 + (*p - '0');
            // Tested after every digit: 1024 passes, and anything larger stops before the next
            // multiplication, so no value above 10249 is ever formed.
            if (channels > kMaxBusChannels) {
                error = "a bus has too many channels";
                return false;
            }
            ++p;
        }
        buses.push_back(channels);
        if (p == end) {
            return true;
        }
        if (*p != '.') {
            error = "a bus is not a channel count";
            return false;
        }
        ++p;
    }
}

} // namespace

int IPlugProcessor::ParseChannelIOStr(const char* ioStr, std::vector<IOConfig>& configs,
                                      int& totalNInChans, int& totalNOutChans, int& totalNInBuses,
                                      int& totalNOutBuses, std::string* error)
{
    configs.clear();
    totalNInChans = totalNOutChans = totalNInBuses = totalNOutBuses = 0;
    std::string message;
    // Drops the configurations parsed ahead of the bad one, so a failed call leaves no partial
    // result.
    auto fail = [&](std::string what) {
        configs.clear();
        totalNInChans = totalNOutChans = totalNInBuses = totalNOutBuses = 0;
        if (error) {
            *error = std::move(what);
        }
        return -1;
    };

    if (!ioStr) {
        return fail("no channel-I/O string");
    }
    const char* p = ioStr;
    while (true) {
        while (IsBlank(*p)) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const char* tokenBegin = p;
        while (*p != '\0' && !IsBlank(*p)) {
            ++p;
        }
        const char* tokenEnd = p;
        const std::string token(tokenBegin, tokenEnd);
        const char* dash = std::find(tokenBegin, tokenEnd, '-');
        // The search gives tokenEnd when there is no dash; testing that first keeps dash + 1
        // inside the token.
        if (dash == tokenEnd || std::find(dash + 1, tokenEnd, '-') != tokenEnd) {
            return fail("configuration \"" + token + "\" needs exactly one '-'");
        }
        IOConfig config;
        if (!ParseBuses(tokenBegin, dash, config.inBuses, message) ||
            !ParseBuses(dash + 1, tokenEnd, config.outBuses, message)) {
            return fail("configuration \"" + token + "\": " + message);
        }
        // Each maximum is taken separately and may come from a different configuration: "1-2 2-1"
        // gives 2 inputs and 2 outputs.
        totalNInChans = std::max(totalNInChans, config.GetTotalNChannels(kInput));
        totalNOutChans = std::max(totalNOutChans, config.GetTotalNChannels(kOutput));
        totalNInBuses = std::max(totalNInBuses, config.NBuses(kInput));
        totalNOutBuses = std::max(totalNOutBuses, config.NBuses(kOutput));
        configs.push_back(std::move(config));
    }
    if (configs.empty()) {
        return fail("the channel-I/O string holds no configuration");
    }
    return static_cast<int>(configs.size());
}

// A latency taken from the Config does not raise the change flag, so TakeLatencyChange reports
// only later SetLatency calls.
IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency > 0 ? config.latency : 0)
{
    int totalIn = 0;
    int totalOut = 0;
    std::string error;
    if (ParseChannelIOStr(config.channelIOStr, mIOConfigs, totalIn, totalOut, mMaxNInBuses,
                          mMaxNOutBuses, &error) < 0) {
        throw std::invalid_argument("channel-I/O string: " + error);
    }
    // Input bus b starts after the widest form of every bus before it, so each bus keeps its
    // channels in every configuration.
    int offset = 0;
    for (int bus = 0; bus < mMaxNInBuses; ++bus) {
        mInBusOffsets.push_back(offset);
        int widest = 0;
        for (const IOConfig& c : mIOConfigs) {
            widest = std::max(widest, c.NChansOnBus(kInput, bus));
        }
        offset += widest;
    }
    // The offsets can need more channels than any single configuration: "1.2-2 2.1-2" has 3 inputs
    // in each, but the widest buses are 2 and 2, so the offsets are 0 and 2 and the count is 4.
    mMaxNIn = std::max(totalIn, offset);
    mMaxNOut = totalOut;
}

IPlugProcessor::~IPlugProcessor() = default;

// Gives -1 for a negative index or a bus beyond the largest input bus count, so check the result
// before indexing with it.
int IPlugProcessor::GetInputBusChannelOffset(int busIdx) const
{
    return busIdx >= 0 && busIdx < static_cast<int>(mInBusOffsets.size()) ? mInBusOffsets[busIdx] : -1;
}

void IPlugProcessor::SetLatency(int samples)
{
    mLatency.store(samples > 0 ? samples : 0, std::memory_order_relaxed);
    // Stored last with release order, so a thread that sees the flag also sees this latency or a
    // newer one.
    mLatencyChanged.store(true, std::memory_order_release);
}

bool IPlugProcessor::TakeLatencyChange(int& samples)
{
    // Reads and clears the flag in one step, before the value is read: a SetLatency that lands in
    // between raises it again for the next call. Several changes between two calls are reported
    // once, with the latest value.
    if (!mLatencyChanged.exchange(false, std::memory_order_acq_rel)) {
        return false;
    }
    samples = GetLatency();
    return true;
}

int IPlugProcessor::NChannelsConnected(ERoute direction) const
{
    return direction == kInput ? mNInConnected : mNOutConnected;
}

} // namespace iplug

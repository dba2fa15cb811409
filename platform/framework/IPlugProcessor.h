#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "IPlugConfig.h"

namespace iplug {

// The audio side of a plug-in: sample rate, block size, latency, channel layout and the
// processing callbacks.
class IPlugProcessor {
public:
    static constexpr double kDefaultSampleRate = 48000.0;
    static constexpr int kDefaultBlockSize = 512;

    // [main] Throws std::invalid_argument when the Config's channel-I/O string is malformed.
    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor();
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // [real-time] One block: MaxNChannels(kInput) input and MaxNChannels(kOutput) output channels
    // of nFrames doubles. Unconnected inputs are silent; unconnected outputs are scratch space.
    virtual void ProcessBlock(double** inputs, double** outputs, int nFrames) = 0;
    // [main, or real-time before a block that outgrew the prepared block size]
    virtual void OnReset() {}

    // [any] Hz; kDefaultSampleRate until the host sets one.
    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    // [real-time] The block size the buffers are prepared for.
    int GetBlockSize() const { return mBlockSize; }

    // [any] The latency in samples last set.
    int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
    // [real-time or main] Never blocks: the value is handed to the host side, which tells the host
    // on its next main-thread tick. Negative values count as 0.
    void SetLatency(int samples);

    // [real-time] Channels connected by the host in the current block (the side-chain counts as an
    // input while the host routes one); before the first block, the main buses.
    int NChannelsConnected(ERoute direction) const;
    // [any] Channel pointers handed to ProcessBlock: the largest totals over all configurations.
    int MaxNChannels(ERoute direction) const { return direction == kInput ? mMaxNIn : mMaxNOut; }
    // [any] Index of the first channel of input bus busIdx in ProcessBlock's inputs.
    int GetInputBusChannelOffset(int busIdx) const;
    const std::vector<IOConfig>& GetChannelIOConfigs() const { return mIOConfigs; }
    int GetMaxNBuses(ERoute direction) const { return direction == kInput ? mMaxNInBuses : mMaxNOutBuses; }

    // Parses a channel-I/O string: configurations separated by blanks, each its input buses, "-",
    // its output buses; buses separated by "." and given by channel counts ("1-1 2.1-2").
    // Fills the configurations in string order, the largest total channel counts and the largest
    // bus counts. Returns the number of configurations, or -1 for a malformed string (then every
    // output is cleared and *error, when given, says what is wrong).
    static int ParseChannelIOStr(const char* ioStr, std::vector<IOConfig>& configs,
                                 int& totalNInChans, int& totalNOutChans, int& totalNInBuses,
                                 int& totalNOutBuses, std::string* error = nullptr);

protected:
    // [main] Before the host renders.
    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
    // [real-time] Only from the render call, before ProcessBlock.
    void SetBlockSize(int blockSize) { mBlockSize = blockSize; }
    void SetChannelsConnectedThisBlock(int nIn, int nOut)
    {
        mNInConnected = nIn;
        mNOutConnected = nOut;
    }
    // [any] Takes the latency set since the last call, if it changed; for the host side.
    bool TakeLatencyChange(int& samples);

private:
    std::atomic<double> mSampleRate{kDefaultSampleRate};
    int mBlockSize = kDefaultBlockSize;
    std::atomic<int> mLatency{0};
    std::atomic<bool> mLatencyChanged{false};
    std::vector<IOConfig> mIOConfigs;
    std::vector<int> mInBusOffsets;  // first channel of each input bus
    int mMaxNIn = 0;
    int mMaxNOut = 0;
    int mMaxNInBuses = 0;
    int mMaxNOutBuses = 0;
    int mNInConnected = 0;
    int mNOutConnected = 0;
};

} // namespace iplug

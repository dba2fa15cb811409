#pragma once

// Fixed-capacity delay: each call stores one sample and returns the one stored
// `size` calls earlier. Sizes of 0 or less delay by one call, like a size of 1.
class maxiDelayline {
public:
    static constexpr int capacity = 44100;

    int position = 0;           // slot the next call reads, then overwrites
    double lastOutput = 0.0;    // value returned by the latest call
    double history[capacity] = {};
    float gain = 1.0f;          // applied to each input before it is stored

    double dl(double input, int size) noexcept
    {
        if (size > capacity) {
            size = capacity;  // never touch memory outside history
        }
        if (position >= size || position < 0) {
            position = 0;
        }
        lastOutput = history[position];
        history[position] = input * static_cast<double>(gain);
        ++position;
        return lastOutput;
    }
};

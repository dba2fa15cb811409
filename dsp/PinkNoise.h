#pragma once

#include <cfloat>
#include <cstdint>
#include <ctime>

static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round every result to single precision");

// A per-object copy of the C library's additive-feedback generator (its TYPE_3 state:
// 31 words, taps 31 and 3). The sequence after seed(s) equals rand() after srand(s), but
// each PinkNoise owns its state, so a draw on the real-time thread takes no lock and never
// races with another instance being seeded on the main thread. Yields 0 to 2^31 - 1.
class AdditiveFeedbackGenerator {
public:
    void seed(std::uint32_t s) noexcept
    {
        if (s == 0) {
            s = 1;
        }
        state[0] = s;
        // Park-Miller 16807 * r mod (2^31 - 1) by Schrage's method. The seed enters as a
        // signed 32-bit word, as in the C library, so seeds of 2^31 and above match it too.
        std::int64_t word = static_cast<std::int32_t>(s);
        for (int i = 1; i < degree; ++i) {
            const std::int64_t hi = word / 127773;
            const std::int64_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0) {
                word += 2147483647;
            }
            state[i] = static_cast<std::uint32_t>(word);
        }
        front = separation;
        rear = 0;
        for (int i = 0; i < 10 * degree; ++i) {
            next();
        }
    }

    std::uint32_t next() noexcept
    {
        state[front] += state[rear];  // r[i] = r[i - 31] + r[i - 3], modulo 2^32
        const std::uint32_t value = state[front] >> 1;
        front = front + 1 == degree ? 0 : front + 1;
        rear = rear + 1 == degree ? 0 : rear + 1;
        return value;
    }

    static constexpr int degree = 31;

    // words[0 .. degree) receives the current window, oldest first: the words the next draws are
    // formed from. A caller that forms the draws itself hands them to advance().
    void window(std::uint32_t* words) const noexcept
    {
        // From front to the end of the ring, then from its start.
        for (int k = 0; k < degree; ++k) {
            const int index = front + k;
            words[k] = state[index < degree ? index : index - degree];
        }
    }

    // Bulk draws for a block: words[0 .. degree) receives the window and words[degree + j] the word
    // behind draw j, for j < count; draw j is that word >> 1. The generator itself does not move;
    // advance() commits the draws taken.
    void peekAhead(std::uint32_t* words, int count) const noexcept
    {
        window(words);
        const int direct = count < 9 ? count : 9;
        for (int j = 0; j < direct; ++j) {
            words[degree + j] = words[j] + words[j + degree - separation];
        }
        // The word 3 back is itself the sum of the ones 34 and 6 back, and so on: sums modulo 2^32
        // may be grouped at will, and with the nearest term 12 draws back, four words form at once.
        for (int j = 9; j < count; ++j) {
            words[degree + j] = (((words[j] + words[j - 3]) + words[j - 6]) + words[j - 9]) + words[j + degree - 12];
        }
    }

    // Leaves the generator as `taken` calls of next() would, given the window and the words behind
    // the draws (as peekAhead forms them).
    void advance(const std::uint32_t* words, int taken) noexcept
    {
        front = (front + taken) % degree;
        rear = (rear + taken) % degree;
        for (int k = 0; k < degree; ++k) {
            const int index = front + k;
            state[index < degree ? index : index - degree] = words[taken + k];
        }
    }

private:
    static constexpr int separation = 3;
    std::uint32_t state[degree] = {};
    int front = separation;
    int rear = 0;
};

// Detector noise: three one-pole low-passes of uniform draws, mixed and centred on zero.
// Single precision throughout; every operation in the order written.
class PinkNoise {
public:
    float b0 = 0.0f;  // pole 0.319
    float b1 = 0.0f;  // pole 0.7756
    float b2 = 0.0f;  // pole 0.9613

    // Sum of the three weights in single precision: 0.6887356f + (0.07113478f + 0.02109238f).
    static constexpr float offset = 0.78096277f;

    // A draw function returns uniform integers from 0 to 2^31 - 1.
    using DrawFunction = std::uint32_t (*)(void* context);

    // Main thread: seeds from the calendar time in seconds (low 32 bits).
    PinkNoise() noexcept { seed(static_cast<std::uint32_t>(std::time(nullptr))); }

    void seed(std::uint32_t s) noexcept { generator.seed(s); }

    // Replaces the built-in generator (for tests); nullptr restores it. Not during tick.
    void setGenerator(DrawFunction draw, void* context) noexcept
    {
        drawFunction = draw;
        drawContext = context;
    }

    // Real-time thread: three draws, feeding b0, b1 and b2 in that order.
    float tick() noexcept
    {
        const float r1 = static_cast<float>(draw());
        b0 = ((b0 - r1) * 0.319f) + r1;
        const float r2 = static_cast<float>(draw());
        b1 = ((b1 - r2) * 0.7756f) + r2;
        const float r3 = static_cast<float>(draw());
        b2 = ((b2 - r3) * 0.9613f) + r3;
        const float s = (b1 * 0.07113478f) + (b0 * 0.02109238f);
        const float t = (b2 * 0.6887356f) + s;
        return (t * 0x1p-30f) - offset;  // 2^-30 maps the mean draw, about 2^30, to 1
    }

    // True while no test generator replaces the built-in one; the block processing then draws in bulk.
    bool usesBuiltInGenerator() const noexcept { return drawFunction == nullptr; }
    AdditiveFeedbackGenerator& builtInGenerator() noexcept { return generator; }
    const AdditiveFeedbackGenerator& builtInGenerator() const noexcept { return generator; }

private:
    std::uint32_t draw() noexcept
    {
        return drawFunction != nullptr ? drawFunction(drawContext) : generator.next();
    }

    AdditiveFeedbackGenerator generator;
    DrawFunction drawFunction = nullptr;
    void* drawContext = nullptr;
};

#pragma once

// Timing rings for the profiling plots, and a plain elapsed-time stopwatch.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kiln {

class SampleTimer {
public:
    explicit SampleTimer(uint32_t sampleCount);

    void start();
    // A measurement must be running.
    void end();
    void clear();
    void log();
    void addSample(double milliseconds);
    void logAndRestart();
    double getAverage() const;
    uint32_t getIndex() const { return index; }
    size_t size() const { return samples.size(); }
    const std::vector<double>& getSamples() const { return samples; }
    double getTotal() const { return total; }
    bool isRunning() const { return startTime != 0; }

private:
    std::vector<double> samples;  // milliseconds, a ring
    uint32_t index = 0;
    double total = 0.0;     // milliseconds since the last log
    int64_t startTime = 0;  // steady-clock nanoseconds; 0 when nothing runs
};

class ElapsedTimer {
public:
    void start();
    int64_t elapsedMicroseconds() const;

private:
    int64_t startTime = 0;
};

}  // namespace Kiln

#include "renderer/base/sample_timer.h"

#include <numeric>

#include "renderer/base/thread_utilities.h"

namespace Kiln {

SampleTimer::SampleTimer(uint32_t sampleCount) : samples(sampleCount, 0.0) {}

void SampleTimer::start() { startTime = steadyNowNanoseconds(); }

void SampleTimer::end() {
    const int64_t microseconds = (steadyNowNanoseconds() - startTime) / 1000;
    total += static_cast<double>(microseconds) / 1000.0;
    startTime = 0;
}

void SampleTimer::clear() { total = 0.0; }

void SampleTimer::log() { addSample(total); }

void SampleTimer::addSample(double milliseconds) {
    if (samples.empty()) {
        return;
    }
    samples[index] = milliseconds;
    index = static_cast<uint32_t>((index + 1) % samples.size());
}

void SampleTimer::logAndRestart() {
    if (startTime == 0) {
        total = 0.0;
        start();
    }
    end();
    log();
    total = 0.0;
    start();
}

double SampleTimer::getAverage() const {
    if (samples.empty()) {
        return 0.0;
    }
    return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}

void ElapsedTimer::start() { startTime = steadyNowNanoseconds(); }

int64_t ElapsedTimer::elapsedMicroseconds() const { return (steadyNowNanoseconds() - startTime) / 1000; }

}  // namespace Kiln

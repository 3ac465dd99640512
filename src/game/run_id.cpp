/*
 * Pairs the wall clock with an atomic counter, so calls within one microsecond, even from
 * different threads, still differ.
 */
#include "game/run_id.h"

#include <atomic>
#include <chrono>

namespace cellora {

std::string newRunId()
{
    static std::atomic<long long> counter {0};
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return std::to_string(micros) + "-" + std::to_string(counter.fetch_add(1) + 1);
}

} // namespace cellora

#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Start-up timing for bench/run-benchmark. With COORDBOARD_TRACE=1 each step
// prints one line to stderr; its steady-clock time is CLOCK_MONOTONIC, the
// clock the benchmark times the exec and the window's map with. Off, a step
// costs one test of a flag that is read once.
namespace rt::qt::trace {

inline bool enabled()
{
    static const bool on = [] {
        const char *value = std::getenv("COORDBOARD_TRACE");
        return value && *value && *value != '0';
    }();
    return on;
}

inline long long nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// This thread's CPU time: on a busy machine the wall clock also counts the
// time other processes had the CPU.
inline long long threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

inline void mark(const char *step)
{
    if (enabled())
        std::fprintf(stderr, "coordboard-trace: %s at_us=%lld\n", step, nowUs());
}

// Times a step from construction to the end of its scope.
class Span {
public:
    explicit Span(const char *step)
        : m_step(step), m_start(enabled() ? nowUs() : 0), m_cpuStart(enabled() ? threadCpuUs() : 0)
    {
    }
    ~Span()
    {
        if (enabled())
            std::fprintf(stderr, "coordboard-trace: %s at_us=%lld us=%lld cpu_us=%lld\n", m_step, m_start,
                         nowUs() - m_start, threadCpuUs() - m_cpuStart);
    }
    Span(const Span &) = delete;
    Span &operator=(const Span &) = delete;

private:
    const char *m_step;
    long long m_start;
    long long m_cpuStart;
};

} // namespace rt::qt::trace

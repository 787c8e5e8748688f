#pragma once

// Timing loops shared by the benchmarks.

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace Presenter::Bench {

// Runs step(0 .. perRound-1) in each of rounds rounds and returns the cost of
// one step per round in nanoseconds, sorted, so front() is the fastest round.
template <typename F> std::vector<double> measure(int rounds, int perRound, F &&step)
{
    std::vector<double> ns;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < perRound; ++i)
            step(i);
        ns.push_back(double(timer.nsecsElapsed()) / perRound);
    }
    std::sort(ns.begin(), ns.end());
    return ns;
}

// The middle of figures sorted by measure().
inline double median(const std::vector<double> &sorted)
{
    return sorted[sorted.size() / 2];
}

} // namespace Presenter::Bench

#pragma once
// How the batch jobs (the inventory update, the order purge) tell their
// progress: header by header through a callback the batch window turns into
// its progress line.
#include <functional>

namespace qm {

enum class OrderPass { Purchases, Sales };

struct JobProgress {
    OrderPass pass = OrderPass::Purchases;
    long long done = 0;  // headers of the pass gone through so far
    long long total = 0; // headers of the pass
};

// Called for the first header of a pass, then at most every
// JobProgressIntervalMs (so that showing it never slows a run over a large
// file), and once more with the pass's final count. A pass over an empty
// table is not told at all.
using ProgressCallback = std::function<void(const JobProgress &)>;
constexpr int JobProgressIntervalMs = 50;

} // namespace qm

#pragma once
// Counts per bucket rather than a value per sample, so that an evening's figures cost the
// same memory as a minute's and adding one never allocates: frame times, draw calls.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

struct Histogram {
  std::vector<uint64_t> counts;
  uint64_t total = 0;
  /// The highest bucket added to.
  int max = 0;

  /// Buckets 0 .. buckets - 1; a sample beyond them counts in the nearest.
  explicit Histogram(size_t buckets) : counts(buckets, 0) {}

  void Add(int bucket) {
    bucket = std::clamp(bucket, 0, static_cast<int>(counts.size()) - 1);
    ++counts[static_cast<size_t>(bucket)];
    ++total;
    max = std::max(max, bucket);
  }
  /// The bucket below which lies less than `part` (0..1) of the samples and at which more:
  /// 0.5 the median, 0.99 the 99th percentile; 0 when empty.
  int Percentile(double part) const {
    uint64_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i)
      if (static_cast<double>(seen += counts[i]) > part * static_cast<double>(total)) return static_cast<int>(i);
    return 0;
  }
  int Median() const { return Percentile(0.5); }
};

}  // namespace rt

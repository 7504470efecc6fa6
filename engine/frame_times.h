// Frame times over a whole run in memory of a fixed size: a histogram of equal
// buckets and the slowest few frames in full. What a slow frame keeps besides its
// time (`What`) is made only when the frame is among the slowest.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

template <class What>
class FrameTimes {
public:
    struct Slow {
        double ms;
        What what;
    };

    // `buckets` of `bucketMs` each, the last taking everything longer; the
    // `slowest` longest frames kept. All of it is taken here, none later. A
    // frame on an edge counts in the bucket the edge closes.
    FrameTimes(double bucketMs, std::size_t buckets, std::size_t slowest)
        : bucketMs_(bucketMs), buckets_(std::max<std::size_t>(1, buckets), 0), keep_(slowest) {
        slowest_.reserve(keep_ + 1);
    }

    // `make()` gives the frame's What, called only when the frame is kept.
    template <class Make>
    void add(double ms, Make&& make) {
        ++count_;
        over_ += ms > 1000.0 / 60;
        maxMs_ = std::max(maxMs_, ms);
        const double at = std::ceil(ms / bucketMs_ - kRounding) - 1;
        ++buckets_[at >= double(buckets_.size() - 1) ? buckets_.size() - 1 : static_cast<std::size_t>(std::max(0.0, at))];
        if (keep_ == 0 || (slowest_.size() == keep_ && ms <= slowest_.back().ms)) return;
        auto it = std::find_if(slowest_.begin(), slowest_.end(), [ms](const Slow& s) { return s.ms < ms; });
        slowest_.insert(it, Slow{ms, make()});
        if (slowest_.size() > keep_) slowest_.pop_back();
    }

    std::uint64_t count() const { return count_; }
    // Frames past 1/60 s.
    std::uint64_t over() const { return over_; }
    double maxMs() const { return maxMs_; }
    // Longest first.
    const std::vector<Slow>& slowest() const { return slowest_; }
    // The upper edge of the bucket holding the frame at fraction p of the sorted
    // times, the shortest that at least that fraction of the frames do not
    // exceed (never past the longest frame; the longest for the last bucket); 0
    // before any frame.
    double percentileMs(double p) const {
        if (count_ == 0) return 0;
        const double n = std::ceil(std::clamp(p, 0.0, 1.0) * double(count_) - kRounding);
        const auto rank = n >= 1 ? static_cast<std::uint64_t>(n) - 1 : 0;
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < buckets_.size(); ++i) {
            seen += buckets_[i];
            if (seen <= rank) continue;
            return i + 1 == buckets_.size() ? maxMs_ : std::min(maxMs_, double(i + 1) * bucketMs_);
        }
        return maxMs_;
    }

private:
    // Of a bucket or a rank: what the divisions above may be off by, not a difference.
    static constexpr double kRounding = 1e-6;

    double bucketMs_;
    std::vector<std::uint64_t> buckets_;
    std::size_t keep_;
    std::vector<Slow> slowest_;
    std::uint64_t count_ = 0, over_ = 0;
    double maxMs_ = 0;
};

}  // namespace fw

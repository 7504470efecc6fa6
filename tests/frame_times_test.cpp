// FrameTimes::percentileMs, which gives every p50 and p99 the browser build and
// fwplay print: the bucket a frame falls in, the rank a fraction picks, the
// overflow bucket and the cap at the longest frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame_times.h"

namespace {

// One row of the table: the frames go one by one into a new FrameTimes with this bucket width and
// count, then percentileMs(p) must give want. The text in what labels a failure.
struct Percentile_Case {
    const char* what;
    double bucketMs;
    std::size_t buckets;  // the last one takes everything longer
    std::vector<double> frames;
    double p;
    double want;
};

// n frames of `ms` each.
std::vector<double> Frames(std::vector<std::pair<int, double>> runs) {
    // Runs are appended in the order given: {{2, 1.5}, {1, 9.5}} gives 1.5, 1.5, 9.5. A count must
    // not be negative, as the cast to size_t would make it huge.
    std::vector<double> out;
    for (auto [n, ms] : runs) out.insert(out.end(), std::size_t(n), ms);
    return out;
}

TEST(FrameTimes, PercentileIsTheUpperEdgeOfTheBucketHoldingThatRank) {
    // 50 frames of 1.5 ms, 49 of 4.5 ms and one of 9.5 ms, in 1 ms buckets.
    const std::vector<double> hundred = Frames({{50, 1.5}, {49, 4.5}, {1, 9.5}});
    // Worked rows: of the hundred frames, number 51 is 4.5 ms, in the bucket from 4 to 5, so p51
    // gives 5. Number 100 is 9.5 ms, whose edge 10 is capped at 9.5. With 1000 frames p99 is
    // number 990: ten slow frames leave it at 1.5 ms (edge 2), eleven make it slow. In doubles 0.3
    // / 0.1 falls just under 3 and 0.07 / 0.01 just over 7, yet both frames must stay in the
    // bucket that ends at their own value.
    const Percentile_Case cases[] = {
        {"no frame, p50", 1, 20, {}, 0.5, 0},
        {"no frame, p=1", 1, 20, {}, 1, 0},
        {"one frame: capped at itself, p=0", 1, 20, {3.3}, 0, 3.3},
        {"one frame: capped at itself, p50", 1, 20, {3.3}, 0.5, 3.3},
        {"one frame: capped at itself, p=1", 1, 20, {3.3}, 1, 3.3},
        {"one bucket: the longest frame", 1, 20, {2.1, 2.5, 2.9}, 0.5, 2.9},
        {"p=0: the shortest frame's bucket", 1, 20, {2.1, 2.5, 7.0}, 0, 3},
        {"p=1: the longest frame", 1, 20, {2.1, 2.5, 7.0}, 1, 7.0},
        {"p50 of three", 1, 20, {0.5, 2.5, 7.0}, 0.5, 3},
        {"p50 of an even count: the lower middle frame", 1, 20, {0.5, 2.5, 4.5, 7.0}, 0.5, 3},
        {"p50 of 100: the 50th frame", 1, 20, hundred, 0.5, 2},
        {"p51 of 100: the 51st frame", 1, 20, hundred, 0.51, 5},
        {"p99 of 100: the 99th frame, not the longest", 1, 20, hundred, 0.99, 5},
        {"p99 of 1000 with ten slow frames", 1, 20, Frames({{990, 1.5}, {10, 9.5}}), 0.99, 2},
        {"p99 of 1000 with eleven slow frames", 1, 20, Frames({{989, 1.5}, {11, 9.5}}), 0.99, 9.5},
        {"p99 of 300 with three slow frames", 0.01, 10000, Frames({{297, 1.234}, {3, 40}}), 0.99, 1.24},
        {"p=1 of 100", 1, 20, hundred, 1, 9.5},
        {"zero-length frames: the first bucket's edge", 1, 20, {0, 0, 5}, 0.5, 1},
        {"a frame on an edge is in the bucket below it", 0.25, 400, {0.5, 0.5, 1.0}, 0.5, 0.5},
        {"a frame on the first bucket's edge", 0.25, 400, {0.25, 3}, 0, 0.25},
        {"just past an edge: the next bucket", 0.25, 400, {0.5001, 3}, 0, 0.75},
        {"an edge that divides to just under its index", 0.1, 1000, {0.3, 5}, 0, 0.3},
        {"an edge that divides to just over its index", 0.01, 10000, {0.07, 5}, 0, 0.07},
        {"the overflow bucket gives the longest frame", 1, 5, {0.5, 6, 50}, 0.5, 50},
        {"below the overflow bucket, its edge", 1, 5, {0.5, 3.5, 50}, 0.5, 4},
        {"the last bucket's own range also gives the longest", 1, 5, {0.5, 4.5, 50}, 0.5, 50},
        {"a frame on the last bucket's lower edge is below it", 1, 5, {0.5, 4, 50}, 0.5, 4},
        {"one bucket in all", 1, 1, {0.5, 6, 50}, 0, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so no counts or longest frame carry over from the row before.
        fw::FrameTimes<int> t(c.bucketMs, c.buckets, 3);
        // The callable supplies the int that goes with a frame; the percentile checks don't look
        // at it, so 0 will do.
        for (double ms : c.frames) t.add(ms, [] { return 0; });
        // A computed edge such as 3 * 0.1 is not exactly 0.3 in doubles, hence the tolerance,
        // which is far below the narrowest bucket used here (0.01 ms).
        EXPECT_NEAR(t.percentileMs(c.p), c.want, 1e-9);
    }
}

}  // namespace

// The pinned first draws of random_draws.h in the browser build's C++ library, run under
// Node by scripts/test-web.sh (random_test checks the same table on the desktop).
// Exit 0 when every row draws as pinned.
#include <cstdio>

#include "engine/log.h"
#include "random_draws.h"

int main() {
    int wrong = 0;
    for (const fwtest::Draws& d : fwtest::kDraws) {
        fw::Random r(d.seed);
        for (std::size_t i = 0; i < d.first.size(); ++i) {
            const int v = r.range(d.lo, d.hi);
            if (v == d.first[i]) continue;
            std::printf("seed %u, %d to %d: draw %zu is %d, pinned %d\n", unsigned(d.seed), d.lo, d.hi, i, v,
                        d.first[i]);
            ++wrong;
            break;
        }
    }
    std::printf(wrong ? "random draws: %d row(s) differ from the desktop's\n"
                      : "random draws: all %d rows as on the desktop\n",
                wrong ? wrong : int(std::size(fwtest::kDraws)));
    return wrong ? 1 : 0;
}

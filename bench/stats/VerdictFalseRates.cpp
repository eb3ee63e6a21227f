// The exact false "faster" rates of the verdict on a clock of two equally
// likely readings, at every number of repetitions from 5 to 200, for the
// table in docs/companion.md: a row for each ten, each cell "one comparison
// alone / any of a run of three". The unit tests hold every one at or below
// the level.

#include "TwoReadings.h"

#include <cstdio>

int main()
{
    std::printf("| repetitions |");
    for (int column = 0; column < 10; ++column)
        std::printf(" +%d |", column);
    std::printf("\n|---|");
    for (int column = 0; column < 10; ++column)
        std::printf("---|");
    std::printf("\n");
    for (std::size_t decade = 0; decade <= 200; decade += 10) {
        std::printf("| %zu |", decade);
        for (std::size_t n = decade; n < decade + 10; ++n) {
            if (n < 5 || n > 200) {
                std::printf(" |");
                continue;
            }
            const TwoReadings::Rates rates = TwoReadings::FalseFaster(n);
            std::printf(" %.1f / %.1f |", 100 * rates.One, 100 * rates.RunOfThree);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

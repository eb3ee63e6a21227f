// The rank-sum figures of samples given on standard input, for the reference
// check against rank_sum_reference.py: one sample pair a line,
// "LEVEL N A1 .. AN M B1 .. BM", answered by "P LOW HIGH LOWOPEN HIGHOPEN",
// an end without a value as "none", an open end as 1.

#include "RankSum.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> ReadSample(std::istringstream& line)
{
    std::size_t count = 0;
    line >> count;
    std::vector<double> values(count);
    for (double& value : values)
        line >> value;
    return values;
}

void Print(const std::optional<double>& value)
{
    if (value)
        std::printf(" %.17g", *value);
    else
        std::printf(" none");
}

} // namespace

int main()
{
    std::string text;
    while (std::getline(std::cin, text)) {
        std::istringstream line(text);
        double level = 0;
        line >> level;
        const std::vector<double> first = ReadSample(line);
        const std::vector<double> second = ReadSample(line);
        if (!line)
            return 2;
        const RankSum::Estimate shift = RankSum::ShiftOf(first, second, level);
        std::printf("%.17g", shift.Test.PValue);
        Print(shift.Low);
        Print(shift.High);
        std::printf(" %d %d\n", shift.LowOpen ? 1 : 0, shift.HighOpen ? 1 : 0);
    }
    return 0;
}

#pragma once

// Contenders measured in interleaved rounds: every round runs each contender once, starting with
// a different one each round, so that a disturbance of the machine (other work, a warm or cold
// cache) falls on all of them alike. Figures are the median of the rounds with their min and
// max; a ratio is taken round by round, between the two runs of the same round, and then
// summarised the same way.
//
//   bench::Rounds rounds;
//   const int raw = rounds.add("raw read", [&] { return timeRawRead(); });
//   const int mine = rounds.add("mine", [&] { return timeMine(); });
//   rounds.run(7);
//   rounds.printTimes();
//   rounds.printRatio(mine, raw, 1.3);

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

class Rounds {
public:
    // `measure` runs the contender once and returns its time in seconds.
    int add(std::string name, std::function<double()> measure) {
        contenders_.push_back({std::move(name), std::move(measure), {}});
        return int(contenders_.size() - 1);
    }

    void run(int rounds) {
        const int n = int(contenders_.size());
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < n; ++i) {
                Contender& c = contenders_[(round + i) % n];
                c.seconds.push_back(c.measure());
            }
            std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
        }
    }

    const std::string& name(int contender) const { return contenders_[contender].name; }
    Spread time(int contender) const { return spreadOf(contenders_[contender].seconds); }

    // a / b round by round; `scale` divides each side first (rows, say, for a cost per row).
    Spread ratio(int a, int b, double scaleA = 1, double scaleB = 1) const {
        const std::vector<double>& x = contenders_[a].seconds;
        const std::vector<double>& y = contenders_[b].seconds;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
            ratios.push_back((x[i] / scaleA) / (y[i] / scaleB));
        return spreadOf(ratios);
    }

    void printTimes(bool milliseconds = false) const {
        const double scale = milliseconds ? 1000 : 1;
        for (std::size_t c = 0; c < contenders_.size(); ++c) {
            const Spread s = time(int(c));
            std::printf("  %-44s %8.3f %s  [%.3f .. %.3f]\n", contenders_[c].name.c_str(), s.median * scale,
                        milliseconds ? "ms" : "s ", s.min * scale, s.max * scale);
        }
    }

    // Prints a / b with its target (0 for none) and returns the median.
    double printRatio(int a, int b, double target, const char* label = nullptr) const {
        const Spread s = ratio(a, b);
        const std::string text = label ? std::string(label) : name(a) + " / " + name(b);
        std::printf("  %-56s %5.2f   [%.2f .. %.2f]", text.c_str(), s.median, s.min, s.max);
        if (target > 0)
            std::printf("   target at most %.2f", target);
        std::printf("\n");
        return s.median;
    }

private:
    struct Contender {
        std::string name;
        std::function<double()> measure;
        std::vector<double> seconds;
    };
    std::vector<Contender> contenders_;
};

}  // namespace bench

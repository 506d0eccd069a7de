// Searches the taps of Stereoize's decorrelator D: echoes at 48 kHz sample times, of unit energy. With
// the mid added, left hears 1 + D and right 1 - D; the search holds each within a small deviation of its
// median level in every sixth of an octave from 280 Hz to 18 kHz (pink weighted), and D itself near the
// mid's level there, at 44.1, 48 and 96 kHz at once, by simulated annealing from a seeded start.
//
//     decorrelator-search [taps 10] [longest ms 15] [seed 2] [steps 60000]
//
// prints the worst deviation in dB and the taps, sorted by delay, as Stereoizer.cpp lists them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
    constexpr std::array rates { 44100.0, 48000.0, 96000.0 };
    constexpr double lowest = 280.0, highest = 18000.0, bandsPerOctave = 6.0;
    constexpr double earliestMs = 0.5, largestGain = 0.45;
    constexpr int longestLag = 4000;

    // meanCosine[rate][band][lag]: the pink-weighted mean of cos (2 pi f lag / rate) over the band. The
    // band's mean of |1 + D|^2 is then 1 + sum g^2 + 2 sum g cos-mean(delay) + 2 sum pairs g g cos-mean(gap).
    using Table = std::vector<std::vector<std::vector<float>>>;

    int bandCount() { return (int) std::ceil (bandsPerOctave * std::log2 (highest / lowest)); }

    Table makeTable()
    {
        const auto pi = std::acos (-1.0);
        const auto points = 3000;
        Table table (rates.size(), std::vector<std::vector<float>> ((size_t) bandCount()));

        for (size_t r = 0; r < rates.size(); ++r)
        {
            for (int b = 0; b < bandCount(); ++b)
            {
                const auto from = lowest * std::pow (2.0, b / bandsPerOctave);
                const auto to = lowest * std::pow (2.0, (b + 1) / bandsPerOctave);
                std::vector<double> frequencies ((size_t) points);

                for (int i = 0; i < points; ++i)
                    frequencies[(size_t) i] = from * std::pow (to / from, (i + 0.5) / points); // pink: even in log f

                auto& row = table[r][(size_t) b];
                row.assign (longestLag, 0.0f);

                for (int lag = 0; lag < longestLag; ++lag)
                {
                    double sum = 0.0;
                    for (const auto f : frequencies)
                        sum += std::cos (2.0 * pi * f * lag / rates[r]);
                    row[(size_t) lag] = (float) (sum / points);
                }
            }
        }

        return table;
    }

    double decibels (double power) { return 10.0 * std::log10 (std::max (1e-9, power)); }

    // The worst of: left's and right's deviation from their medians, and half the added side's level off 0 dB.
    double worstDeviation (const Table& table, const std::vector<int>& delays, const std::vector<double>& gains)
    {
        const auto bands = bandCount();
        auto worst = 0.0;

        for (size_t r = 0; r < rates.size(); ++r)
        {
            std::vector<int> lags (delays.size());
            for (size_t k = 0; k < delays.size(); ++k)
                lags[k] = (int) std::lround (delays[k] * rates[r] / 48000.0);

            std::vector<double> left, right;

            for (int b = 0; b < bands; ++b)
            {
                const auto& meanCosine = table[r][(size_t) b];
                double direct = 0.0, pairs = 0.0, energy = 0.0;

                for (size_t k = 0; k < lags.size(); ++k)
                {
                    direct += gains[k] * meanCosine[(size_t) lags[k]];
                    energy += gains[k] * gains[k];

                    for (size_t l = 0; l < k; ++l)
                        pairs += gains[k] * gains[l] * meanCosine[(size_t) std::abs (lags[k] - lags[l])];
                }

                const auto side = energy + 2.0 * pairs;
                worst = std::max (worst, 0.5 * std::abs (decibels (side)));
                left.push_back (10.0 * std::log10 (1.0 + side + 2.0 * direct));
                right.push_back (decibels (1.0 + side - 2.0 * direct));
            }

            for (const auto* channel : { &left, &right })
            {
                auto sorted = *channel;
                std::sort (sorted.begin(), sorted.end());
                const auto median = sorted[sorted.size() / 2];

                for (const auto level : *channel)
                    worst = std::max (worst, std::abs (level - median));
            }
        }

        return worst;
    }

    // Unit energy, no tap above the largest gain.
    void normalise (std::vector<double>& gains)
    {
        const auto scaleToUnit = [&]
        {
            double energy = 0.0;
            for (const auto g : gains)
                energy += g * g;
            for (auto& g : gains)
                g /= std::sqrt (energy);
        };

        for (int pass = 0; pass < 4; ++pass)
        {
            scaleToUnit();
            for (auto& g : gains)
                g = std::clamp (g, -largestGain, largestGain);
        }

        scaleToUnit();
    }
}

int main (int argc, char** argv)
{
    const auto taps = argc > 1 ? std::atoi (argv[1]) : 10;
    const auto longestMs = argc > 2 ? std::atof (argv[2]) : 15.0;
    const auto seed = argc > 3 ? std::atoi (argv[3]) : 2;
    const auto steps = argc > 4 ? std::atoi (argv[4]) : 60000;

    if (taps < 2 || longestMs <= earliestMs || longestMs * 48.0 * 2.0 >= longestLag || steps < 1)
    {
        std::fprintf (stderr, "usage: decorrelator-search [taps >= 2] [longest ms, up to 41] [seed] [steps]\n");
        return 2;
    }

    const auto table = makeTable();
    std::mt19937 random ((std::mt19937::result_type) seed);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);

    // A start like velvet noise: one tap in each of equal slots, decaying, of random sign.
    const auto first = (int) (earliestMs * 48.0), last = (int) (longestMs * 48.0);
    const auto slot = (last - first) / (double) taps;
    std::vector<int> delays ((size_t) taps);
    std::vector<double> gains ((size_t) taps);

    for (size_t k = 0; k < (size_t) taps; ++k)
    {
        delays[k] = first + (int) ((double) k * slot + uniform (random) * slot);
        gains[k] = std::exp (-(double) k / taps) * (uniform (random) < 0.5 ? -1.0 : 1.0);
    }

    normalise (gains);
    auto current = worstDeviation (table, delays, gains), best = current;
    auto bestDelays = delays;
    auto bestGains = gains;

    for (int step = 0; step < steps; ++step)
    {
        const auto temperature = 0.3 * std::pow (0.001, step / (double) steps);
        auto nextDelays = delays;
        auto nextGains = gains;
        const auto k = (size_t) (random() % (unsigned) taps);

        if (uniform (random) < 0.5)
        {
            const auto reach = std::max (2.0, slot * temperature * 3.0);
            nextDelays[k] = std::clamp (nextDelays[k] + (int) std::lround ((uniform (random) - 0.5) * 2.0 * reach), first, last);
        }
        else
        {
            nextGains[k] *= 1.0 + (uniform (random) - 0.5) * temperature * 2.0;
        }

        normalise (nextGains);

        // Taps closer than 3 samples would merge at 44.1 kHz: two echoes that cancel are no decorrelator.
        auto crowded = false;
        for (size_t l = 0; l < nextDelays.size(); ++l)
            crowded = crowded || (l != k && std::abs (nextDelays[l] - nextDelays[k]) < 3);

        if (crowded)
            continue;

        const auto candidate = worstDeviation (table, nextDelays, nextGains);

        if (candidate < current || uniform (random) < std::exp ((current - candidate) / (temperature * 0.5)))
        {
            delays = nextDelays;
            gains = nextGains;
            current = candidate;

            if (candidate < best)
            {
                best = candidate;
                bestDelays = delays;
                bestGains = gains;
            }
        }
    }

    std::vector<size_t> order ((size_t) taps);
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return bestDelays[a] < bestDelays[b]; });

    std::printf ("worst deviation %.2f dB\n", best);
    for (const auto k : order)
        std::printf ("{ %d, %.4ff },\n", bestDelays[k], bestGains[k]);

    return 0;
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>

namespace corvane
{
    // "Match": measures the BS.1770 loudness of the dry and the processed signal over a sliding 3 s
    // window and glides a gain on the processed signal so that it matches the dry one.
    class LoudnessMatcher
    {
    public:
        // Transposed direct form II coefficients.
        struct Biquad
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        };

        // BS.1770 K-weighting for any sample rate: the head shelf, then the RLB high-pass.
        struct KWeighting
        {
            Biquad shelf, highPass;
        };

        static KWeighting kWeightingFor (double sampleRate) noexcept;

        static constexpr int ringSize = 30;       // 3 s of 100 ms blocks
        static constexpr int minimumBlocks = 5;   // first gain update after 0.5 s

        void prepare (double sampleRate) noexcept;

        // Measures dry and processed (when enabled) and applies the gliding gain to processed in place.
        void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed,
                      int channels, int numSamples, bool enabled) noexcept;

        // Stereo runs both channels in one AVX register where the processor has it, which gives the same
        // bits as the channel-by-channel way; tests turn it off to check that way too.
        static bool wideLanesAvailable() noexcept;
        void setWideLanes (bool shouldUse) noexcept { wideLanes = shouldUse && wideLanesAvailable(); }

        // The log is taken here, by the reader, not once a block on the audio thread.
        float getGainDb() const noexcept { return (float) (20.0 * std::log10 (appliedGain.load (std::memory_order_relaxed))); }

    private:
        static constexpr int maxChannels = 2;

        // The dry and the processed signal of a channel run side by side through the same filters: per
        // channel, stage and TDF-II state one pair, dry first.
        static constexpr int stateCount = maxChannels * 2 * 2 * 2;

        template <int channels>
        void runSegment (const float* const* dry, float* const* wet, int start, int length) noexcept;

        template <int channels, bool measure, bool glide>
        void runSamples (const float* const* dry, float* const* wet, int start, int length) noexcept;

        template <typename Group, int channels, bool measure, bool glide>
        void runLanes (const float* const* dry, float* const* wet, int start, int length) noexcept;

        template <bool measure, bool glide>
        void runStereoWide (const float* const* dry, float* const* wet, int start, int length) noexcept;

        void clearMeasurement() noexcept;
        void completeBlock() noexcept;

        KWeighting weighting;
        alignas (16) std::array<double, stateCount> filterStates {};
        alignas (16) std::array<double, 2> blockEnergy {}; // dry, processed
        int blockLength = 1;
        int sampleCount = 0;
        std::array<double, ringSize> energyDry {}, energyWet {};
        int ringIndex = 0, ringFilled = 0;
        bool measuring = false;
        double gain = 1.0, targetGain = 1.0;
        double gainCoefficient = 0.0;
        bool wideLanes = wideLanesAvailable();
        static_assert (std::atomic<double>::is_always_lock_free);
        std::atomic<double> appliedGain { 1.0 };
    };
}

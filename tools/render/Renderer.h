#pragma once

#include "AudioFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace render
{
    struct RenderOutcome
    {
        juce::String error;
        ExitCode code = exitOk;
        juce::int64 samplesWritten = 0;

        bool ok() const noexcept { return code == exitOk; }
    };

    struct RenderSettings
    {
        int blockSize = 512;
        bool withTail = false;
        std::function<void (double fractionDone)> progress; // optional
        const std::atomic<bool>* stopRequested = nullptr;   // optional

        // Optional: every chunk as it went in and as it came out, for measuring.
        std::function<void (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int numSamples)> measure;
    };

    // Samples the processor asks to be rendered after the input ends.
    juce::int64 tailSamples (const juce::AudioProcessor& processor, double sampleRate);

    // Drives the processor as a host does for an offline bounce: bus layout for the input's channels,
    // prepareToPlay, processBlock per block, releaseResources. Without an output it only measures.
    RenderOutcome renderThrough (juce::AudioProcessor& processor, juce::AudioFormatReader& input, PendingOutput* output,
                                 const RenderSettings& settings);
}

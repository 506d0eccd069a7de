#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace corvane
{
    // Offsets a host's modulation puts on parameters, in each parameter's own units, by host index. The
    // sound follows base value plus offset; the parameter, presets, A/B, undo and the session keep the base.
    // A format client writes the offsets on the audio thread; the effect reads them there and the editor
    // reads them to show the modulated value.
    class ParameterModulation
    {
    public:
        explicit ParameterModulation (int numParameters);

        void setOffset (int parameterIndex, float offset) noexcept;
        float getOffset (int parameterIndex) const noexcept;
        void clear() noexcept;

        // The value the sound follows. Without an offset it is the parameter's own value, bit for bit.
        float valueOf (const juce::AudioParameterFloat& parameter) const noexcept;

    private:
        const int size;
        std::unique_ptr<std::atomic<float>[]> offsets;
    };
}

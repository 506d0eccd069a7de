#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
    struct InputFile
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String error; // set when reader is null
    };

    // Opens a mono or stereo file in any format the manager knows.
    InputFile openInput (const juce::File& file, juce::AudioFormatManager& formats);

    struct OutputPlan
    {
        juce::File file;
        FileFormat format = FileFormat::wav;
        int bits = 24; // 32 means 32-bit float
    };

    struct PlannedOutput
    {
        OutputPlan plan;
        juce::String error;
        ExitCode code = exitOk;

        bool ok() const noexcept { return code == exitOk; }
    };

    // Where, in which format and at what depth to write, and whether writing there is allowed at all.
    PlannedOutput planOutput (const RenderOptions& options, const juce::AudioFormatReader& input);

    // True for one file under two names: the same path, a symbolic link or a hard link.
    bool isSameFile (const juce::File& a, const juce::File& b);

    // Audio written into a hidden temporary file beside the target; it replaces the target only in commit(),
    // and is deleted if the object goes away first.
    class PendingOutput
    {
    public:
        static std::unique_ptr<PendingOutput> create (const OutputPlan& plan, double sampleRate, int numChannels, juce::String& error);
        ~PendingOutput();

        bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

        // Samples beyond full scale that an integer format had to limit.
        juce::int64 getClippedSamples() const noexcept { return clippedSamples; }

        bool commit (bool overwriteExisting, juce::String& error);

    private:
        PendingOutput (const OutputPlan& plan, int numChannels);

        const OutputPlan plan;
        juce::TemporaryFile temporary;
        std::unique_ptr<juce::FileOutputStream> file;
        bool writeFailed = false;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::HeapBlock<int> integerSamples;
        std::vector<const int*> integerChannels;
        int integerCapacity = 0;
        juce::int64 clippedSamples = 0;

        JUCE_DECLARE_NON_COPYABLE (PendingOutput)
    };
}

/*
 * Runs an audio input through a processor offline, in chunks that are read, processed in place
 * block by block, trimmed of latency, then handed to the optional measuring callback and the
 * optional output. Two counters drive the loop: one for samples fed to the processor, one for
 * samples delivered, which lags by the latency. The bus layout and play configuration are set
 * before the processor is prepared, and a scope guard releases it on every return after that.
 * Failures come back as an outcome with an exit code and message.
 */
#include "Renderer.h"

#include <cmath>

namespace render
{
    namespace
    {
        // A transport that plays from the start of the file and advances by each block.
        class OfflinePlayHead final : public juce::AudioPlayHead
        {
        public:
            explicit OfflinePlayHead (double rate) : sampleRate (rate) {}

            juce::Optional<PositionInfo> getPosition() const override
            {
                PositionInfo info;
                info.setTimeInSamples (position);
                info.setTimeInSeconds ((double) position / sampleRate);
                info.setIsPlaying (true);
                return info;
            }

            // Set by the render loop before each block; counts samples fed to the processor, so it
            // runs on past the input's end during tail and latency flush.
            juce::int64 position = 0;

        private:
            const double sampleRate;
        };

        // Whatever happens in the loop, the processor is released and no longer points at our play head.
        struct PreparedProcessor
        {
            PreparedProcessor (juce::AudioProcessor& p, juce::AudioPlayHead& playHead, double sampleRate, int blockSize)
                : processor (p)
            {
                processor.setPlayHead (&playHead);
                processor.prepareToPlay (sampleRate, blockSize);
            }

            ~PreparedProcessor()
            {
                processor.releaseResources();
                processor.setPlayHead (nullptr);
            }

            juce::AudioProcessor& processor;

            JUCE_DECLARE_NON_COPYABLE (PreparedProcessor)
        };

        // The sample count stays 0 in a failed outcome, even if earlier chunks were already
        // written.
        RenderOutcome failure (ExitCode code, const juce::String& message)
        {
            RenderOutcome outcome;
            outcome.code = code;
            outcome.error = message;
            return outcome;
        }

        // I/O in chunks of whole blocks, so the processor sees the same block boundaries whatever the chunk size.
        int chunkSizeFor (int blockSize)
        {
            // Rounds down to whole blocks but never below one: 512 gives 32 blocks or 16384
            // samples, 1000 gives 16 blocks or 16000, and 65536 gives a single block. The block
            // size must not be 0.
            constexpr int preferredChunk = 16384;
            return blockSize * juce::jmax (1, preferredChunk / blockSize);
        }
    }

    juce::int64 tailSamples (const juce::AudioProcessor& processor, double sampleRate)
    {
        const auto seconds = processor.getTailLengthSeconds();
        // An infinite tail counts as none, since the render loop needs a finite length to end.
        return std::isfinite (seconds) && seconds > 0.0 ? (juce::int64) std::llround (seconds * sampleRate) : 0;
    }

    RenderOutcome renderThrough (juce::AudioProcessor& processor, juce::AudioFormatReader& input, PendingOutput* output,
                                 const RenderSettings& settings)
    {
        const auto channels = (int) input.numChannels;
        const auto sampleRate = input.sampleRate;
        const auto blockSize = settings.blockSize;
        const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (channels);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);

        if (! processor.setBusesLayout (layout))
            return failure (exitInput, "the processor does not accept " + channelSet.getDescription() + " audio");

        processor.setNonRealtime (true);
        processor.setPlayConfigDetails (channels, channels, sampleRate, blockSize);

        const auto inputLength = input.lengthInSamples;
        const auto chunkSize = chunkSizeFor (blockSize);

        juce::AudioBuffer<float> chunk (channels, chunkSize);
        // Holds no samples when nothing is measured.
        juce::AudioBuffer<float> unprocessed (channels, settings.measure ? chunkSize : 0);
        juce::MidiBuffer midi;
        OfflinePlayHead playHead (sampleRate);
        // Declared after the play head so that it is destroyed first, clearing the processor's
        // pointer while the play head still exists.
        PreparedProcessor prepared (processor, playHead, sampleRate, blockSize);
        RenderOutcome outcome;

        // The output lines up with the input: the processor's latency is dropped at the start and flushed
        // out at the end, with silence behind the input.
        const auto latency = (juce::int64) processor.getLatencySamples();
        const auto outputLength = inputLength + (settings.withTail ? tailSamples (processor, sampleRate) : 0);
        const auto processLength = outputLength + latency;
        juce::int64 processed = 0;

        // A view of a buffer from a sample on: writers and measures take theirs from the start.
        const auto from = [channels] (juce::AudioBuffer<float>& buffer, int offset, int length)
        {
            return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), channels, offset, length);
        };

        // An input of length 0 without a tail skips the loop and succeeds, so the progress
        // division never sees a zero length.
        while (outcome.samplesWritten < outputLength)
        {
            if (settings.stopRequested != nullptr && settings.stopRequested->load())
                return failure (exitInterrupted, "interrupted");

            const auto start = processed;
            const auto length = (int) juce::jmin ((juce::int64) chunkSize, processLength - start);
            // Falls to 0 once the start is past the input; the cleared rest of the chunk then
            // feeds silence for the tail and the latency flush.
            const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - start);

            chunk.clear();

            if (fromInput > 0 && ! input.read (&chunk, 0, fromInput, start, true, true))
                return failure (exitInput, "reading the input failed at sample " + juce::String (start));

            for (int offset = 0; offset < length; offset += blockSize)
            {
                // The last block may be shorter than the block size.
                const auto blockLength = juce::jmin (blockSize, length - offset);
                juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), channels, offset, blockLength);
                playHead.position = start + offset;
                processor.processBlock (block, midi);
                // Events the processor leaves in the buffer must not become input to the next
                // block.
                midi.clear();
            }

            processed += length;

            // What of this chunk is output, and where in the input it belongs.
            const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, latency - start);
            // With latency 100, 20000 input samples, no tail and 512-sample blocks, the first
            // chunk of 16384 skips 100 and delivers 16284 from position 0. The second processes
            // 3716, skips none and starts at 16284, which makes 20000.
            const auto outLength = length - skip;
            const auto outStart = start + skip - latency;

            // A latency of at least a whole chunk leaves nothing to deliver yet.
            if (outLength == 0)
                continue;

            auto written = from (chunk, skip, outLength);

            if (settings.measure)
            {
                // The input is read again at the output position, because the chunk was
                // overwritten in place and is offset by the latency. Beyond the input's end the
                // comparison is against silence.
                unprocessed.clear();
                const auto unprocessedLength = (int) juce::jlimit ((juce::int64) 0, (juce::int64) outLength, inputLength - outStart);

                if (unprocessedLength > 0 && ! input.read (&unprocessed, 0, unprocessedLength, outStart, true, true))
                    return failure (exitInput, "reading the input failed at sample " + juce::String (outStart));

                settings.measure (unprocessed, written, outLength);
            }

            if (output != nullptr && ! output->write (written, outLength))
                return failure (exitOutput, "writing the output failed at sample " + juce::String (outStart));

            // Advances without an output too, as the loop's end depends on it.
            outcome.samplesWritten += outLength;

            if (settings.progress)
                settings.progress ((double) outcome.samplesWritten / (double) outputLength);
        }

        return outcome;
    }
}

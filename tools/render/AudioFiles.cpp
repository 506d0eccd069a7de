/*
 * Opens input audio, settles where and how a render is stored, and writes it so that the target
 * path changes only at the very end. openInput() gives a reader or an error; planOutput() settles
 * format, path and bit depth in that order, then checks whether the path may be used;
 * PendingOutput::create() opens a temporary file from that plan. Samples go from write() through
 * the format writer and CheckedStream to the file stream, and the shared writeFailed flag brings a
 * lost write back. commit() must be the last call, since it destroys the writer.
 */
#include "AudioFiles.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

#include <cmath>

namespace render
{
    namespace
    {
        std::unique_ptr<juce::AudioFormat> createFormat (FileFormat format)
        {
            // Without a default case the compiler can warn when a new format is not handled here.
            switch (format)
            {
                case FileFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
                case FileFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
                case FileFormat::wav: break;
            }

            return std::make_unique<juce::WavAudioFormat>();
        }

        // The first format that accepts the name wins. The result is empty for a name such as
        // "take.ogg", which can be an input but not an output.
        std::optional<FileFormat> formatForExtension (const juce::File& file)
        {
            for (auto format : { FileFormat::wav, FileFormat::aiff, FileFormat::flac })
                if (createFormat (format)->canHandleFile (file))
                    return format;

            return std::nullopt;
        }

        bool formatStores (FileFormat format, int bits)
        {
            return createFormat (format)->getPossibleBitDepths().contains (bits);
        }

        // Keeps the input's precision where the format can: 20-bit input gives 24, 8-bit gives 16,
        // and float gives 32 in WAV. FLAC cannot store 32, so float input falls back to 24 there.
        int defaultBits (FileFormat format, const juce::AudioFormatReader& input)
        {
            const auto wanted = (input.usesFloatingPointData || input.bitsPerSample > 24) ? 32
                              : input.bitsPerSample > 16                                 ? 24
                                                                                         : 16;
            return formatStores (format, wanted) ? wanted : 24;
        }

        juce::String depthsOf (FileFormat format)
        {
            juce::StringArray depths;

            for (auto bits : { 16, 24, 32 })
                if (formatStores (format, bits))
                    depths.add (juce::String (bits));

            return depths.joinIntoString (" or ");
        }

        // Forwards to the file and remembers a failed write, which a writer's destructor would swallow.
        class CheckedStream final : public juce::OutputStream
        {
        public:
            // Both references are borrowed, so the destination and the flag must outlive this
            // stream.
            CheckedStream (juce::OutputStream& destination, bool& failed) : target (destination), writeFailed (failed) {}

            void flush() override { target.flush(); }
            // Seeks are checked too, because a writer may go back to complete its header once the
            // length is known.
            bool setPosition (juce::int64 position) override { return check (target.setPosition (position)); }
            juce::int64 getPosition() override { return target.getPosition(); }
            bool write (const void* data, size_t numBytes) override { return check (target.write (data, numBytes)); }

        private:
            bool check (bool succeeded)
            {
                // Once set, the flag stays set; a later write that succeeds cannot hide an earlier
                // loss.
                writeFailed = writeFailed || ! succeeded;
                return succeeded;
            }

            juce::OutputStream& target;
            bool& writeFailed;
        };

        // The code must not be exitOk, or ok() would report this refusal as a usable plan.
        PlannedOutput failed (ExitCode code, const juce::String& message)
        {
            PlannedOutput planned;
            planned.code = code;
            planned.error = message;
            return planned;
        }

        juce::String quoted (const juce::File& file)
        {
            return "'" + file.getFullPathName() + "'";
        }
    }

    InputFile openInput (const juce::File& file, juce::AudioFormatManager& formats)
    {
        InputFile input;

        // Tested first because existsAsFile() is false for a folder, which would then be reported
        // as missing.
        if (file.isDirectory())
        {
            input.error = quoted (file) + " is a folder, not an audio file";
            return input;
        }

        if (! file.existsAsFile())
        {
            input.error = "cannot find the input file " + quoted (file);
            return input;
        }

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
        {
            input.error = "cannot read " + quoted (file) + ": " + stream->getStatus().getErrorMessage();
            return input;
        }

        input.reader.reset (formats.createReaderFor (std::move (stream)));

        if (input.reader == nullptr)
        {
            input.error = quoted (file) + " is not a WAV, AIFF, FLAC or Ogg Vorbis file, or it is damaged";
            return input;
        }

        const auto channels = (int) input.reader->numChannels;

        // Writing the rate test as a negated "greater than" also rejects NaN, which "<= 0" would
        // let through. A length of zero is accepted.
        if (channels != 1 && channels != 2)
            input.error = quoted (file) + " has " + juce::String (channels) + " channels; only mono and stereo files can be rendered";
        else if (! (input.reader->sampleRate > 0.0) || input.reader->lengthInSamples < 0)
            input.error = quoted (file) + " has no valid sample rate or length";

        // Keeps the rule that a reader and an error never come together, so callers can test the
        // reader alone.
        if (input.error.isNotEmpty())
            input.reader.reset();

        return input;
    }

    PlannedOutput planOutput (const RenderOptions& options, const juce::AudioFormatReader& input)
    {
        const auto hasOutputName = options.output != juce::File();
        const auto inputFormat = formatForExtension (options.input);
        const auto namedFormat = hasOutputName ? formatForExtension (options.output) : std::nullopt;
        FileFormat format = FileFormat::wav;

        // An explicit format comes first, then the output name, then the input's format, then WAV.
        // An extension that names no known format passes when --format is given, but one that
        // names a different format is refused.
        if (options.format.has_value())
        {
            format = *options.format;

            if (namedFormat.has_value() && *namedFormat != format)
                return failed (exitUsage, "the output name " + quoted (options.output) + " does not match --format " + formatName (format));
        }
        else if (hasOutputName)
        {
            if (! namedFormat.has_value())
                return failed (exitUsage, "cannot tell the output format from " + quoted (options.output)
                                              + "; name it .wav, .aiff or .flac or add --format");
            format = *namedFormat;
        }
        else
        {
            // An input that has no matching output format, such as Ogg Vorbis, is rendered to WAV.
            format = inputFormat.value_or (FileFormat::wav);
        }

        PlannedOutput planned;
        auto& plan = planned.plan;
        plan.format = format;

        if (hasOutputName)
        {
            plan.file = options.output;
        }
        else
        {
            // Keep the input's own spelling (".aif", ".wave") when the format stays the same.
            const auto extension = inputFormat == format ? options.input.getFileExtension()
                                                         : createFormat (format)->getFileExtensions()[0];
            const auto folder = options.outputFolder != juce::File() ? options.outputFolder : options.input.getParentDirectory();
            // "song.wav" becomes "song-vornel.wav", or "song-vornel.flac" when FLAC is asked for.
            // The suffix keeps the default name apart from the input's.
            plan.file = folder.getChildFile (options.input.getFileNameWithoutExtension() + "-vornel" + extension);
        }

        plan.bits = options.bits.value_or (defaultBits (format, input));

        // A depth the user asked for is refused, not lowered: 32 bits with FLAC fails here. The
        // depths from defaultBits() pass.
        if (! formatStores (format, plan.bits))
            return failed (exitUsage, formatName (format).toUpperCase() + " output takes " + depthsOf (format) + " bits, not "
                                          + juce::String (plan.bits));

        // Comes before the test for an existing file, so --force cannot replace the input while it
        // is being read.
        if (isSameFile (plan.file, options.input))
            return failed (exitOutput, "refusing to overwrite the input file " + quoted (options.input) + "; choose another output with -o");

        if (plan.file.isDirectory())
            return failed (exitOutput, quoted (plan.file) + " is a folder");

        if (! plan.file.getParentDirectory().isDirectory())
            return failed (exitOutput, "the output folder " + quoted (plan.file.getParentDirectory()) + " does not exist");

        // Refusing here saves a whole render; commit() repeats the test for a file that turns up
        // in the meantime.
        if (plan.file.exists() && ! options.force)
            return failed (exitOutput, quoted (plan.file) + " already exists; add --force to overwrite it");

        return planned;
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;

       #if JUCE_WINDOWS
        return a.exists() && b.exists() && a.getLinkedTarget().getFullPathName().equalsIgnoreCase (b.getLinkedTarget().getFullPathName());
       #else
        // stat follows symbolic links, and one inode on one device is one file whatever its names.
        struct stat first {}, second {};
        // Both lookups must succeed. An output that does not exist yet fails stat and counts as a
        // different file.
        return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
            && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
       #endif
    }

    // The extra pointer stays null, because JUCE's writers expect a null-terminated list of
    // channels. The temporary file lies beside the target, so the final move stays within one
    // folder.
    PendingOutput::PendingOutput (const OutputPlan& outputPlan, int numChannels)
        : plan (outputPlan),
          temporary (outputPlan.file, juce::TemporaryFile::useHiddenFile),
          integerChannels ((size_t) numChannels + 1, nullptr)
    {
    }

    PendingOutput::~PendingOutput()
    {
        // The writer finishes its file on destruction; it must go before the stream it writes to.
        writer.reset();
        file.reset();
    }

    std::unique_ptr<PendingOutput> PendingOutput::create (const OutputPlan& plan, double sampleRate, int numChannels, juce::String& error)
    {
        // make_unique cannot reach the private constructor. If a later step fails, this pointer
        // cleans up the half-built object.
        std::unique_ptr<PendingOutput> output (new PendingOutput (plan, numChannels));
        output->file = std::make_unique<juce::FileOutputStream> (output->temporary.getFile());

        if (! output->file->openedOk())
        {
            error = "cannot write in " + quoted (plan.file.getParentDirectory()) + ": " + output->file->getStatus().getErrorMessage();
            return nullptr;
        }

        auto stream = std::make_unique<CheckedStream> (*output->file, output->writeFailed);
        constexpr int flacDefaultCompression = 5;
        const auto format = createFormat (plan.format);
        // The writer takes the stream over only on success. The unique_ptr therefore keeps it
        // until then and frees it when no writer comes back.
        output->writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, plan.bits, {},
                                                       plan.format == FileFormat::flac ? flacDefaultCompression : 0));

        if (output->writer == nullptr)
        {
            error = "cannot write " + juce::String (numChannels) + "-channel " + juce::String (plan.bits) + "-bit "
                  + formatName (plan.format).toUpperCase() + " at " + juce::String (sampleRate) + " Hz";
            return nullptr;
        }

        stream.release(); // the writer owns it now
        return output;
    }

    bool PendingOutput::write (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        jassert (writer != nullptr && buffer.getNumChannels() + 1 == (int) integerChannels.size());

        // Float output keeps samples beyond full scale as they are, so nothing is limited or
        // counted on this path.
        if (writer->isFloatingPoint())
            return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples) && ! writeFailed;

        // JUCE's own float-to-integer path scales by 2^31 - 1, which drops an LSB from positive samples above
        // half scale; rounding at the target depth gives untouched samples back unchanged.
        const auto channels = buffer.getNumChannels();

        // The buffer only grows. Its old contents are lost, which does no harm as the loop below
        // refills what is written.
        if (numSamples > integerCapacity)
        {
            integerSamples.malloc ((size_t) channels * (size_t) numSamples);
            integerCapacity = numSamples;
        }

        // For 16 bits the scale is 32768 and the shift 16: a sample of 0.5 becomes 16384, then
        // 1073741824 once aligned. Multiplying by the power of two also works for negative levels,
        // where a left shift was undefined before C++20.
        const auto scale = std::ldexp (1.0, plan.bits - 1);
        const auto shift = 32 - plan.bits;

        for (int ch = 0; ch < channels; ++ch)
        {
            // Channels lie integerCapacity apart, not numSamples, so a shorter block still fits
            // the layout of the larger allocation.
            auto* destination = integerSamples.get() + (size_t) ch * (size_t) integerCapacity;
            const auto* source = buffer.getReadPointer (ch);

            for (int i = 0; i < numSamples; ++i)
            {
                auto level = std::nearbyint ((double) source[i] * scale);

                // The range is not symmetrical. At 16 bits +1.0 gives 32768, which is limited to
                // 32767 and counted, while -1.0 gives -32768 and fits.
                if (level >= scale || level < -scale)
                {
                    level = level < 0.0 ? -scale : scale - 1.0;
                    ++clippedSamples;
                }

                // Writers take integer samples left-aligned in 32 bits.
                destination[i] = (int) level * (1 << shift);
            }

            integerChannels[(size_t) ch] = destination;
        }

        return writer->write (integerChannels.data(), numSamples) && ! writeFailed;
    }

    bool PendingOutput::commit (bool overwriteExisting, juce::String& error)
    {
        writer.reset(); // writes the header or the final frames
        // The writer's last bytes may still sit in the stream's buffer. Flushing before the status
        // is read lets a full disk show up as an error.
        file->flush();
        const auto status = file->getStatus();
        // Closed before the move, since Windows does not normally rename a file that is still
        // open.
        file.reset();

        if (writeFailed || status.failed())
        {
            error = "writing " + quoted (temporary.getFile()) + " failed"
                  + (status.failed() ? ": " + status.getErrorMessage() : juce::String());
            return false;
        }

        if (plan.file.exists() && ! overwriteExisting)
        {
            error = quoted (plan.file) + " appeared while rendering; add --force to overwrite it";
            return false;
        }

        // Until this call the target is untouched. If the move fails, the temporary file is left
        // to its owner's destructor.
        if (! temporary.overwriteTargetFileWithTemporary())
        {
            error = "cannot move the rendered file into place at " + quoted (plan.file);
            return false;
        }

        return true;
    }
}

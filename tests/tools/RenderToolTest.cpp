// Runs the built vornel-render on real files in a scratch folder, exactly as a user would.
#include "width/FactoryPresets.h"
#include "width/StereoSpectrum.h"
#include "width/WidthProcessor.h"
#include "support/SandboxHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace
{
    // What one run left behind. The exit code stays -1 when the process could not be started, a
    // value no test here expects.
    struct ToolRun
    {
        int exitCode = -1;
        juce::String output; // stdout and stderr together
    };

    // Starts the tool, reads its output up to the end, then takes the exit code. A started run
    // also fails the calling test when its output holds a JUCE assertion or leak report, so tests
    // need not look for those themselves.
    ToolRun runTool (const juce::StringArray& arguments)
    {
        juce::StringArray command { VORNEL_RENDER_TOOL };
        command.addArray (arguments);

        juce::ChildProcess process;
        ToolRun run;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            ADD_FAILURE() << "could not start " << VORNEL_RENDER_TOOL;
            return run;
        }

        // Reading comes before waiting: a child whose output fills the pipe blocks on its write
        // and would not exit while this side only waits.
        auto output = process.readAllProcessOutput();
        // EXPECT, because gtest's ASSERT macros return without a value and this function has to
        // return one. After two minutes without an exit the failure is recorded and the run still
        // goes back to the caller.
        EXPECT_TRUE (process.waitForProcessToFinish (120000));
        run.exitCode = (int) process.getExitCode();

        // JUCE's Windows pipe reader stops when it finds the pipe empty and the process gone, which can be
        // the moment between the process's last write and its exit: what came last is still in the pipe.
        output += process.readAllProcessOutput();

        // Debug builds of JUCE announce their version on stderr; that line is not the tool's.
        juce::StringArray lines;
        lines.addLines (output);
        // Removes lines equal to the whole version text, not lines that merely contain it. With
        // the empty lines gone as well, a run that said nothing gives an empty string, which the
        // -q check relies on.
        lines.removeString (juce::SystemStats::getJUCEVersion());
        lines.removeEmptyStrings();
        run.output = lines.joinIntoString ("\n");

        EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
        EXPECT_FALSE (run.output.contains ("Leaked objects detected")) << run.output;
        return run;
    }

    // A decoded file: its samples as floats, and the format facts the tests compare. A file that
    // cannot be read leaves the defaults, with no samples and a rate of 0.
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        int bits = 0;
        bool isFloat = false;
        juce::String format;
    };

    // Decodes a whole file with JUCE's own formats. A failure is recorded here and an empty result
    // returned, so a caller's check of length or shape fails next instead of a null reader being
    // used.
    Audio readAudio (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        Audio audio;

        if (reader == nullptr)
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            return audio;
        }

        audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Integer samples arrive as floats scaled to -1..1. A float's 24-bit significand holds
        // each 16- or 24-bit level exactly, which is what lets tests demand a difference of
        // exactly 0.
        reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        audio.sampleRate = reader->sampleRate;
        audio.bits = (int) reader->bitsPerSample;
        audio.isFloat = reader->usesFloatingPointData;
        audio.format = reader->getFormatName();
        return audio;
    }

    // Largest |a - b| over all samples; infinity when the shapes differ.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float gainOnA = 1.0f)
    {
        // Infinity is above any finite tolerance, so a render of the wrong length or channel count
        // cannot pass. Returning here also keeps the loops below inside both buffers.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return std::numeric_limits<float>::infinity();

        float largest = 0.0f;

        // The gain applies to a alone: pass the source as a and the expected linear gain, and b is
        // checked against the scaled source. With a gain of 0.5, a sample of 0.8 in a has to meet
        // 0.4 in b.
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) * gainOnA - b.getSample (ch, i)));

        return largest;
    }

    // With blocks of 512 this leaves a last block of 369 samples (136 * 512 = 69632), and with
    // blocks of 333 one of 71, so the short final block is tested too.
    constexpr int testLength = 70001; // not a multiple of any block size used here

    // Gives each test a scratch folder, a writer of known noise and a check for refused runs.
    // gtest builds a new fixture object per test, so neither the folder nor its files carry over
    // from one test to the next.
    class RenderTool : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // A name of its own: tests running beside it (this suite's, another checkout's) would find a
            // "nonexistent" name free at the same moment, share the folder and delete each other's files.
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vornel-render-test-" + juce::Uuid().toString());
            // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without
            // its folder.
            ASSERT_TRUE (folder.createDirectory());
        }

        // Runs after a failed test as well, since ASSERT only leaves the test body.
        void TearDown() override { folder.deleteRecursively(); }

        // The name may include a subfolder, as in "renders/a-vornel.wav"; it is resolved below the
        // scratch folder.
        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
        juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

        // Noise up to peak (0.9 of full scale unless said). Integer files get whole sample levels written as integers, so the
        // file holds exactly the intended values and every sample above half scale is covered.
        juce::File writeTestFile (const juce::String& name, int channels, int bits, double sampleRate, int length = testLength,
                                  float peak = 0.9f)
        {
            // The extension of the name picks the format, so "c.flac" really holds FLAC data. A
            // name with an extension JUCE does not know is recorded as a failure, and no file is
            // written.
            const auto target = file (name);
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            auto* format = formats.findFormatForFileExtension (target.getFileExtension());

            if (format == nullptr)
            {
                ADD_FAILURE() << "no format for " << name;
                return target;
            }

            auto stream = target.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));

            if (writer == nullptr)
            {
                ADD_FAILURE() << "cannot write " << name;
                return target;
            }

            // A writer that was created owns the stream and deletes it, so the unique_ptr has to
            // let go here or the stream would be deleted twice. On the failure path above there is
            // no writer, and the unique_ptr still closes the file.
            stream.release();
            // The seed comes from the shape: 2 channels at 24 bits give 224, 1 channel at 16 bits
            // gives 116. The same arguments therefore write the same noise on each run, and a
            // failure can be repeated.
            juce::Random random (channels * 100 + bits);

            // A 32-bit WAV is floating point in JUCE and takes this branch. Only here may the peak
            // go above 1, as the clipping test needs.
            if (writer->isFloatingPoint())
            {
                juce::AudioBuffer<float> noise (channels, length);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < length; ++i)
                        noise.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * peak);

                writer->writeFromAudioSampleBuffer (noise, 0, length);
                return target;
            }

            // The writer takes integers aligned to the top of 32 bits. At 16 bits full scale is
            // 32768: a random value of 0.5 at peak 0.9 gives 14745.6, rounded to 14746, then
            // multiplied by 65536. The low 16 bits are zero, so writing drops nothing. The peak
            // has to stay below 1 here, or the product leaves the range of int.
            const auto fullScale = std::ldexp (1.0, bits - 1);
            std::vector<std::vector<int>> levels ((size_t) channels, std::vector<int> ((size_t) length));
            std::vector<const int*> pointers;

            for (auto& channel : levels)
            {
                for (auto& level : channel)
                    level = (int) std::lround ((random.nextDouble() * 2.0 - 1.0) * peak * fullScale) * (1 << (32 - bits));

                // The pointers refer into levels, which got its full size above and does not grow,
                // so they stay valid until the write.
                pointers.push_back (channel.data());
            }

            // write() takes a list of channels that ends with a null pointer.
            pointers.push_back (nullptr);
            // The writer finishes the file's header when it is destroyed, which happens on return.
            // The caller therefore gets a complete file.
            writer->write (pointers.data(), length);
            return target;
        }

        // Lists files and folders at any depth, as paths relative to the scratch folder. They are
        // sorted because a directory scan has no fixed order and two listings have to compare
        // equal when nothing changed.
        juce::StringArray folderContents() const
        {
            juce::StringArray names;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getRelativePathFrom (folder));

            names.sort (false);
            return names;
        }

        // A refused run exits with the given code, says why and leaves the folder exactly as it was.
        void expectRefused (const juce::StringArray& arguments, int exitCode, const juce::String& message)
        {
            // Taken just before the run, so a file the tool adds or removes, a temporary one
            // included, shows up afterwards. The listing holds names only: a test that cares about
            // a file's contents has to compare them itself.
            const auto before = folderContents();
            const auto run = runTool (arguments);

            EXPECT_EQ (run.exitCode, exitCode) << arguments.joinIntoString (" ") << "\n" << run.output;
            EXPECT_TRUE (run.output.contains (message)) << arguments.joinIntoString (" ") << "\n" << run.output;
            EXPECT_TRUE (run.output.contains ("error:")) << run.output;
            EXPECT_EQ (folderContents(), before) << arguments.joinIntoString (" ");
        }

        juce::File folder;
    };
}

// Renders at default settings and demands the input back with a difference of exactly 0, together
// with its format, rate, depth and channel count. The rows vary the container, the depth, mono and
// stereo, and block sizes from 1 to 65536. Without -o the result lies beside the input with
// "-vornel" added to its name.
TEST_F (RenderTool, neutralSettingsGiveEveryFormatBackSampleForSample)
{
    struct Case
    {
        // One render: how to write the input, which options to add, and the name the tool is
        // expected to choose for its output.
        const char* input;
        int channels, bits;
        double sampleRate;
        juce::StringArray extraArguments;
        const char* output;
    };

    const Case cases[] = {
        { "stereo.wav", 2, 24, 48000.0, {}, "stereo-vornel.wav" },
        { "single.wav", 2, 24, 48000.0, { "--block", "1" }, "single-vornel.wav" },
        { "large.wav", 2, 24, 48000.0, { "--block", "65536" }, "large-vornel.wav" },
        { "mono.wav", 1, 16, 44100.0, { "--block", "333" }, "mono-vornel.wav" },
        { "float.wav", 2, 32, 96000.0, {}, "float-vornel.wav" },
        { "lossless.flac", 2, 24, 48000.0, {}, "lossless-vornel.flac" },
        { "mono.aif", 1, 16, 22050.0, {}, "mono-vornel.aif" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto input = writeTestFile (c.input, c.channels, c.bits, c.sampleRate);
        auto arguments = c.extraArguments;
        arguments.add (input.getFullPathName());

        const auto run = runTool (arguments);
        // ASSERT, because after a failed run there is no output file and the comparisons below
        // would only add noise.
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("settings: defaults")) << run.output;
        // This works only while the settings are the defaults: a summary of changed widths, such
        // as "lowWidth 0%", holds a percent sign of its own.
        EXPECT_FALSE (run.output.contains ("%")) << "a progress bar is for terminals only\n" << run.output;

        const auto original = readAudio (input);
        const auto rendered = readAudio (file (c.output));
        EXPECT_EQ (rendered.format, original.format);
        EXPECT_EQ (rendered.sampleRate, original.sampleRate);
        EXPECT_EQ (rendered.bits, original.bits);
        EXPECT_EQ (rendered.isFloat, original.isFloat);
        EXPECT_EQ (rendered.samples.getNumChannels(), c.channels);
        EXPECT_EQ (rendered.samples.getNumSamples(), testLength);
        EXPECT_EQ (largestDifference (original.samples, rendered.samples), 0.0f);
    }

    // JUCE's TemporaryFile puts "_temp" into the names it makes, so such a name here would mean
    // that a render left its temporary file behind.
    EXPECT_FALSE (folderContents().joinIntoString (" ").contains ("_temp")) << "no temporary file may stay behind";
}

TEST_F (RenderTool, linearPhaseOutputLinesUpWithTheInputAtTheSameLength)
{
    // The latency is dropped at the start and the filters flushed at the end, whatever the block size.
    const auto input = writeTestFile ("in.wav", 2, 24, 48000.0);

    // Both runs write the same output name, which is why --force is among the arguments.
    for (const auto* block : { "512", "333" })
    {
        SCOPED_TRACE (block);
        const auto run = runTool ({ input.getFullPathName(), "--set", "phase=linear", "--block", block, "--force" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto rendered = readAudio (file ("in-vornel.wav"));
        ASSERT_EQ (rendered.samples.getNumSamples(), testLength);
        // The input is noise, so even one sample of misalignment would give large differences. A
        // difference of 0 therefore shows both that the delay was removed exactly and that the
        // neutral linear-phase path changes no sample.
        EXPECT_EQ (largestDifference (readAudio (input).samples, rendered.samples), 0.0f);
    }

}

TEST_F (RenderTool, outputGainScalesTheWholeFileFromTheFirstSample)
{
    // The smoothers snap to the parameter values at prepare, so the gain holds from the first sample on.
    const auto input = writeTestFile ("in.wav", 2, 24, 48000.0);
    // -6 dB is a linear gain of 10^(-6/20), about 0.5012.
    const auto expectedGain = std::pow (10.0f, -6.0f / 20.0f);

    // A bare number, a number with its unit, and a number joined to its unit have to mean the same
    // value and show the same text in the summary.
    for (const auto* value : { "-6", "-6 dB", "-6.0dB" })
    {
        SCOPED_TRACE (value);
        // Asks for 32 bits so that the output is float and rounding to integer levels does not
        // blur the comparison with the scaled input.
        const auto run = runTool ({ input.getFullPathName(), "--set", juce::String ("output=") + value, "--bits", "32", "-o",
                                    path ("gain.wav"), "--force", "--block", "300" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("settings: output -6.0 dB")) << run.output;

        const auto rendered = readAudio (file ("gain.wav"));
        EXPECT_TRUE (rendered.isFloat);
        // The tolerance leaves room for float rounding only. A gain that started at 1 and slid to
        // 0.5012 would be off by up to 0.45 on the first samples, at the input's peak of 0.9.
        EXPECT_LE (largestDifference (readAudio (input).samples, rendered.samples, expectedGain), 1.0e-6f);
    }
}

TEST_F (RenderTool, convertsFormatsAndDepthsWithinHalfAStepOfTheOutput)
{
    // One conversion: the input's name and depth, the options, and what the output file has to
    // report about itself. The name's extension decides the input's format, and the expected depth
    // also decides how much rounding is allowed below.
    struct Case
    {
        const char* input;
        int bits;
        juce::StringArray arguments;
        const char* output;
        const char* format;
        int outputBits;
    };

    const Case cases[] = {
        { "a.wav", 24, { "-o", "to.flac" }, "to.flac", "FLAC file", 24 },
        { "b.wav", 24, { "--format", "aiff", "--bits", "16" }, "b-vornel.aiff", "AIFF file", 16 },
        { "c.flac", 16, { "--format", "wav", "--bits", "32" }, "c-vornel.wav", "WAV file", 32 },
        { "d.wav", 32, { "-o", "d.flac" }, "d.flac", "FLAC file", 24 }, // FLAC has no float: 24 by default
        { "e.aiff", 24, { "--format", "flac", "--bits", "16" }, "e-vornel.flac", "FLAC file", 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto input = writeTestFile (c.input, 2, c.bits, 44100.0);
        auto arguments = c.arguments;

        // The table cannot know the scratch folder, so a bare name after -o is turned into a full
        // path here. This looks at the first argument only: a new row that uses -o has to put it
        // first.
        if (arguments[0] == "-o")
            arguments.set (1, path (arguments[1]));

        arguments.add (input.getFullPathName());
        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto rendered = readAudio (file (c.output));
        EXPECT_EQ (rendered.format, juce::String (c.format));
        EXPECT_EQ (rendered.bits, c.outputBits);
        EXPECT_EQ (rendered.sampleRate, 44100.0);

        // A file that keeps or gains depth has to match exactly. One that loses depth may be off
        // by half a step of the output: at 16 bits a step is 2^-15, about 0.0000305, so up to
        // about 0.0000153 is accepted.
        const auto step = c.outputBits >= c.bits ? 0.0f : (float) std::ldexp (1.0, 1 - c.outputBits);
        EXPECT_LE (largestDifference (readAudio (input).samples, rendered.samples), step * 0.5f);
    }
}

TEST_F (RenderTool, integerOutputClipsOverloadsAtFullScaleAndSaysSo)
{
    // 32 bits makes this a float file, which can hold noise up to 1.5, above full scale.
    const auto input = writeTestFile ("hot.wav", 2, 32, 48000.0, 4000, 1.5f);
    const auto original = readAudio (input);
    // Makes sure the noise really goes past full scale. Otherwise the clipping checks below would
    // pass without any clipping.
    ASSERT_GT (original.samples.getMagnitude (0, 4000), 1.4f);

    const auto clipped = runTool ({ input.getFullPathName(), "--bits", "24", "-o", path ("fixed.wav") });
    ASSERT_EQ (clipped.exitCode, 0) << clipped.output;
    EXPECT_TRUE (clipped.output.contains ("warning:") && clipped.output.contains ("clipped")) << clipped.output;

    // Overloads stop at full scale instead of wrapping round; everything else is rounded to 24 bits.
    auto limited = original.samples;

    for (int ch = 0; ch < limited.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clip (limited.getWritePointer (ch), limited.getReadPointer (ch), -1.0f, 1.0f, 4000);

    // The tolerance is a whole 24-bit step, not half of one: the highest level is 1 - 2^-23, so a
    // sample limited to 1.0 comes back a full step lower.
    const auto fixed = readAudio (file ("fixed.wav"));
    EXPECT_EQ (fixed.bits, 24);
    EXPECT_LE (largestDifference (limited, fixed.samples), std::ldexp (1.0f, -23));

    // No --bits here: a float input keeps its float format, so the samples above 1 survive
    // unchanged and there is nothing to warn about.
    const auto kept = runTool ({ input.getFullPathName(), "-o", path ("float.wav") });
    ASSERT_EQ (kept.exitCode, 0) << kept.output;
    EXPECT_FALSE (kept.output.contains ("warning:")) << kept.output;
    EXPECT_EQ (largestDifference (original.samples, readAudio (file ("float.wav")).samples), 0.0f);
}

TEST_F (RenderTool, tailAppendsTheProcessorsTailAfterTheInput)
{
    const auto input = writeTestFile ("short.wav", 2, 24, 48000.0, 1000);
    // The expected length comes from the processor itself, so the test follows a change of its
    // tail. The seconds are rounded to whole samples at the file's rate: a tail of 0.01 s would be
    // 480 samples.
    const auto tailLength = (int) std::llround (width::WidthProcessor().getTailLengthSeconds() * 48000.0);
    // With a tail of 0 the test would pass without showing that --tail adds anything.
    ASSERT_GT (tailLength, 0);

    const auto run = runTool ({ "--tail", input.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto original = readAudio (input);
    const auto rendered = readAudio (file ("short-vornel.wav"));
    ASSERT_EQ (rendered.samples.getNumSamples(), 1000 + tailLength);

    // largestDifference() needs buffers of the same shape, so the first 1000 samples are copied
    // out before they are compared with the input.
    juce::AudioBuffer<float> head (2, 1000);
    head.copyFrom (0, 0, rendered.samples, 0, 0, 1000);
    head.copyFrom (1, 0, rendered.samples, 1, 0, 1000);
    EXPECT_EQ (largestDifference (original.samples, head), 0.0f);
    EXPECT_EQ (rendered.samples.getMagnitude (1000, tailLength), 0.0f) << "neutral settings leave silence silent";
}

// Each row gives one or more settings, a text that the printed summary has to contain, and whether
// a clamping warning is expected. The rows cover units and a "k" for thousands, sides as letters
// or signs, IDs in another case, and values outside the range: "xover2=20k" ends at 12.0 kHz.
// "balance=C" is the default and so shows no setting.
TEST_F (RenderTool, settingsTakeNumbersInTheParametersUnitsAndTheirDisplayTexts)
{
    struct Case
    {
        juce::StringArray settings;
        const char* shown;
        bool clamped;
    };

    const Case cases[] = {
        { { "xover1=500" }, "xover1 500 Hz", false },
        { { "xover2=1.5k" }, "xover2 1.50 kHz", false },
        { { "xover2=12k" }, "xover2 12.0 kHz", false },
        { { "xover2=20k" }, "xover2 12.0 kHz", true },
        { { "xover1=1500" }, "xover1 1.00 kHz", true },
        { { "xover1=30 Hz" }, "xover1 40.0 Hz", true },
        { { "balance=40L" }, "balance 40 L", false },
        { { "balance=r 25" }, "balance 25 R", false },
        { { "balance=-30" }, "balance 30 L", false },
        { { "balance=150L" }, "balance 100 L", true },
        { { "balance=C" }, "settings: defaults", false },
        { { "output=+30" }, "output +24.0 dB", true },
        { { "output=-3", "output=-12" }, "output -12.0 dB", false },
        { { "midWidth=150", "lowwidth=0" }, "lowWidth 0%, midWidth 150%", false },
        { { "mono=on" }, "mono On", false },
        { { "mono=1" }, "mono On", false },
        { { "bypass=yes" }, "bypass On", false },
        { { "stereoize=60" }, "stereoize 60%", false },
        { { "midSolo=on", "listen=side" }, "midSolo On, listen Side", false },
        { { "highWidth=1e99999999999" }, "highWidth 200%", true }, // read without JUCE's overflowing parser
        { { "balance=-1e99999999999" }, "balance 100 L", true },
    };

    const auto input = writeTestFile ("in.wav", 2, 16, 44100.0, 4000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.joinIntoString (" "));
        // The rows render the same input to the same default name, so --force has to be there from
        // the second one on.
        juce::StringArray arguments { input.getFullPathName(), "--force" };

        // Each setting gets its own --set, in the order of the row. The order matters for a
        // repeated ID: "output=-3" followed by "output=-12" has to end at -12.
        for (const auto& setting : c.settings)
            arguments.addArray ({ "--set", setting });

        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The summary follows its own order, not the command line's: "midWidth=150" is given
        // before "lowwidth=0", yet lowWidth is shown first.
        EXPECT_TRUE (run.output.contains (c.shown)) << run.output;
        // Compares in both directions, so a warning for a value inside its range fails as much as
        // a missing warning for one outside it.
        EXPECT_EQ (run.output.contains ("warning:") && run.output.contains ("clamped to"), c.clamped) << run.output;
    }
}

TEST_F (RenderTool, presetIsAppliedFromDefaultsBeforeTheSettings)
{
    const auto presets = width::factoryPresets();
    // Takes the first factory preset that sets any value at all. One without values would look the
    // same as the defaults and show nothing.
    const auto preset = std::find_if (presets.begin(), presets.end(), [] (const auto& p) { return ! p.values.empty(); });
    ASSERT_NE (preset, presets.end());

    const auto input = writeTestFile ("in.wav", 2, 16, 44100.0, 4000);

    // The texts the summary must show for the preset's values, from a processor of our own.
    width::WidthProcessor reference;
    juce::StringArray expected;

    for (const auto& value : preset->values)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (reference.getParameterTree().getParameter (value.parameterId));
        ASSERT_NE (parameter, nullptr) << value.parameterId;
        const auto normalised = parameter->convertTo0to1 (value.value);

        // The summary names only settings that differ from their defaults, so a preset value equal
        // to the default must not be expected there. Values are compared on the normalised 0 to 1
        // scale, where one tolerance suits parameters of different ranges.
        if (value.parameterId != "bypass" && std::abs (normalised - parameter->getDefaultValue()) > 1.0e-6f)
            expected.add (value.parameterId + " " + parameter->getText (normalised, 100));
    }

    // --set lands on top of the preset; "balance=10R" only shows if the preset did not override it after.
    const auto run = runTool ({ input.getFullPathName(), "--preset", preset->name.toUpperCase(), "--set", "balance=10R" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("balance 10 R")) << run.output;

    for (const auto& text : expected)
    {
        // The preset's own balance, if it has one, was replaced by --set and cannot be in the
        // summary.
        if (! text.startsWith ("balance "))
        {
            EXPECT_TRUE (run.output.contains (text)) << text << "\n" << run.output;
        }
    }
}

// Saves two user presets in a sandboxed home and tells from the gain of each render which settings
// the tool loaded. The order matters: the sandbox has to stand before the processor is made, and
// it has to outlive the tool runs, which look for presets in the same home.
TEST_F (RenderTool, userPresetsAndTheDefaultComeFromTheUsersStoreButOnlyWhenAsked)
{
    const auto input = writeTestFile ("in.wav", 2, 24, 48000.0, 4000);
    const auto original = readAudio (input);
    // Linear gain for a level in dB: -12 gives about 0.251, -6 about 0.501 and -3 about 0.708.
    // These lie far enough apart to tell the presets from each other.
    const auto gainOf = [] (float db) { return std::pow (10.0f, db / 20.0f); };

    // The tool inherits this HOME, so it sees the presets saved here.
    testing_support::SandboxHome home;
    {
        // The processor lives only in this block, so it is gone before the tool reads what it
        // saved.
        width::WidthProcessor processor;
        auto* output = processor.getParameterTree().getParameter ("output");
        auto& presets = processor.getPresetManager();

        // One parameter is moved between the two saves, so "Quiet Master" holds -12 dB and the
        // Default holds -6 dB.
        output->setValueNotifyingHost (output->convertTo0to1 (-12.0f));
        ASSERT_TRUE (presets.savePreset ("Quiet Master"));
        output->setValueNotifyingHost (output->convertTo0to1 (-6.0f));
        ASSERT_TRUE (presets.saveAsDefault());
    }

    struct Case
    {
        // Options for one run, and the output level they should lead to. In the last row the
        // setting replaces the preset's value: -12 with "output=-3" has to give -3, not -15.
        juce::StringArray arguments;
        float gainDb;
    };

    const Case cases[] = {
        { {}, 0.0f },                                 // a plain render ignores the user's Default
        { { "--preset", "init" }, 0.0f },
        { { "--preset", "Default" }, -6.0f },
        { { "--preset", "quiet master" }, -12.0f },
        { { "--preset", "Quiet Master", "--set", "output=-3" }, -3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        auto arguments = juce::StringArray { input.getFullPathName(), "--bits", "32", "-o", path ("out.wav"), "--force" };
        arguments.addArray (c.arguments);

        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_LE (largestDifference (original.samples, readAudio (file ("out.wav")).samples, gainOf (c.gainDb)), 1.0e-6f);
    }

    // A name that matches no preset is a usage error, exit code 1. A preset file that exists but
    // cannot be used gives code 4 in the next test.
    const auto unknown = runTool ({ input.getFullPathName(), "--preset", "Loud Master", "-o", path ("never.wav") });
    EXPECT_EQ (unknown.exitCode, 1);
    EXPECT_TRUE (unknown.output.contains ("Quiet Master")) << "the error lists the user's presets: " << unknown.output;
    EXPECT_FALSE (file ("never.wav").exists());
}

TEST_F (RenderTool, aPresetFileThatIsNotOneOfOursIsRefusedNotRenderedAsInit)
{
    const auto input = writeTestFile ("in.wav", 2, 16, 44100.0, 4000).getFullPathName();
    testing_support::SandboxHome home;
    // The paths come from the processor's own preset manager while the sandbox stands, so the
    // files planted below lie where the tool will look.
    juce::File presets, defaultFile;
    {
        width::WidthProcessor processor;
        presets = processor.getPresetManager().presetsFolder();
        defaultFile = processor.getPresetManager().defaultFile();
    }

    // Builds a small preset file that differs only in the product it names. The same text is
    // refused for "Spreader" and accepted for "Width", so that attribute alone decides between the
    // two.
    const auto savedBy = [] (const char* plugin)
    {
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SNAPSHOT plugin=\"") + plugin
             + "\" formatVersion=\"1\"><PARAM id=\"output\" value=\"-6\"/></SNAPSHOT>\n";
    };

    struct Case
    {
        // A preset's name, the exact bytes of its file, and the part of the error that explains
        // the refusal. For "Truncated", cutting 30 characters takes the closing tag and part of
        // the PARAM element, so the XML no longer parses.
        const char* name;
        juce::MemoryBlock contents;
        const char* reason;
    };

    // The size in bytes leaves out the terminating zero, so the file holds the text and nothing
    // after it.
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    const unsigned char binary[] = { 0x00, 0xff, 0x13, 0x37, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a };

    const Case cases[] = {
        { "Empty", {}, "the file is empty" },
        { "Binary", juce::MemoryBlock (binary, sizeof (binary)), "not a readable preset" },
        { "Truncated", text (savedBy ("Width").dropLastCharacters (30)), "not a readable preset" },
        { "Other Maker", text (savedBy ("Spreader")), "written by another product (\"Spreader\")" },
    };

    ASSERT_TRUE (presets.createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto presetFile = presets.getChildFile (juce::String (c.name) + ".corvanepreset");
        // replaceWithData deletes the file for no data: an empty file is made by create().
        ASSERT_TRUE (c.contents.isEmpty() ? presetFile.create().wasOk() : presetFile.replaceWithData (c.contents.getData(), c.contents.getSize()));

        // expectRefused() looks for one text per run, so the run is made twice: once for the
        // reason, once for the path of the file at fault. The scratch folder has to stay unchanged
        // both times.
        expectRefused ({ input, "--preset", c.name, "-o", path ("never.wav") }, 4, c.reason);
        expectRefused ({ input, "--preset", c.name, "-o", path ("never.wav") }, 4, presetFile.getFullPathName());
    }

    // The user's Default is held to the same rule; a good preset of ours still renders.
    ASSERT_TRUE (defaultFile.replaceWithText ("{ not xml"));
    expectRefused ({ input, "--preset", "Default", "-o", path ("never.wav") }, 4, "not a readable preset");
    ASSERT_TRUE (presets.getChildFile ("Ours.corvanepreset").replaceWithText (savedBy ("Width")));
    // Shows that the refusals come from the contents: a well-formed preset in the same folder,
    // asked for in the same way, does render.
    EXPECT_EQ (runTool ({ input, "--preset", "Ours", "-o", path ("ours.wav") }).exitCode, 0);
    EXPECT_TRUE (file ("ours.wav").existsAsFile());
}

// Each row has to end with exit code 1, its message, and no new file. Numeric limits are tried one
// step outside, with 0 and 65537 for a block size of 1 to 65536. Asking for 32 bits in a FLAC file
// is refused, while the conversion test shows that a float input without --bits quietly becomes
// 24-bit FLAC.
TEST_F (RenderTool, badCommandLinesAreUsageErrorsThatWriteNothing)
{
    // A good input file, so that in the rows that use it nothing but the command line can be the
    // cause of the refusal.
    const auto input = writeTestFile ("in.wav", 2, 16, 44100.0, 4000).getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        // A part of the expected error is enough, so a row may give just the start of a message
        // that another row checks in full.
        const char* message;
    };

    const Case cases[] = {
        { { "--bogus", input }, "unknown option '--bogus'" },
        { {}, "no input file" },
        { { input, input, "-o", path ("out.wav") }, "with several inputs, -o names an existing folder" },
        { { input, "--json" }, "--json writes the --analyze report; add --analyze" },
        { { input, "--jobs", "0" }, "--jobs must be a whole number from 1 to 64" },
        { { input, "-o" }, "-o needs a value" },
        { { input, "--tail=yes" }, "--tail takes no value" },
        { { input, "--set", "loudness=3" },
          "unknown parameter 'loudness'; valid IDs: lowWidth, midWidth, highWidth, xover1, xover2, balance, output, mono, bypass" },
        { { input, "--set", "output" }, "--set expects ID=VALUE" },
        { { input, "--set", "output=" }, "bad value '' for output" },
        { { input, "--set", "output=loud" }, "bad value 'loud' for output" },
        { { input, "--set", "output=nan" }, "bad value 'nan' for output" },
        { { input, "--set", "balance=R" }, "bad value 'R' for balance" },
        { { input, "--set", "mono=maybe" }, "bad value 'maybe' for mono" },
        { { input, "--set", "mono=2" }, "bad value '2' for mono" },
        { { input, "--preset", "No Such Preset" }, "unknown preset 'No Such Preset'" },
        { { input, "--block", "0" }, "--block must be a whole number from 1 to 65536" },
        { { input, "--block", "65537" }, "--block must be" },
        { { input, "--block", "12x" }, "--block must be" },
        { { input, "--bits", "20" }, "--bits must be 16, 24 or 32" },
        { { input, "--format", "mp3" }, "--format must be wav, aiff or flac" },
        { { input, "--bits", "32", "-o", path ("out.flac") }, "FLAC output takes 16 or 24 bits, not 32" },
        { { input, "--bits", "32", "--format", "aiff" }, "AIFF output takes 16 or 24 bits, not 32" },
        { { input, "-o", path ("out.mp3") }, "cannot tell the output format" },
        { { input, "-o", path ("out.wav"), "--format", "flac" }, "does not match --format flac" },
       #if ! JUCE_WINDOWS
        // Paths JUCE would assert on or read elsewhere: a backslash, and a "~" the shell left alone.
        { { "~\\x" }, "input '~\\x': a backslash is no folder separator here" },
        { { input, "-o", "~/out.wav" }, "-o '~/out.wav': '~' is the shell's to expand" },
       #endif
    };

    for (const auto& c : cases)
        expectRefused (c.arguments, 1, c.message);
}

// Each input is unusable for a reason of its own, and each has to end with exit code 2. Where the
// "/../" case runs, "/tmp/x/missing.wav" is passed as "/../tmp/x/missing.wav", and the error has
// to name it without the "..".
TEST_F (RenderTool, unusableInputsAreInputErrors)
{
    file ("text.wav").replaceWithText ("not audio at all");
    // A valid file in all but its channel count, so the refusal cannot come from failing to read
    // it.
    writeTestFile ("three.wav", 3, 16, 44100.0, 100);
    file ("sub").createDirectory();

    expectRefused ({ path ("missing.wav") }, 2, "cannot find the input file");
   #if ! JUCE_WINDOWS
    // Above the root is the root, as for the system; JUCE reads "/../x" against the working folder.
    expectRefused ({ "/../" + path ("missing.wav").substring (1) }, 2, "cannot find the input file '" + path ("missing.wav") + "'");
   #endif
    expectRefused ({ path ("sub") }, 2, "is a folder, not an audio file");
    expectRefused ({ path ("text.wav") }, 2, "is not a WAV, AIFF, FLAC or Ogg Vorbis file");
    expectRefused ({ path ("three.wav") }, 2, "has 3 channels; only mono and stereo");
}

// Names the input as its own output by the same path, through "..", by symbolic links and by a
// hard link. --force is given each time, so the refusal cannot be the ordinary one about an
// existing file.
TEST_F (RenderTool, neverWritesOverItsInputUnderAnyName)
{
    const auto input = writeTestFile ("in.wav", 2, 16, 44100.0, 4000);
    // Kept for the comparison at the end. expectRefused() compares names alone, and a file
    // overwritten in place keeps its name.
    const auto original = input.loadFileAsString();
    file ("sub").createDirectory();

    const char* refused = "refusing to overwrite the input file";
    expectRefused ({ input.getFullPathName(), "-o", input.getFullPathName(), "--force" }, 3, refused);
    expectRefused ({ input.getFullPathName(), "-o", folder.getFullPathName() + "/sub/../in.wav", "--force" }, 3, refused);

    // Windows lets only administrators make symbolic links (Wine makes none): the link cases are Unix ones.
   #if ! JUCE_WINDOWS
    ASSERT_TRUE (input.createSymbolicLink (file ("link.wav"), false));
    ASSERT_TRUE (input.createSymbolicLink (file ("sub/deeper.wav"), false));
    expectRefused ({ input.getFullPathName(), "-o", path ("link.wav"), "--force" }, 3, refused);
    expectRefused ({ path ("link.wav"), "-o", input.getFullPathName(), "--force" }, 3, refused);
    // Here neither path is the file itself: two different links lead to it, so both sides have to
    // be followed before they are compared.
    expectRefused ({ path ("sub/deeper.wav"), "-o", path ("link.wav"), "--force" }, 3, refused);

    // A hard link has no target to follow; both names belong to the file equally. Comparing
    // resolved paths would see two different files, so this case needs a comparison of the files'
    // identity.
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), path ("hard.wav").toRawUTF8()), 0);
    expectRefused ({ input.getFullPathName(), "-o", path ("hard.wav"), "--force" }, 3, refused);
   #endif

    EXPECT_EQ (input.loadFileAsString(), original);
}

TEST_F (RenderTool, outputProblemsAreOutputErrors)
{
    const auto input = writeTestFile ("in.wav", 2, 16, 44100.0, 4000).getFullPathName();
    file ("folder.wav").createDirectory();
    // This is the name the tool picks by itself for in.wav, so a run without -o meets an existing
    // file. Its text shows later that the refused runs left it alone.
    file ("in-vornel.wav").replaceWithText ("keep me");

    expectRefused ({ input }, 3, "already exists; add --force to overwrite it");
    expectRefused ({ input, "-o", path ("folder.wav") }, 3, "is a folder");
    expectRefused ({ input, "-o", path ("nowhere/out.wav") }, 3, "does not exist");
    EXPECT_EQ (file ("in-vornel.wav").loadFileAsString(), juce::String ("keep me"));

    // The same output name as the first refusal, now with --force: the text file has to give way
    // to a real render of 4000 samples.
    const auto forced = runTool ({ input, "--force", "-q" });
    ASSERT_EQ (forced.exitCode, 0) << forced.output;
    EXPECT_TRUE (forced.output.isEmpty()) << "quiet means quiet\n" << forced.output;
    EXPECT_EQ (readAudio (file ("in-vornel.wav")).samples.getNumSamples(), 4000);
    // The exact listing shows that neither the refused runs nor the forced one left anything
    // extra. It is in sorted order, where "-" comes before ".", so "in-vornel.wav" precedes
    // "in.wav".
    EXPECT_EQ (folderContents(), juce::StringArray ({ "folder.wav", "in-vornel.wav", "in.wav" }));
}

TEST_F (RenderTool, helpAndVersionAnswerWithoutRendering)
{
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("Usage: vornel-render")) << help.output;

    for (const auto* id : { "lowWidth", "midWidth", "highWidth", "xover1", "xover2", "balance", "output", "mono", "bypass" })
        EXPECT_TRUE (help.output.contains (id)) << id;

    // The texts include the spacing of the help's table of exit codes, so a change to that layout
    // has to be made here as well.
    for (const auto* code : { "0    rendered", "1    usage error", "2    input error", "3    output error" })
        EXPECT_TRUE (help.output.contains (code)) << code;

    const auto version = runTool ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output.trim(), juce::String ("vornel-render ") + JucePlugin_VersionString);
}

//== Analysis =========================================================================================

namespace
{
    constexpr double analysisRate = 48000.0;
    // A NaN marks a figure a row does not check. It equals nothing, itself included, so it has to
    // be tested with std::isnan and not with ==.
    constexpr auto none = std::numeric_limits<double>::quiet_NaN(); // not checked

    // Three seconds of a signal as 32-bit float WAV: sample index to (left, right).
    juce::File writeSignal (const juce::File& target, const std::function<std::pair<double, double> (int)>& signal)
    {
        // 144000 samples. The spectrum test builds the same number of frames for its own analysis,
        // so the two lengths have to change together.
        const auto length = 3 * (int) analysisRate;
        juce::AudioBuffer<float> buffer (2, length);

        for (int i = 0; i < length; ++i)
        {
            const auto [l, r] = signal (i);
            buffer.setSample (0, i, (float) l);
            buffer.setSample (1, i, (float) r);
        }

        // 32 bits gives a float file, so the amplitudes the expected figures are worked out from
        // are not rounded to integer levels.
        juce::WavAudioFormat wav;
        auto stream = target.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), analysisRate, 2, 32, {}, 0));

        if (writer == nullptr)
            ADD_FAILURE() << "cannot write " << target.getFullPathName();
        else
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, length);
        }

        return target;
    }

    // Sample i of a sine at the analysis rate, with an amplitude of 1 and the phase in radians.
    double sine (double hz, int i, double phase = 0.0)
    {
        return std::sin (juce::MathConstants<double>::twoPi * hz * i / analysisRate + phase);
    }

    // The JSON document a run printed after anything it said on stderr.
    juce::var jsonOf (const juce::String& output)
    {
        // runTool() joins stdout and stderr, so warnings may stand before the document, and
        // parsing starts at the first brace. Output without a document gives a void var, whose
        // getArray() is null, and the callers check for that.
        return juce::JSON::parse (output.substring (output.indexOfChar ('{')));
    }

    // Side is "input" or "output", and region is "whole" or one of the bands "low", "mid" and
    // "high". A key that does not exist gives a void var rather than an error.
    juce::var figures (const juce::var& file, const char* side, const char* region)
    {
        return file["analysis"][side][region];
    }
}

// Analyses signals whose figures can be worked out by hand, in one batch with a broken file and
// digital silence. Spread reads 0 for mono, 100 where side equals mid, 150 where side is twice the
// mid, and 200 for side alone.
TEST_F (RenderTool, analyzeReportsSpreadLoudnessPeakAndMonoLossOfKnownSignals)
{
    // A peak of -18 dBFS as a linear amplitude, about 0.126.
    const auto minus18 = std::pow (10.0, -18.0 / 20.0);
    // The same 60 Hz tone in both channels, and a different high tone in each. Two different tones
    // are uncorrelated, so the highs have as much side as mid while the bass has no side at all.
    const auto bassAndAir = writeSignal (file ("bass-and-air.wav"), [] (int i)
    {
        const auto bass = 0.5 * sine (60.0, i);
        return std::pair { bass + 0.25 * sine (8000.0, i), bass + 0.25 * sine (9300.0, i, 1.0) };
    });
    const auto tone = writeSignal (file ("tone.wav"), [&] (int i) { return std::pair { minus18 * sine (997.0, i), minus18 * sine (997.0, i) }; });
    const auto side = writeSignal (file ("side.wav"), [] (int i) { return std::pair { 0.3 * sine (1000.0, i), -0.3 * sine (1000.0, i) }; });
    // The tone in the left channel alone, so mid and side are equal: spread 100, correlation 0,
    // and half the power lost in mono.
    const auto left = writeSignal (file ("left.wav"), [&] (int i) { return std::pair { minus18 * sine (997.0, i), 0.0 }; });
    const auto silence = writeSignal (file ("silence.wav"), [] (int) { return std::pair { 0.0, 0.0 }; });
    file ("broken.wav").replaceWithText ("not audio");

    const auto before = folderContents();
    const auto run = runTool ({ "--analyze", "--json", "--jobs", "2", "--set", "highWidth=200", bassAndAir.getFullPathName(),
                                tone.getFullPathName(), side.getFullPathName(), path ("broken.wav"), left.getFullPathName(),
                                silence.getFullPathName() });

    // The broken file fails on its own: the worst code is the batch's, every other file has its report.
    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains ("broken.wav: ")) << run.output;
    EXPECT_EQ (folderContents(), before) << "analysing alone writes nothing";

    const auto document = jsonOf (run.output);
    const auto* files = document["files"].getArray();
    ASSERT_NE (files, nullptr) << run.output;
    // The entries follow the command line, not the order in which the files were written, even
    // with two jobs: 3 is the broken file, 4 is left and 5 is silence. The file numbers in the
    // table below rely on this.
    ASSERT_EQ (files->size(), 6);
    EXPECT_EQ ((int) (*files)[3]["exitCode"], 2);
    EXPECT_TRUE ((*files)[3]["analysis"].isVoid());

    struct Expected { int file; const char* side; const char* region; double spread, correlation, monoLoss, loudness, peak; };
    constexpr auto absent = std::numeric_limits<double>::infinity(); // null in the document
    // Mean powers. The bass gives 0.5^2 / 2 = 0.125, in the mid only. Each high tone of 0.25 puts
    // 0.125 into mid and into side, which is 0.0078125 each and 0.015625 for the two. The whole
    // signal so reads a spread of about 33.3, a correlation of (0.140625 - 0.015625) / 0.15625 =
    // 0.8 and a mono loss of about 0.46 dB.
    const auto wholeMid = 0.125 + 0.015625, wholeSide = 0.015625;

    // At 200 % the side of the highs has twice the amplitude and four times the power of the mid.
    // This gives a correlation of (1 - 4) / (1 + 4) = -0.6 and a mono loss near 10 log10 5 = 6.99
    // dB. The low band's peak is 0.5 / 1.0256, about -6.24 dBFS.
    const Expected cases[] = {
        // Mono bass under wide highs; the imager's high band at 200 % doubles the highs' side.
        { 0, "input", "whole", 100.0 * std::sqrt (wholeSide / wholeMid), 0.8, 10.0 * std::log10 ((wholeMid + wholeSide) / wholeMid), none, none },
        // The low band's peak is the bass through the 150 Hz crossover: 1 / (1 + (60 / 150)^4) of it.
        { 0, "input", "low", 0.0, 1.0, 0.0, none, 20.0 * std::log10 (0.5 / (1.0 + std::pow (0.4, 4.0))) },
        { 0, "input", "high", 100.0, 0.0, 3.01, none, none },
        { 0, "output", "low", 0.0, 1.0, 0.0, none, none },
        // Side twice the mid: 150 % and nearly 10 log10 5 lost in mono (the crossovers' slopes widen a little less).
        { 0, "output", "high", 150.0, -0.6, 6.9, none, none },
        // BS.1770's own reference: a 1 kHz tone at -18 dBFS in both channels reads -18 LUFS; in one channel 3 dB less.
        { 1, "input", "whole", 0.0, 1.0, 0.0, -18.0, -18.0 },
        { 1, "output", "mid", 0.0, 1.0, 0.0, -18.0, none },
        { 2, "input", "whole", 200.0, -1.0, absent, none, 20.0 * std::log10 (0.3) },
        { 4, "input", "whole", 100.0, 0.0, 3.01, -21.01, -18.0 },
    };

    // Checks one figure: NaN skips it, infinity demands null, and a number demands a value within
    // the tolerance. The ASSERT leaves only this lambda, so the other figures of the row are still
    // checked.
    const auto check = [] (const juce::var& value, double expected, double tolerance, const juce::String& what)
    {
        if (std::isnan (expected))
            return;

        if (std::isinf (expected))
            EXPECT_TRUE (value.isVoid()) << what << " should be null, is " << value.toString();
        else
        {
            ASSERT_FALSE (value.isVoid()) << what;
            EXPECT_NEAR ((double) value, expected, tolerance) << what;
        }
    };

    for (const auto& c : cases)
    {
        const auto f = figures ((*files)[c.file], c.side, c.region);
        const auto what = (*files)[c.file]["input"].toString().fromLastOccurrenceOf ("/", false, false) + " " + c.side + " " + c.region;
        EXPECT_TRUE ((bool) f["audible"]) << what;
        check (f["spreadPercent"], c.spread, 1.5, what + " spread");
        check (f["correlation"], c.correlation, 0.02, what + " correlation");
        check (f["monoLossDb"], c.monoLoss, 0.1, what + " mono loss");
        check (f["loudnessLufs"], c.loudness, 0.1, what + " loudness");
        check (f["peakDbfs"], c.peak, 0.05, what + " peak");
    }

    // Digital silence: nothing to read, no loudness, no peak.
    const auto quiet = figures ((*files)[5], "output", "whole");
    EXPECT_FALSE ((bool) quiet["audible"]);
    EXPECT_TRUE (quiet["loudnessLufs"].isVoid());
    EXPECT_TRUE (quiet["peakDbfs"].isVoid());
}

// The spectrum per sixth of an octave, from the editor's own code: the input's figures are what a
// StereoSpectrum reads of the same samples, and the bands read their closed forms.
TEST_F (RenderTool, analyzeReportsTheStereoSpectrumTheEditorShows)
{
    // Kept as a function because it is used twice: written to the file the tool reads, and fed
    // straight into the StereoSpectrum below.
    const auto signal = [] (int i)
    {
        const auto bass = 0.5 * sine (60.0, i);
        return std::pair { bass + 0.25 * sine (8000.0, i), bass + 0.25 * sine (9300.0, i, 1.0) };
    };
    const auto input = writeSignal (file ("bass-and-air.wav"), signal);
    const auto run = runTool ({ "--analyze", "--json", "--set", "highWidth=200", input.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto document = jsonOf (run.output);
    const auto* bands = document["files"][0]["analysis"]["spectrum"].getArray();
    ASSERT_NE (bands, nullptr) << run.output;
    ASSERT_EQ (bands->size(), width::StereoSpectrum::numBands);

    // As many frames as writeSignal() writes samples, converted to float in the same way, so both
    // analyses start from equal values. Only the editor's input side is read below, so the last
    // two fields can stay 0.
    std::vector<width::AnalysisFrame> frames ((size_t) (3 * analysisRate));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto [l, r] = signal ((int) i);
        frames[i] = { (float) l, (float) r, 0.0f, 0.0f };
    }

    width::StereoSpectrum editor;
    editor.prepare (analysisRate, 0.0);
    editor.process (frames.data(), (int) frames.size());
    editor.flush();

    for (int b = 0; b < width::StereoSpectrum::numBands; ++b)
    {
        const auto& band = (*bands)[b];
        const auto reading = editor.input (b).reading();
        SCOPED_TRACE (band["centreHz"].toString().toStdString() + " Hz");
        EXPECT_NEAR ((double) band["centreHz"], width::StereoSpectrum::centreFrequency (b), 0.05);
        // The two have to agree on which bands hold a signal before their figures are compared. A
        // band without one has null figures, and there is no number to check.
        ASSERT_EQ ((bool) band["input"]["audible"], reading.audible);

        if (reading.audible)
        {
            EXPECT_NEAR ((double) band["input"]["spreadPercent"], reading.spread, 1.0e-3);
            EXPECT_NEAR ((double) band["input"]["correlation"], reading.correlation, 1.0e-5);
            EXPECT_NEAR ((double) band["input"]["levelDbfs"], width::StereoSpectrum::levelDb (editor.input (b)), 1.0e-6);
        }
        else
        {
            EXPECT_TRUE (band["input"]["spreadPercent"].isVoid());
        }
    }

    // Bands 9, 51 and 52 (62.5 Hz, 8 and 9 kHz): the mono bass, and each channel's own tone at -15 dBFS; in
    // each high band one channel's tone alone, so the high band at 200 % turns it to 150 % at -1 (1.5 L
    // against -0.5 L). Nothing in between.
    struct Expected { int band; const char* side; double spread, correlation, level; };
    // A tone of 1 in the left channel alone is 0.5 mid and 0.5 side. At 200 % the side becomes
    // 1.0, so the output correlation is -1 here, against -0.6 for the whole high region, where the
    // two tones mix. A tone in one channel has half the power of one in both: -12.04 - 3.01 is
    // about -15.05 dBFS.
    const Expected cases[] = {
        { 9, "input", 0.0, 1.0, 20.0 * std::log10 (0.5) }, { 9, "output", 0.0, 1.0, none },
        { 51, "input", 100.0, 0.0, 20.0 * std::log10 (0.25) - 3.01 }, { 52, "input", 100.0, 0.0, 20.0 * std::log10 (0.25) - 3.01 },
        { 51, "output", 150.0, -1.0, none }, { 52, "output", 150.0, -1.0, none },
    };

    for (const auto& c : cases)
    {
        const auto& figures = (*bands)[c.band][c.side];
        SCOPED_TRACE (juce::String (c.band) + " " + c.side);
        ASSERT_TRUE ((bool) figures["audible"]);
        EXPECT_NEAR ((double) figures["spreadPercent"], c.spread, 1.5);
        EXPECT_NEAR ((double) figures["correlation"], c.correlation, 0.02);

        if (! std::isnan (c.level))
        {
            EXPECT_NEAR ((double) figures["levelDbfs"], c.level, 0.2);
        }
    }

    // Bands are a sixth of an octave wide, so band 33 lies 24 bands, or four octaves, above band
    // 9, at 1 kHz. The three bands sit well away from the tones at 60, 8000 and 9300 Hz and have
    // to read as empty.
    for (const auto b : { 20, 33, 40 })
        EXPECT_FALSE ((bool) (*bands)[b]["output"]["audible"]) << b;
}

// Four inputs on three jobs: two good files, a missing one, and a second "a.wav" from another
// folder whose render would have the same name as the first one's. The two failures have codes 2
// and 3, and the batch has to end with the higher.
TEST_F (RenderTool, aBatchRendersEveryFileIntoTheFolderAndOneFailureSpoilsNoOther)
{
    const auto a = writeTestFile ("a.wav", 2, 24, 48000.0, 20000);
    const auto b = writeTestFile ("b.flac", 1, 16, 44100.0, 9000);
    // With several inputs, -o has to name a folder that already exists, so it is made here.
    ASSERT_TRUE (file ("renders").createDirectory());
    ASSERT_TRUE (file ("elsewhere").createDirectory());
    // Only 100 samples long, so the length of renders/a-vornel.wav tells which of the two files it
    // came from: 20000 means the first.
    writeTestFile ("elsewhere/a.wav", 2, 16, 48000.0, 100);

    const auto run = runTool ({ "--jobs", "3", "-o", path ("renders"), a.getFullPathName(), path ("missing.wav"), b.getFullPathName(),
                                path ("elsewhere/a.wav"), "--analyze" });

    EXPECT_EQ (run.exitCode, 3) << run.output; // the worst: a second "a.wav" may not land on the first one's render
    EXPECT_TRUE (run.output.contains ("missing.wav: cannot find the input file")) << run.output;
    EXPECT_TRUE (run.output.contains ("another input of this batch also renders to")) << run.output;
    EXPECT_EQ (readAudio (file ("renders/a-vornel.wav")).samples.getNumSamples(), 20000);
    EXPECT_EQ (readAudio (file ("renders/b-vornel.flac")).samples.getNumSamples(), 9000);
    EXPECT_EQ (readAudio (a).samples.getNumSamples(), 20000) << "inputs stay as they were";

    // One report per good file, in the order given, each under its own heading.
    const auto first = run.output.indexOf ("Rendered " + a.getFullPathName());
    // b comes after the missing file on the command line, so finding its report also shows that
    // the batch went on after the failure.
    const auto second = run.output.indexOf ("Rendered " + b.getFullPathName());
    EXPECT_GE (first, 0) << run.output;
    EXPECT_GT (second, first) << run.output;
    // Searching from the start and searching from the first file's heading have to find the same
    // place: no report table may stand above the heading it belongs to.
    EXPECT_EQ (run.output.indexOf ("spread   correlation"), run.output.indexOf (first, "spread   correlation"));
}

TEST_F (RenderTool, analyzeReadsTheSameWidthInBothPhaseModes)
{
    // Side above 4 kHz at 200 %: the spread the report reads depends on the magnitudes alone.
    const auto input = writeSignal (file ("air.wav"), [] (int i)
    {
        const auto bass = 0.5 * sine (60.0, i);
        return std::pair { bass + 0.25 * sine (8000.0, i), bass + 0.25 * sine (9300.0, i, 1.0) };
    });

    // Runs the analysis in one phase mode and returns the output's spread in the high band.
    // Without a document it returns -1, which fails the check against 140 below.
    const auto spreadWith = [&] (const char* phase)
    {
        const auto run = runTool ({ "--analyze", "--json", "--set", juce::String ("phase=") + phase, "--set", "highWidth=200",
                                    input.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto document = jsonOf (run.output);
        const auto* files = document["files"].getArray();
        return files == nullptr ? -1.0 : (double) figures ((*files)[0], "output", "high")["spreadPercent"];
    };

    const auto aligned = spreadWith ("aligned");
    // Keeps the comparison below from passing on two equal but unwidened readings: the highs read
    // 100 before the setting and about 150 after it.
    EXPECT_GT (aligned, 140.0);
    EXPECT_NEAR (spreadWith ("linear"), aligned, 1.0);
}

// The same file and settings render the same bits under Linux and Windows (and so on any processor: no
// code of the render picks itself by processor). The Linux suite keeps its renders of every factory
// preset in VORNEL_LINUX_RENDERS; the Windows suite, which scripts/test runs after it, compares its own.
TEST_F (RenderTool, everyFactoryPresetRendersTheSameBitsUnderLinuxAndWindows)
{
    const juce::File linuxRenders (VORNEL_LINUX_RENDERS);
    constexpr int length = 72000; // 1.5 s: Linear's latency, its filters' crossfade and some
    // A float source at half scale. It comes from a fixed seed, so both systems render the same
    // input without having to share the file.
    const auto input = writeTestFile ("source.wav", 2, 32, 48000.0, length, 0.5f);

   #if ! JUCE_WINDOWS
    ASSERT_TRUE (linuxRenders.createDirectory()) << linuxRenders.getFullPathName();
   #endif

    const auto presets = width::factoryPresets();
    // The loop below would pass without a single check if the list of presets were empty.
    ASSERT_GT (presets.size(), 10u);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        // A preset's name may hold characters a file name cannot, and JUCE takes those out. Both
        // systems have to arrive at the same name, since it is how the Windows run finds the Linux
        // render.
        const auto fileName = juce::File::createLegalFileName (preset.name) + ".wav";
        const auto run = runTool ({ "-q", "--preset", preset.name, "--bits", "32", "--force", "-o", path (fileName), input.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto ours = readAudio (file (fileName));
        ASSERT_EQ (ours.samples.getNumSamples(), length);
        ASSERT_TRUE (ours.isFloat);
        const auto kept = linuxRenders.getChildFile (fileName);

       #if JUCE_WINDOWS
        ASSERT_TRUE (kept.existsAsFile()) << "no Linux render in " << linuxRenders.getFullPathName()
                                          << ": the Linux suite makes them, and scripts/test runs it first";
        const auto theirs = readAudio (kept);
        ASSERT_EQ (theirs.samples.getNumSamples(), length);
        // Counts the samples instead of stopping at the first one, so a failure shows whether one
        // sample or the whole render differs.
        int differing = 0;

        // Compares bit patterns, which is stricter than comparing floats: 0.0 and -0.0 are equal
        // as floats but count as different here.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                differing += std::bit_cast<std::uint32_t> (ours.samples.getSample (ch, i))
                             != std::bit_cast<std::uint32_t> (theirs.samples.getSample (ch, i));

        EXPECT_EQ (differing, 0) << "largest difference " << largestDifference (ours.samples, theirs.samples);
       #else
        // There is nothing to compare with on this side, so the render is at least checked for NaN
        // and infinity before it becomes the reference.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (ours.samples.getSample (ch, i)));

        // The render of an earlier run goes first, so if the copy fails there is no old file left
        // for the Windows suite to compare with.
        kept.deleteFile();
        ASSERT_TRUE (file (fileName).copyFileTo (kept));
       #endif
    }
}

/*
 * Keeps the list of fuzz targets and the one processor they share, with the checks and conversions
 * their runs use. Targets join the list during static initialisation; startSession() then makes a
 * temporary home, builds the processor in it and records its state as the baseline. A run changes
 * that processor and hands it back through restoreBaseline(), so inputs do not affect each other.
 * processor() and baselineState() need a live session, between startSession() and endSession().
 */
#include "FuzzTarget.h"

#include "corvane/state/Snapshot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fuzz
{
    namespace
    {
        // A static inside a function is built on first use, so registrations in other source files
        // can run in whatever order static initialisation takes.
        std::vector<Target>& registry()
        {
            static std::vector<Target> all;
            return all;
        }

        // With JUCE_LOG_ASSERTIONS (the fuzz build) a failed jassert reaches the current logger.
        class AssertionLogger : public juce::Logger
        {
            void logMessage (const juce::String& message) override
            {
                std::fprintf (stderr, "%s\n", message.toRawUTF8());

                // A logged assertion would otherwise let the program carry on; other messages are
                // only printed.
                if (message.startsWith ("JUCE Assertion failure"))
                    fail ("JUCE's assertions hold (" + message + ")");
            }
        };

        struct Session
        {
            explicit Session (juce::File folder) : home (std::move (folder))
            {
                // The logger goes in before the processor exists, so assertions in the processor's
                // constructor count too. That is why the processor is an optional, filled here and
                // not in the member list.
                juce::Logger::setCurrentLogger (&logger);
                processor.emplace();
                processor->prepareToPlay (48000.0, blockSize);
                processor->getPresetManager().loadPreset (2);
                processor->getStateInformation (baseline);
            }

            ~Session()
            {
                // The processor goes first, while JUCE and the logger still work. JUCE does not
                // own the logger, so it has to let go of it before the member is destroyed.
                processor.reset();
                juce::Logger::setCurrentLogger (nullptr);
                home.deleteRecursively();
            }

            // Used both to prepare the processor and to size the test buffer, so a block is never
            // larger than was announced.
            static constexpr int blockSize = 256;

            juce::File home;
            AssertionLogger logger;
            juce::ScopedJuceInitialiser_GUI juce;
            std::optional<width::WidthProcessor> processor;
            juce::MemoryBlock baseline;
        };

        std::optional<Session>& session()
        {
            static std::optional<Session> current;
            return current;
        }
    }

    Registration::Registration (Target target)
    {
        registry().push_back (std::move (target));
    }

    const std::vector<Target>& targets()
    {
        return registry();
    }

    // Aborting runs no exit handlers, so endSession() is skipped and the sandbox folder stays on
    // disk.
    void fail (const juce::String& promise)
    {
        std::fprintf (stderr, "Broken promise: %s\n", promise.toRawUTF8());
        std::fflush (stderr);
        std::abort();
    }

    void startSession()
    {
        // Before JUCE starts: it reads HOME at every look-up of the documents or settings folder.
        char pattern[] = "/tmp/vornel-fuzz-XXXXXX";
        // mkdtemp() fills in the X's in place and returns the same array, which therefore has to
        // be writable.
        const auto* folder = ::mkdtemp (pattern);
        expect (folder != nullptr, "a sandbox home can be made");
        ::setenv ("HOME", folder, 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_DOCUMENTS_DIR");
        session().emplace (juce::File (folder));
    }

    void endSession()
    {
        session().reset();
    }

    width::WidthProcessor& processor()
    {
        return *session()->processor;
    }

    const juce::MemoryBlock& baselineState()
    {
        return session()->baseline;
    }

    // The files go first, so that the rescan and the favourites reload find nothing of the user's.
    // The byte comparison at the end catches anything a run left behind that the saved state
    // carries.
    void restoreBaseline()
    {
        auto& p = processor();
        auto& presets = p.getPresetManager();
        presets.rootFolder().deleteRecursively();
        presets.rescan();
        presets.loadFavourites();
        p.setStateInformation (baselineState().getData(), (int) baselineState().getSize());
        expect (stateOf (p) == baselineState(), "the baseline state loads back exactly");
    }

    juce::MemoryBlock stateOf (juce::AudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    std::vector<float> parameterValues (juce::AudioProcessor& p)
    {
        std::vector<float> values;

        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    void expectSaneParametersAndAudio (juce::AudioProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            const auto value = parameter->getValue();
            expect (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter values stay in 0..1");
        }

        // Full scale, out of phase, with a spike: whatever the settings, nothing infinite or NaN comes out.
        juce::AudioBuffer<float> buffer (2, Session::blockSize);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The right channel is the left halved and inverted: at sample 1 about 0.36 against
            // -0.18. At sample 17 the sine is close to zero (17 * 0.37 = 6.29, nearly a full
            // turn), so the spike stands almost alone on the right.
            const auto wave = std::sin ((float) i * 0.37f);
            buffer.setSample (0, i, wave);
            buffer.setSample (1, i, i == 17 ? -1.0f : -0.5f * wave);
        }

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                expect (std::isfinite (buffer.getSample (channel, i)), "the audio stays finite");
    }

    void writeFile (const juce::File& file, const Input& input)
    {
        // Not replaceWithData, which deletes the file when there is nothing to write.
        expect (file.getParentDirectory().createDirectory() && file.deleteFile(), "the sandbox takes the input file");
        // Opening the stream creates the file, so an empty input still leaves an empty file. An
        // existing file would be appended to, hence the deletion above.
        juce::FileOutputStream out (file);
        expect (out.openedOk() && (input.isEmpty() || out.write (input.getData(), input.getSize())), "the sandbox takes the input file");
    }

    bool sameBytes (const Input& a, const Input& b)
    {
        return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
    }

    Input contentsOf (const juce::File& file)
    {
        Input data;
        file.loadFileAsData (data);
        return data;
    }

    Input inputOf (const juce::String& text)
    {
        return Input (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String textOf (const Input& input)
    {
        const auto* bytes = static_cast<const char*> (input.getData());
        const auto size = (int) input.getSize();

        // "caf\xe9" fails this check and takes the fallback below, which reads the last byte as an
        // accented e.
        if (juce::CharPointer_UTF8::isValidString (bytes, size))
            return juce::String::fromUTF8 (bytes, size);

        return juce::String::createStringFromData (bytes, size);
    }
}

// vornel-render: offline rendering of audio files through the imager, for batch work outside a DAW.
#include "AudioFiles.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include "width/WidthProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    constexpr const char* programName = "vornel-render";

    std::atomic<bool> stopRequested { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

    extern "C" void requestStop (int)
    {
        stopRequested = true;
    }

    void printError (const juce::String& message)
    {
        std::cerr << programName << ": error: " << message << std::endl;
    }

    int fail (int code, const juce::String& message)
    {
        printError (message);
        return code;
    }

    void printWarnings (const juce::StringArray& warnings)
    {
        for (const auto& warning : warnings)
            std::cerr << programName << ": warning: " << warning << std::endl;
    }

    bool stderrIsTerminal()
    {
       #if JUCE_WINDOWS
        return _isatty (_fileno (stderr)) != 0;
       #else
        return isatty (STDERR_FILENO) != 0;
       #endif
    }

    // "[#####-----] 52%" on one terminal line, redrawn only when the percentage moves.
    class ProgressBar
    {
    public:
        explicit ProgressBar (bool shown) : enabled (shown) {}

        ~ProgressBar()
        {
            if (lastPercent >= 0)
                std::cerr << std::endl;
        }

        void update (double fraction)
        {
            const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

            if (! enabled || percent == lastPercent)
                return;

            lastPercent = percent;
            const auto filled = (size_t) (percent * width / 100);
            std::cerr << "\r[" << std::string (filled, '#') << std::string ((size_t) width - filled, '-') << "] " << percent << "%"
                      << std::flush;
        }

    private:
        static constexpr int width = 30;
        const bool enabled;
        int lastPercent = -1;
    };

    juce::String describeOutput (const render::OutputPlan& plan, const juce::AudioFormatReader& input, juce::int64 samples)
    {
        const auto depth = plan.bits == 32 ? juce::String ("32-bit float") : juce::String (plan.bits) + "-bit";
        const auto channels = input.numChannels == 1 ? "mono" : "stereo";
        return depth + " " + render::formatName (plan.format).toUpperCase() + ", " + juce::String (juce::roundToInt (input.sampleRate)) + " Hz, "
             + channels + ", " + juce::String (samples) + " samples (" + juce::String ((double) samples / input.sampleRate, 3) + " s)";
    }

    int run (const render::RenderOptions& options)
    {
        width::WidthProcessor processor;

        if (options.action == render::Action::showHelp)
        {
            std::cout << render::usageText (render::parameterTable (processor), render::presetNames (processor));
            return render::exitOk;
        }

        // Parameters first: the processor snaps its smoothers to them at prepare, as after a project load.
        {
            const auto outcome = render::applyPreset (processor, options.preset);
            printWarnings (outcome.warnings);

            if (! outcome.ok())
                return fail (render::exitUsage, outcome.error);
        }

        for (const auto& setting : options.settings)
        {
            const auto outcome = render::applySetting (processor, setting);
            printWarnings (outcome.warnings);

            if (! outcome.ok())
                return fail (render::exitUsage, outcome.error);
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto input = render::openInput (options.input, formats);

        if (input.reader == nullptr)
            return fail (render::exitInput, input.error);

        const auto planned = render::planOutput (options, *input.reader);

        if (! planned.ok())
            return fail (planned.code, planned.error);

        juce::String error;
        auto output = render::PendingOutput::create (planned.plan, input.reader->sampleRate, (int) input.reader->numChannels, error);

        if (output == nullptr)
            return fail (render::exitOutput, error);

        std::signal (SIGINT, requestStop);
        std::signal (SIGTERM, requestStop);

        render::RenderOutcome outcome;

        {
            ProgressBar progressBar (! options.quiet && stderrIsTerminal());
            render::RenderSettings settings;
            settings.blockSize = options.blockSize;
            settings.withTail = options.tail;
            settings.progress = [&progressBar] (double fraction) { progressBar.update (fraction); };
            settings.stopRequested = &stopRequested;
            outcome = render::renderThrough (processor, *input.reader, *output, settings);
        }

        if (! outcome.ok())
            return fail (outcome.code, outcome.error + "; nothing was written");

        if (output->getClippedSamples() > 0)
            printWarnings ({ juce::String (output->getClippedSamples()) + " samples went beyond full scale and were clipped in the "
                             + juce::String (planned.plan.bits) + "-bit output; --bits 32 writes float WAV without clipping" });

        if (! output->commit (options.force, error))
            return fail (render::exitOutput, error);

        if (! options.quiet)
            std::cout << "Rendered " << options.input.getFullPathName() << " -> " << planned.plan.file.getFullPathName() << "\n  "
                      << describeOutput (planned.plan, *input.reader, outcome.samplesWritten) << "\n  settings: "
                      << render::describeSettings (processor) << std::endl;

        return render::exitOk;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = render::parseOptions (arguments, juce::File::getCurrentWorkingDirectory());

    if (! parsed.ok())
    {
        printError (parsed.error + " (see " + programName + " --help)");
        return render::exitUsage;
    }

    if (parsed.options.action == render::Action::showVersion)
    {
        std::cout << programName << " " << JucePlugin_VersionString << std::endl;
        return render::exitOk;
    }

    // The parameter tree runs a timer, so a message manager must exist for the processor's lifetime.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return run (parsed.options);
}

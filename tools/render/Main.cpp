// vornel-render: offline rendering of audio files through the imager, for batch work outside a DAW.
#include "Analysis.h"
#include "AudioFiles.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include "width/WidthProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <optional>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    constexpr const char* programName = "vornel-render";

    // Set by the signal handler and read by the main loop and the running renders. It is not
    // cleared again, so one signal ends the whole batch.
    std::atomic<bool> stopRequested { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

    // A store to a lock-free atomic is one of the few things a signal handler may do, so printing
    // and tidying up are left to the normal code.
    extern "C" void requestStop (int)
    {
        stopRequested = true;
    }

    // Errors go to stderr, which keeps stdout parseable when JSON is asked for.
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

    // When stderr is redirected the bar is left out, so a log file does not fill with redraws.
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
            // Ends the bar's line so that the next message starts on a fresh one. A bar that was
            // never drawn still has -1 here and prints nothing.
            if (lastPercent >= 0)
                std::cerr << std::endl;
        }

        void update (double fraction)
        {
            // Cuts off instead of rounding: 0.999 shows 99%, so 100% does not appear early.
            const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

            if (! enabled || percent == lastPercent)
                return;

            lastPercent = percent;
            // Integer division rounds down: 52% of 30 cells fills 15 and leaves 15 dashes.
            const auto filled = (size_t) (percent * width / 100);
            // The carriage return goes back to the start of the line, so the new bar covers the
            // old one.
            std::cerr << "\r[" << std::string (filled, '#') << std::string ((size_t) width - filled, '-') << "] " << percent << "%"
                      << std::flush;
        }

    private:
        static constexpr int width = 30;
        const bool enabled;
        int lastPercent = -1;
    };

    // The sample count is the number written, not the input's length, and the time follows from
    // it: 96000 samples at 48000 Hz read as 2.000 s.
    juce::String describeOutput (const render::OutputPlan& plan, const juce::AudioFormatReader& input, juce::int64 samples)
    {
        const auto depth = plan.bits == 32 ? juce::String ("32-bit float") : juce::String (plan.bits) + "-bit";
        const auto channels = input.numChannels == 1 ? "mono" : "stereo";
        return depth + " " + render::formatName (plan.format).toUpperCase() + ", " + juce::String (juce::roundToInt (input.sampleRate)) + " Hz, "
             + channels + ", " + juce::String (samples) + " samples (" + juce::String ((double) samples / input.sampleRate, 3) + " s)";
    }

    // The processor with the command line's preset and settings, or the usage or preset error they give.
    struct Configured
    {
        std::unique_ptr<width::WidthProcessor> processor;
        render::ExitCode code = render::exitOk;
        juce::String error;
        juce::StringArray warnings;
    };

    // The preset goes in before the single settings, so a setting overrides the preset's value.
    // Work stops at the first failure, and warnings gathered up to then are kept.
    Configured configuredProcessor (const render::RenderOptions& options)
    {
        Configured result;
        result.processor = std::make_unique<width::WidthProcessor>();

        // Parameters first: the processor snaps its smoothers to them at prepare, as after a project load.
        auto outcome = render::applyPreset (*result.processor, options.preset);
        result.warnings.addArray (outcome.warnings);

        if (! outcome.ok())
        {
            result.code = outcome.code;
            result.error = outcome.error;
            return result;
        }

        for (const auto& setting : options.settings)
        {
            outcome = render::applySetting (*result.processor, setting);
            result.warnings.addArray (outcome.warnings);

            if (! outcome.ok())
            {
                // A bad setting counts as a usage error whatever code its outcome holds, while a
                // preset failure passes its own code on.
                result.code = render::exitUsage;
                result.error = outcome.error;
                return result;
            }
        }

        return result;
    }

    // One input of the batch, from its set-up on the main thread through its render on a worker and back.
    struct FileJob
    {
        render::RenderOptions options; // with this file as the input
        int code = render::exitOk;
        juce::String error;
        juce::StringArray warnings;

        std::unique_ptr<width::WidthProcessor> processor;
        std::unique_ptr<juce::AudioFormatReader> reader;
        std::optional<render::OutputPlan> plan;
        std::unique_ptr<render::PendingOutput> output;
        std::unique_ptr<render::FileAnalysis> analysis;
        std::optional<render::FileReport> report;
        juce::String summary;

        // Written by the worker and read by the main thread only after rendered is true.
        render::RenderOutcome outcome;
        std::atomic<double> progress { 0.0 };
        // Hands the job back to the main thread: once it reads true, the worker's results are
        // complete and visible.
        std::atomic<bool> rendered { false };
        // Plain bools are enough, because only the main thread touches these two.
        bool started = false, done = false;

        // Ends the job with the reason; false, for the set-up that stops here.
        bool failWith (int exitCode, const juce::String& message)
        {
            code = exitCode;
            error = message;
            done = true;
            // A failed file counts as complete, so the overall bar can still reach 100%.
            progress = 1.0;
            return false;
        }
    };

    // Main thread: the processor, the input, the output's plan and its pending file. False when the file
    // cannot be rendered; the job then holds the reason.
    bool setUp (FileJob& job, juce::AudioFormatManager& formats, juce::Array<juce::File>& plannedOutputs)
    {
        // Each job needs its own processor because renders run side by side. The outcome is not
        // tested again: run() has already tried the same preset and settings and printed their
        // warnings.
        auto configured = configuredProcessor (job.options);
        job.processor = std::move (configured.processor);

        auto input = render::openInput (job.options.input, formats);

        if (input.reader == nullptr)
            return job.failWith (render::exitInput, input.error);

        job.reader = std::move (input.reader);
        // Analysis alone writes no audio. Naming an output file or folder as well asks for both.
        const auto writes = ! job.options.analyze || job.options.output != juce::File() || job.options.outputFolder != juce::File();

        if (writes)
        {
            const auto planned = render::planOutput (job.options, *job.reader);

            if (! planned.ok())
                return job.failWith (planned.code, planned.error);

            // Two inputs of one name from different folders would land on one output.
            if (plannedOutputs.contains (planned.plan.file))
                return job.failWith (render::exitOutput, "another input of this batch also renders to '"
                                                             + planned.plan.file.getFullPathName() + "'");

            // Remembered here because an output appears at its path only on commit; until then
            // planOutput() could not see the clash on disk.
            plannedOutputs.add (planned.plan.file);
            juce::String error;
            job.output = render::PendingOutput::create (planned.plan, job.reader->sampleRate, (int) job.reader->numChannels, error);

            if (job.output == nullptr)
                return job.failWith (render::exitOutput, error);

            job.plan = planned.plan;
        }

        if (job.options.analyze)
        {
            auto& parameters = job.processor->getParameterTree();
            // getValue() gives the normalised 0 to 1 position, which is turned back into the
            // parameter's own range. The id must exist, since the pointer is used without a test.
            const auto plain = [&parameters] (const char* id)
            {
                auto* parameter = parameters.getParameter (id);
                return parameter->convertFrom0to1 (parameter->getValue());
            };

            // The crossovers come from the configured processor, so the measured bands follow the
            // preset and settings.
            job.analysis = std::make_unique<render::FileAnalysis> (job.reader->sampleRate, plain ("xover1"), plain ("xover2"));
        }

        return true;
    }

    // Worker thread: the render itself, measured on the way when asked.
    void renderJob (FileJob& job)
    {
        render::RenderSettings settings;
        settings.blockSize = job.options.blockSize;
        settings.withTail = job.options.tail;
        // Runs on the worker while the main thread reads the value for the bar, hence the atomic.
        settings.progress = [&job] (double fraction) { job.progress = fraction; };
        settings.stopRequested = &stopRequested;

        // Without an analysis the callback stays empty.
        if (job.analysis != nullptr)
            settings.measure = [&job] (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int n)
            {
                job.analysis->add (in, out, n);
            };

        // The output pointer is null when the file is only analysed.
        job.outcome = render::renderThrough (*job.processor, *job.reader, job.output.get(), settings);
        // Must be the last step. As soon as the main thread sees it, finish() may destroy the
        // processor, the analysis and the output.
        job.rendered = true;
    }

    // Main thread, once the worker is through: the output goes into place and the report is made.
    void finish (FileJob& job)
    {
        // Set before anything can fail, so the polling loop does not finish the same job twice.
        job.done = true;
        job.progress = 1.0;
        const auto& outcome = job.outcome;

        if (! outcome.ok())
        {
            // The output is not committed on this path: the target stays as it was, and the
            // temporary file goes when the job is destroyed.
            job.failWith (outcome.code, outcome.error + (job.output != nullptr ? "; nothing was written" : juce::String()));
            return;
        }

        if (job.output != nullptr)
        {
            if (job.output->getClippedSamples() > 0)
                job.warnings.add (juce::String (job.output->getClippedSamples()) + " samples went beyond full scale and were clipped in the "
                                  + juce::String (job.plan->bits) + "-bit output; --bits 32 writes float WAV without clipping");

            juce::String error;

            // The summary is built after this succeeds, so "Rendered" is reported only for a file
            // that is in place.
            if (! job.output->commit (job.options.force, error))
            {
                job.failWith (render::exitOutput, error);
                return;
            }

            job.summary << "Rendered " << job.options.input.getFullPathName() << " -> " << job.plan->file.getFullPathName() << "\n  "
                        << describeOutput (*job.plan, *job.reader, outcome.samplesWritten) << "\n  settings: "
                        << render::describeSettings (*job.processor) << "\n";
        }

        if (job.analysis != nullptr)
        {
            job.report = job.analysis->report();

            // With an output, the text above already names the file and its settings; this version
            // serves the analysis-only case.
            if (job.output == nullptr)
                job.summary << "Analysed " << job.options.input.getFullPathName() << " (" << juce::roundToInt (job.reader->sampleRate)
                            << " Hz, " << (job.reader->numChannels == 1 ? "mono" : "stereo") << ", "
                            << juce::String ((double) job.reader->lengthInSamples / job.reader->sampleRate, 3) << " s)\n  settings: "
                            << render::describeSettings (*job.processor) << "\n";
        }

        // What the render needed goes now; a long batch keeps only the results.
        job.output.reset();
        // The report was copied out above and the summaries have read the processor's settings, so
        // neither object is needed from here on.
        job.analysis.reset();
        job.processor.reset();
    }

    juce::var jsonFor (const FileJob& job)
    {
        juce::DynamicObject::Ptr entry (new juce::DynamicObject());
        entry->setProperty ("input", job.options.input.getFullPathName());
        // A planned path is given only when the job succeeded; a failed job shows null, so a
        // script does not look for a file that was not produced.
        entry->setProperty ("output", job.plan.has_value() && job.code == render::exitOk ? juce::var (job.plan->file.getFullPathName()) : juce::var());
        entry->setProperty ("exitCode", job.code);
        entry->setProperty ("error", job.error.isEmpty() ? juce::var() : juce::var (job.error));
        entry->setProperty ("analysis", job.report.has_value() ? render::reportJson (*job.report) : juce::var());
        return juce::var (entry.get());
    }

    int run (const render::RenderOptions& options)
    {
        if (options.action == render::Action::showHelp)
        {
            // Help lists the parameters and presets of a real processor, so the text follows what
            // the processor offers.
            width::WidthProcessor processor;
            std::cout << render::usageText (render::parameterTable (processor), render::presetNames (processor));
            return render::exitOk;
        }

        // A bad preset or setting is the same for every file: say so once, before anything is rendered.
        {
            const auto configured = configuredProcessor (options);
            printWarnings (configured.warnings);

            if (configured.code != render::exitOk)
                return fail (configured.code, configured.error);
        }

        // Held by pointer because a FileJob contains atomics and cannot be moved. The address also
        // stays fixed for the worker that refers to it.
        std::vector<std::unique_ptr<FileJob>> jobs;

        for (const auto& input : options.inputs)
        {
            auto job = std::make_unique<FileJob>();
            job->options = options;
            job->options.input = input;
            jobs.push_back (std::move (job));
        }

        // From here an interrupt sets the flag instead of ending the process, so destructors still
        // run and remove temporary files.
        std::signal (SIGINT, requestStop);
        std::signal (SIGTERM, requestStop);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::Array<juce::File> plannedOutputs;
        const auto several = jobs.size() > 1;

        {
            // The pool is declared after the bar and so goes first. Both are gone before the
            // reports below are printed, and the jobs outlive them.
            ProgressBar progressBar (! options.quiet && ! options.json && stderrIsTerminal());
            juce::ThreadPool workers (options.jobs);
            size_t next = 0;

            // Each round finishes rendered jobs, fills free slots, redraws the bar and sleeps
            // briefly. Polling keeps set-up and commit on the main thread.
            for (;;)
            {
                int running = 0;

                for (auto& job : jobs)
                {
                    if (job->started && ! job->done && job->rendered)
                        finish (*job);

                    // Counted after finish(), so a slot that has just come free is filled in the
                    // same round.
                    running += job->started && ! job->done ? 1 : 0;
                }

                // Set-up happens here, on the main thread; only the render itself goes to a worker.
                while (next < jobs.size() && running < options.jobs)
                {
                    auto& job = *jobs[next++];
                    // Also set for a job that fails in set-up; failWith() marks it done, so it
                    // takes no slot and the loop goes on to the next file.
                    job.started = true;

                    if (stopRequested)
                        job.failWith (render::exitInterrupted, "interrupted");
                    else if (setUp (job, formats, plannedOutputs))
                    {
                        // The captured reference is to the job itself, not to the loop's pointer,
                        // so it stays valid after this round.
                        workers.addJob ([&job] { renderJob (job); });
                        ++running;
                    }
                }

                double progress = 0.0;
                for (const auto& job : jobs)
                    progress += job->progress;

                // Files weigh the same whatever their length: with four files, one done and one
                // halfway, the mean is 1.5 / 4 and the bar shows 37%.
                progressBar.update (progress / (double) jobs.size());

                // Reached after the round that finished the last job, so no result is left
                // waiting.
                if (running == 0 && next == jobs.size())
                    break;

                juce::Thread::sleep (10);
            }
        }

        int worst = render::exitOk;
        juce::Array<juce::var> reports;

        for (const auto& job : jobs)
        {
            // The highest code of the batch becomes the exit code, so one failed file is enough to
            // make the whole run fail. Results are printed in input order, whatever order the
            // renders ended in.
            worst = std::max (worst, job->code);
            printWarnings (job->warnings);

            if (job->code != render::exitOk)
                printError ((several ? job->options.input.getFullPathName() + ": " : juce::String()) + job->error);

            // The JSON document also lists failed files with their error; the text output covers
            // only those that succeeded.
            if (options.json)
                reports.add (jsonFor (*job));
            else if (job->code == render::exitOk)
            {
                if (! options.quiet)
                    std::cout << job->summary;

                // Quiet mode drops the summary but not the analysis. The path is then printed
                // above the table, as the summary would have named the file.
                if (job->report.has_value())
                    std::cout << (options.quiet ? job->options.input.getFullPathName() + "\n" : juce::String())
                              << render::reportText (*job->report);

                std::cout << std::flush;
            }
        }

        if (options.json)
        {
            juce::DynamicObject::Ptr document (new juce::DynamicObject());
            document->setProperty ("version", JucePlugin_VersionString);
            document->setProperty ("exitCode", worst);
            document->setProperty ("files", reports);
            // Printed once at the end, so stdout holds a single document for the whole batch.
            std::cout << juce::JSON::toString (juce::var (document.get())) << std::endl;
        }

        return worst;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = render::parseOptions (arguments, juce::File::getCurrentWorkingDirectory());

    if (! parsed.ok())
    {
        printError (parsed.error + " (see " + programName + " --help)");
        return render::exitUsage;
    }

    // Answered before JUCE starts, as no processor is needed. Help does need one and is handled in
    // run().
    if (parsed.options.action == render::Action::showVersion)
    {
        std::cout << programName << " " << JucePlugin_VersionString << std::endl;
        return render::exitOk;
    }

    // The parameter tree runs a timer, so a message manager must exist for the processor's lifetime.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // The processors made in run() are gone by the time it returns, before juceRuntime is
    // destroyed.
    return run (parsed.options);
}

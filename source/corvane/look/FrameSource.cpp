#include "FrameSource.h"

#include <atomic>

namespace corvane
{
    namespace
    {
        std::atomic<bool> blanksIgnored { false };

        // How often a source checks that blanks still come while it runs from them.
        constexpr int watchIntervalMs = 50;

        // Frames come at most this often: animations need no more than 60 a second, and displays (or JUCE
        // on Linux, without a rate from the display) may blank at 100 Hz and above. A little under 1/60 s,
        // so a 60 Hz display's jitter never drops a frame.
        constexpr double shortestFrameInterval = 1.0 / 60.0 - 0.002;
    }

    FrameSource::FrameSource (juce::Component* c, std::function<void (double)> callback)
        : component (*c),
          onFrame (std::move (callback)),
          lastBlank (now()),
          blanks (c, [this] { blank(); })
    {
        watch();
    }

    FrameSource::~FrameSource()
    {
        stopTimer();
    }

    double FrameSource::now() noexcept
    {
        return juce::Time::getMillisecondCounterHiRes() / 1000.0;
    }

    void FrameSource::ignoreBlanksForTesting (bool shouldIgnore) noexcept
    {
        blanksIgnored = shouldIgnore;
    }

    void FrameSource::watch()
    {
        fromTimer = false;
        startTimer (watchIntervalMs);
    }

    int FrameSource::timerRateHz() const
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getScreenBounds()))
            if (display->verticalFrequencyHz.has_value() && *display->verticalFrequencyHz >= 24.0)
                return juce::jlimit (24, 60, juce::roundToInt (*display->verticalFrequencyHz));

        return 60;
    }

    void FrameSource::blank()
    {
        if (blanksIgnored)
            return;

        lastBlank = now();

        if (fromTimer)
            watch();
        else if (lastBlank - lastFrame < shortestFrameInterval)
            return;

        lastFrame = lastBlank;
        onFrame (lastBlank);
    }

    void FrameSource::timerCallback()
    {
        const auto t = now();

        // A hidden component gets no blanks and needs no frames.
        if (! component.isShowing() || t - lastBlank < blankTimeoutSeconds)
        {
            if (fromTimer)
                watch();

            return;
        }

        if (! fromTimer)
        {
            fromTimer = true;
            startTimerHz (timerRateHz());
        }

        lastFrame = t;
        onFrame (t);
    }
}

#include "FrameSource.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace corvane
{
    namespace
    {
        std::atomic<bool> blanksIgnored { false };

        // Frames come at most this often: animations need no more than 60 a second, and displays (or JUCE
        // on Linux, without a rate from the display) may blank at 100 Hz and above. A little under 1/60 s,
        // so a 60 Hz display's jitter never drops a frame.
        constexpr double shortestFrameInterval = 1.0 / 60.0 - 0.002;
    }

    // One watch for every source, ten times a second: whether each source's blanks still come. One timer
    // for all keeps a settled editor's wake-ups few.
    //
    // It also hands timer frames' repaints to the window. JUCE on Windows holds every repaint back until
    // the window's next blank, so without blanks a window would never show what its frames drew. Once
    // the frames of one timer round have run, each window that got one is painted, once.
    class FrameSource::Watch final : private juce::Timer,
                                     private juce::AsyncUpdater
    {
    public:
        Watch() { startTimer (100); }

        ~Watch() override
        {
            stopTimer();
            cancelPendingUpdate();
        }

        void add (FrameSource& source) { sources.push_back (&source); }
        void remove (FrameSource& source) { sources.erase (std::remove (sources.begin(), sources.end(), &source), sources.end()); }

        void paintAfterThisRound (juce::ComponentPeer* peer)
        {
            if (peer != nullptr && std::find (peers.begin(), peers.end(), peer) == peers.end())
            {
                peers.push_back (peer);
                triggerAsyncUpdate();
            }
        }

    private:
        void timerCallback() override
        {
            for (auto* source : sources)
                source->check();
        }

        void handleAsyncUpdate() override
        {
            auto waiting = std::exchange (peers, {});

            for (auto* peer : waiting)
                if (juce::ComponentPeer::isValidPeer (peer))
                    peer->performAnyPendingRepaintsNow();
        }

        std::vector<FrameSource*> sources;
        std::vector<juce::ComponentPeer*> peers;
    };

    FrameSource::FrameSource (juce::Component* c, std::function<void (double)> callback)
        : component (*c),
          onFrame (std::move (callback)),
          lastBlank (now()),
          blanks (c, [this] { blank(); })
    {
        watch->add (*this);
    }

    FrameSource::~FrameSource()
    {
        watch->remove (*this);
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

    bool FrameSource::blanksStopped (double t) const noexcept
    {
        // A hidden component gets no blanks and needs no frames.
        return component.isShowing() && t - lastBlank >= blankTimeoutSeconds;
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

        if (isTimerRunning())
            stopTimer();
        else if (lastBlank - lastFrame < shortestFrameInterval)
            return;

        lastFrame = lastBlank;
        onFrame (lastBlank);
    }

    void FrameSource::check()
    {
        if (! isTimerRunning() && blanksStopped (now()))
            startTimerHz (timerRateHz());
    }

    void FrameSource::timerCallback()
    {
        const auto t = now();

        if (! blanksStopped (t))
        {
            stopTimer();
            return;
        }

        lastFrame = t;
        onFrame (t);
        watch->paintAfterThisRound (component.getPeer());
    }
}

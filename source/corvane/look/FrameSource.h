#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvane
{
    // Display frames for an animated component. They come from the display's vertical blank while blanks
    // arrive; after about 100 ms without one (Wine, some remote and virtual displays never give any) from a
    // timer at the display's rate, 60 Hz when unknown; and from the blank again once blanks return. Both
    // hand the frame the same clock, and neither runs faster than 60 frames a second.
    class FrameSource final : private juce::Timer
    {
    public:
        FrameSource (juce::Component* component, std::function<void (double seconds)> onFrame);
        ~FrameSource() override;

        // Seconds on the clock every frame sees.
        static double now() noexcept;

        bool isRunningFromTimer() const noexcept { return isTimerRunning(); }

        // Tests: every source acts as if its display gave no blanks.
        static void ignoreBlanksForTesting (bool shouldIgnore) noexcept;

        static constexpr double blankTimeoutSeconds = 0.1;

    private:
        class Watch;

        void blank();
        void check();
        void timerCallback() override;
        bool blanksStopped (double t) const noexcept;
        int timerRateHz() const;

        juce::Component& component;
        std::function<void (double)> onFrame;
        double lastBlank = 0.0, lastFrame = 0.0;
        juce::VBlankAttachment blanks;
        juce::SharedResourcePointer<Watch> watch;

        JUCE_DECLARE_NON_COPYABLE (FrameSource)
    };
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace corvane
{
    // What a reading shows now: its text, and its number where it has one.
    struct ReadingValue
    {
        juce::String text;
        std::optional<double> number;

        bool operator== (const ReadingValue&) const = default;
    };

    // A reading a sighted user takes from a drawing (a meter, the correlation, a measured spread), made
    // readable and reachable: a see-through child laid over the drawn area, focusable by keyboard, with the
    // reading as its read-only accessible value. It paints nothing but its focus ring and leaves the mouse
    // to the drawing beneath. A screen reader hears a change at most a few times a second, and none while
    // the reading holds still.
    class AccessibleReading : public juce::Component,
                              private juce::Timer
    {
    public:
        static constexpr int notificationsPerSecond = 4;

        AccessibleReading (const juce::String& title, juce::AccessibilityRole role, std::function<ReadingValue()> read,
                           juce::Range<double> range = {});
        ~AccessibleReading() override;

        // A reading that also acts (the peak readout resets): Return, Space and the press action run it.
        std::function<void()> onPress;

        ReadingValue read() const { return reader(); }
        juce::Range<double> getRange() const noexcept { return range; }

        // Value-changed notifications sent so far.
        int getNotifications() const noexcept { return notifications; }

        // The timer's work, for tests that drive time themselves: notifies when the value moved.
        void checkForChange();

        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }
        // Public, so tests can build it without a window.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        void timerCallback() override { checkForChange(); }

        juce::AccessibilityRole role;
        std::function<ReadingValue()> reader;
        juce::Range<double> range;
        ReadingValue announced;
        int notifications = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccessibleReading)
    };
}

#pragma once

#include "corvane/processor/CorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace corvane
{
    // The header's warning that the user hears a monitoring view (a solo, mid or side alone) rather than
    // the whole sound: one badge naming what is on, shown while anything is, and a click clears it all.
    class MonitoringBadge : public juce::Component,
                            private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit MonitoringBadge (CorvaneProcessor& processor);
        ~MonitoringBadge() override;

        // Called after the badge appears, changes or goes.
        std::function<void()> onChange;

        // What the badge reads, from the monitoring parameters away from their defaults: switches by their
        // last word ("Low Solo" -> "SOLO"), choices by their choice ("SIDE"); empty when nothing is on.
        static juce::String describe (const std::vector<juce::RangedAudioParameter*>& monitoring);

        const juce::String& getText() const noexcept { return text; }

        // Every monitoring parameter back to its default, each as a gesture the host sees.
        void clearAll();

        // Reads the parameters again now.
        void refresh();

        // The owner's regular timer: takes up changes that arrived from other threads.
        void poll();

        int getIdealWidth() const;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        // At once on the message thread; from any other (host automation on the audio thread) only a
        // lock-free mark that poll takes up.
        void parameterValueChanged (int, float) override;
        void parameterGestureChanged (int, bool) override {}

        std::vector<juce::RangedAudioParameter*> monitoring;
        juce::String text;
        bool hovered = false;
        std::atomic<bool> changedElsewhere { false };

        // The thread the badge was last built or polled on: the message thread, which a Linux host may move.
        std::atomic<juce::Thread::ThreadID> ownThread { nullptr };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitoringBadge)
    };
}

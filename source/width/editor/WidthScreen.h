#pragma once

#include "corvane/mirel/Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace width
{
    class WidthProcessor;

    // The imager's display: vectorscope, correlation and the three bands over the frequency axis.
    class WidthScreen : public juce::Component
    {
    public:
        explicit WidthScreen (WidthProcessor& processor);

        std::function<mirel::Finish()> getFinish;

        void setLayout (int height);
        void frameStep (double seconds);

        void paint (juce::Graphics&) override;

    private:
        WidthProcessor& processor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthScreen)
    };
}

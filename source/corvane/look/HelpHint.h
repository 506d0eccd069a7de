#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Component property that holds a control's one-line help hint.
    inline const juce::Identifier helpHintProperty { "corvaneHelp" };

    // Gives a component its help hint; screen readers hear the same text as its description.
    inline void setHelpHint (juce::Component& component, const juce::String& hint)
    {
        component.getProperties().set (helpHintProperty, hint);
        component.setDescription (hint);
    }

    // Takes a component's own hint away, so the footer shows the nearest ancestor's again.
    inline void clearHelpHint (juce::Component& component)
    {
        component.getProperties().remove (helpHintProperty);
        component.setDescription ({});
    }
}

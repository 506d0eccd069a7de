#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // The keys that press a focused button, chip or readout: Return and Space, as everywhere on the desktop.
    inline bool isPressKey (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey;
    }

    // A region of the editor (header, screen, plate, strip, footer) that a screen reader lists as one named
    // group holding its controls and readings.
    inline void makeAccessibleGroup (juce::Component& region, const juce::String& title)
    {
        region.setTitle (title);
        region.setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    }

    // The handler such a region returns from createAccessibilityHandler.
    inline std::unique_ptr<juce::AccessibilityHandler> groupHandler (juce::Component& region)
    {
        return std::make_unique<juce::AccessibilityHandler> (region, juce::AccessibilityRole::group);
    }
}

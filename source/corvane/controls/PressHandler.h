#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Accessibility handler of a clickable control: one press action, and the state from stateFn when set.
    std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                              std::function<void()> press,
                                                              std::function<juce::AccessibleState()> stateFn = {});
}

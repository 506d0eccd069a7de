#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Accessibility handler of a clickable control: one press action, the flags of stateFn when set (added
    // to the focusable and focused flags every control has), and
    // a read-only text value from valueText when set (a field that shows a name).
    std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                              std::function<void()> press,
                                                              std::function<juce::AccessibleState()> stateFn = {},
                                                              std::function<juce::String()> valueText = {});
}

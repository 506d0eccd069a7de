#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Options for our menus, opened from target: inside the window they belong to rather than as windows of
    // their own. JUCE closes a menu as soon as the application loses the focus, and a menu window of its own
    // takes it from ours the moment the pointer moves onto it under window managers whose focus follows the
    // pointer, in some hosts and under Wine.
    inline juce::PopupMenu::Options menuBeside (juce::Component& target)
    {
        auto options = juce::PopupMenu::Options().withTargetComponent (&target);

        if (auto* window = target.getTopLevelComponent(); window != nullptr && window != &target && window->isOnDesktop())
            options = options.withParentComponent (window);

        return options;
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mirel
{
    enum class Finish : int
    {
        black = 0,
        purple = 1
    };

    // The colours of one finish of the material plates and glass.
    struct FinishColours
    {
        juce::Colour grain0, grain1, grain2, sheen, sheen2;
        juce::Colour face0, face1, face2, face3;
        juce::Colour screwLight, screwMid, screwDark;
        juce::Colour glassTop, glassBottom;
    };

    const FinishColours& finishColours (Finish finish);

    // State property holding the user's finish; 1 is Purple, any other value Black, absent means Purple.
    inline const juce::Identifier finishProperty { "mirelFinish" };

    Finish finishFromValue (const juce::var& value);
    Finish finishOf (const juce::ValueTree& state);

    // Item IDs of the finish submenu are this plus the finish value; the items carry their own actions.
    inline constexpr int finishMenuBaseId = 0x6d00;

    // Adds the "Colour" submenu ("Purple", "Black"). Choosing an item writes the property without undo and
    // then runs onChange.
    void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChange);
}

/*
 * Holds the colour sets of the two finishes and ties the user's choice to a property of a state
 * tree. Reading goes from tree to property to Finish to colours; writing happens when a menu
 * item's action runs. The choice is not cached here, so a new one shows the next time finishOf is
 * asked.
 */
#include "Finish.h"

namespace mirel
{
    const FinishColours& finishColours (Finish finish)
    {
        // Filled by position, so the values must keep the member order of FinishColours.
        static const FinishColours black {
            juce::Colour (24, 24, 27), juce::Colour (10, 10, 12), juce::Colour (17, 17, 20),
            juce::Colour (232, 234, 240), juce::Colour (214, 216, 222),
            juce::Colour (0xffcbcbd0), juce::Colour (0xff4d4d52), juce::Colour (0xff1b1b1e), juce::Colour (0xff070709),
            juce::Colour (0xff8c8c92), juce::Colour (0xff36363c), juce::Colour (0xff0c0c0e),
            juce::Colour (0xff070709), juce::Colour (0xff141416)
        };

        static const FinishColours purple {
            juce::Colour (32, 25, 64), juce::Colour (18, 14, 38), juce::Colour (25, 19, 52),
            juce::Colour (222, 210, 255), juce::Colour (170, 195, 255),
            juce::Colour (0xffc4b8f2), juce::Colour (0xff4b3f86), juce::Colour (0xff1a1533), juce::Colour (0xff07060d),
            juce::Colour (0xff8d84b3), juce::Colour (0xff3a3360), juce::Colour (0xff0d0b18),
            juce::Colour (0xff07060f), juce::Colour (0xff141127)
        };

        return finish == Finish::purple ? purple : black;
    }

    Finish finishFromValue (const juce::var& value)
    {
        // The void test is needed because a void var converts to 0, which would turn an untouched
        // state Black.
        const int stored = value.isVoid() ? 1 : (int) value;
        return stored == 1 ? Finish::purple : Finish::black;
    }

    Finish finishOf (const juce::ValueTree& state)
    {
        return finishFromValue (state.getProperty (finishProperty));
    }

    void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChange)
    {
        const auto current = finishOf (state);
        juce::PopupMenu colours;

        for (const auto& [name, listed] : { std::pair { "Purple", Finish::purple }, std::pair { "Black", Finish::black } })
        {
            const auto finish = listed; // clang 14 cannot capture a structured binding
            juce::PopupMenu::Item item (name);
            // JUCE reports a dismissed menu as ID 0, and Black's own value is 0, so the base keeps
            // its ID distinct.
            item.setID (finishMenuBaseId + (int) finish);
            item.setTicked (current == finish);
            // The captured ValueTree is a handle to shared data, so the action still writes to the
            // caller's tree after this function has returned.
            item.setAction ([state, finish, onChange]() mutable
            {
                state.setProperty (finishProperty, (int) finish, nullptr);

                if (onChange)
                    onChange();
            });
            colours.addItem (std::move (item));
        }

        menu.addSubMenu ("Colour", colours);
    }
}

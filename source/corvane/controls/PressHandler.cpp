/*
 * Builds the accessibility handler through which a screen reader can press a control, read its
 * state and, if a text callback is given, read a value. pressHandler hands its callbacks on to
 * PressAccessibilityHandler, which registers the press as an action with the base class and keeps
 * the state callback for getCurrentState. State and text are fetched anew at each query and not
 * cached, so whatever the callbacks capture has to outlive the handler.
 */
#include "PressHandler.h"

namespace corvane
{
    namespace
    {
        class ShownText final : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit ShownText (std::function<juce::String()> textFn) : text (std::move (textFn)) {}

            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override { return text(); }
            // Has nothing to do, since isReadOnly reports true; the shown text changes only when
            // the callback returns something else.
            void setValueAsString (const juce::String&) override {}

        private:
            std::function<juce::String()> text;
        };

        juce::AccessibilityHandler::Interfaces interfacesFor (std::function<juce::String()> valueText)
        {
            // An empty function compares equal to nullptr. The control then offers no value
            // interface at all, which differs from offering one with empty text.
            if (valueText == nullptr)
                return {};

            return juce::AccessibilityHandler::Interfaces { std::make_unique<ShownText> (std::move (valueText)) };
        }

        class PressAccessibilityHandler final : public juce::AccessibilityHandler
        {
        public:
            PressAccessibilityHandler (juce::Component& c, juce::AccessibilityRole role, std::function<void()> press,
                                       std::function<juce::AccessibleState()> stateFn, std::function<juce::String()> valueText)
                : AccessibilityHandler (c, role,
                                        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press)),
                                        interfacesFor (std::move (valueText))),
                  state (std::move (stateFn))
            {
            }

            juce::AccessibleState getCurrentState() const override
            {
                const auto base = AccessibilityHandler::getCurrentState();

                if (! state)
                    return base;

                // The control's own flags on top of what every control is: a state that is not focusable
                // drops the control from the tree a screen reader walks.
                auto own = state();
                // The with... calls return a changed copy, so the result must be assigned or
                // returned; calling them on own alone would lose the flag.
                own = base.isFocusable() ? own.withFocusable() : own;
                return base.isFocused() ? own.withFocused() : own;
            }

        private:
            std::function<juce::AccessibleState()> state;
        };
    }

    std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                              std::function<void()> press,
                                                              std::function<juce::AccessibleState()> stateFn,
                                                              std::function<juce::String()> valueText)
    {
        return std::make_unique<PressAccessibilityHandler> (component, role, std::move (press), std::move (stateFn),
                                                            std::move (valueText));
    }
}

#include "PressHandler.h"

namespace corvane
{
    namespace
    {
        class PressAccessibilityHandler final : public juce::AccessibilityHandler
        {
        public:
            PressAccessibilityHandler (juce::Component& c, juce::AccessibilityRole role, std::function<void()> press,
                                       std::function<juce::AccessibleState()> stateFn)
                : AccessibilityHandler (c, role, juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                         std::move (press))),
                  state (std::move (stateFn))
            {
            }

            juce::AccessibleState getCurrentState() const override
            {
                return state ? state() : AccessibilityHandler::getCurrentState();
            }

        private:
            std::function<juce::AccessibleState()> state;
        };
    }

    std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                              std::function<void()> press,
                                                              std::function<juce::AccessibleState()> stateFn)
    {
        return std::make_unique<PressAccessibilityHandler> (component, role, std::move (press), std::move (stateFn));
    }
}

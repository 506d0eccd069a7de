/*
 * Connects a caller's reader function to JUCE's accessibility layer. A timer runs the reader,
 * compares the result with the last announced one and sends a value-changed event when they
 * differ. The value interface ignores that stored copy and runs the reader again for each query,
 * so a client gets the reading of that moment. The reader is therefore called from the constructor
 * onwards, and everything it captures must outlive the component.
 */
#include "AccessibleReading.h"

#include "Drawing.h"
#include "Accessibility.h"

namespace corvane
{
    namespace
    {
        class ReadingValueInterface final : public juce::AccessibilityValueInterface
        {
        public:
            explicit ReadingValueInterface (const AccessibleReading& r) : reading (r) {}

            bool isReadOnly() const override { return true; }
            // A reading without a number reports 0.0 here, so only its text tells it apart from a
            // real zero.
            double getCurrentValue() const override { return reading.read().number.value_or (0.0); }
            juce::String getCurrentValueAsString() const override { return reading.read().text; }
            void setValue (double) override {}
            void setValueAsString (const juce::String&) override {}

            AccessibleValueRange getRange() const override
            {
                // An empty range, the constructor's default, is passed on as an invalid
                // AccessibleValueRange, which JUCE takes as no range.
                const auto range = reading.getRange();
                return range.isEmpty() ? AccessibleValueRange() : AccessibleValueRange ({ range.getStart(), range.getEnd() }, 0.0);
            }

        private:
            const AccessibleReading& reading;
        };
    }

    AccessibleReading::AccessibleReading (const juce::String& title, juce::AccessibilityRole r,
                                          std::function<ReadingValue()> read, juce::Range<double> valueRange)
        : role (r), reader (std::move (read)), range (valueRange)
    {
        setTitle (title);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        setInterceptsMouseClicks (false, false);
        // Read before the timer starts, so the first tick compares with a real reading and sends
        // no event for the initial value.
        announced = reader();
        startTimerHz (notificationsPerSecond);
    }

    AccessibleReading::~AccessibleReading()
    {
        stopTimer();
    }

    void AccessibleReading::checkForChange()
    {
        auto now = reader();

        if (now == announced)
            return;

        // Stored even if there is no handler to tell, so a handler made later gets no late event
        // for this change.
        announced = std::move (now);
        ++notifications;

        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    }

    void AccessibleReading::paint (juce::Graphics& g)
    {
        if (hasKeyboardFocus (false))
            drawFocusRing (g, getLocalBounds().toFloat().reduced (4.0f), 4.0f);
    }

    bool AccessibleReading::keyPressed (const juce::KeyPress& key)
    {
        // Returning false lets JUCE offer the key to the parent components.
        if (onPress == nullptr || ! isPressKey (key))
            return false;

        onPress();
        return true;
    }

    std::unique_ptr<juce::AccessibilityHandler> AccessibleReading::createAccessibilityHandler()
    {
        juce::AccessibilityActions actions;

        // The press action exists only if onPress is set by the time the handler is built; the
        // lambda tests it again because it may be cleared later.
        if (onPress != nullptr)
            actions.addAction (juce::AccessibilityActionType::press, [this] { if (onPress) onPress(); });

        return std::make_unique<juce::AccessibilityHandler> (
            *this, role, std::move (actions),
            juce::AccessibilityHandler::Interfaces { std::make_unique<ReadingValueInterface> (*this) });
    }
}

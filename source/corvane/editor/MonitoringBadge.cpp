/*
 * Shows, as one clickable pill, which monitoring parameters are away from their defaults, and puts
 * them back on a press. A parameter callback on the badge's own thread refreshes at once; on
 * another thread it only raises a flag, so the owner must keep calling poll() for those changes to
 * appear. Both paths end in refresh(), which rebuilds the text; that text decides the badge's
 * visibility, width and accessible description.
 */
#include "MonitoringBadge.h"

#include "corvane/controls/PressHandler.h"
#include "corvane/look/Accessibility.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/HelpHint.h"
#include "corvane/look/Palette.h"
#include "corvane/state/Monitoring.h"
#include "corvane/state/Snapshot.h"

namespace corvane
{
    namespace
    {
        juce::Font badgeFont() { return interfaceFont (11.0f, weight::bold); }
    }

    MonitoringBadge::MonitoringBadge (CorvaneProcessor& processor)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && isMonitoring (*ranged))
            {
                monitoring.push_back (ranged);
                // The list holds plain pointers owned by the processor, so the processor must
                // outlive the badge: the destructor still calls removeListener on each.
                ranged->addListener (this);
            }

        ownThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
        setTitle ("Clear monitoring");
        setHelpHint (*this, "Monitoring on: you hear part of the sound. Click to hear all of it again");
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        refresh();
    }

    MonitoringBadge::~MonitoringBadge()
    {
        for (auto* p : monitoring)
            p->removeListener (this);
    }

    void MonitoringBadge::parameterValueChanged (int, float)
    {
        // A thread id compare: JUCE's own message-thread check takes a lock.
        if (juce::Thread::getCurrentThreadId() == ownThread.load (std::memory_order_relaxed))
            refresh();
        else
            changedElsewhere.store (true, std::memory_order_relaxed);
    }

    void MonitoringBadge::poll()
    {
        // Stored again on each poll, so the direct path follows the polling thread even if the
        // badge was built on a different one.
        ownThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

        // Reading and clearing in one step, before the refresh, keeps a change that lands during
        // the refresh for the next poll.
        if (changedElsewhere.exchange (false, std::memory_order_relaxed))
            refresh();
    }

    juce::String MonitoringBadge::describe (const std::vector<juce::RangedAudioParameter*>& parameters)
    {
        juce::StringArray parts;

        for (const auto* p : parameters)
        {
            // Both values are normalised to 0..1; the tolerance keeps float rounding from counting
            // as a change.
            if (std::abs (p->getValue() - p->getDefaultValue()) < 1.0e-6f)
                continue;

            // A choice shows its selected option, other parameters the last word of their name.
            // "Low Solo" and "High Solo" would both give "SOLO", which is listed once.
            if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (p))
                parts.addIfNotAlreadyThere (choice->getCurrentChoiceName().toUpperCase());
            else
                parts.addIfNotAlreadyThere (p->getName (64).fromLastOccurrenceOf (" ", false, false).toUpperCase());
        }

        return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
    }

    void MonitoringBadge::refresh()
    {
        const auto now = describe (monitoring);

        if (now == text)
            return;

        text = now;
        setVisible (text.isNotEmpty());
        setDescription (text);
        repaint();

        if (onChange != nullptr)
            onChange();
    }

    void MonitoringBadge::clearAll()
    {
        for (auto* p : monitoring)
            setAsGesture (*p, p->getDefaultValue());

        // If the writes above already refreshed the badge through the listener, the text matches
        // and this returns without a second onChange.
        refresh();
    }

    int MonitoringBadge::getIdealWidth() const
    {
        return textWidth (badgeFont(), text) + 20;
    }

    void MonitoringBadge::mouseEnter (const juce::MouseEvent&)
    {
        hovered = true;
        repaint();
    }

    void MonitoringBadge::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void MonitoringBadge::mouseUp (const juce::MouseEvent& e)
    {
        // Dragging off the badge before letting go cancels the press.
        if (getLocalBounds().contains (e.getPosition()))
            clearAll();
    }

    bool MonitoringBadge::keyPressed (const juce::KeyPress& key)
    {
        if (! isPressKey (key))
            return false;

        clearAll();
        return true;
    }

    std::unique_ptr<juce::AccessibilityHandler> MonitoringBadge::createAccessibilityHandler()
    {
        return pressHandler (*this, juce::AccessibilityRole::button, [this] { clearAll(); }, {}, [this] { return text; });
    }

    void MonitoringBadge::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        // The 1 px inset leaves room for the outer half of the 1.2 px outline, 0.6 px, which would
        // otherwise be clipped.
        const auto area = getLocalBounds().toFloat().reduced (1.0f);
        const auto colour = p.caution;

        g.setColour (colour.withAlpha (hovered ? 0.32f : 0.2f));
        g.fillRoundedRectangle (area, area.getHeight() * 0.5f);
        g.setColour (colour);
        g.drawRoundedRectangle (area, area.getHeight() * 0.5f, 1.2f);
        g.setFont (badgeFont());
        g.drawText (text, area, juce::Justification::centred, false);
    }
}

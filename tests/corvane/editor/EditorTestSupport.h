#pragma once

#include "corvane/editor/HeaderBar.h"
#include "corvane/look/LookAndFeel.h"
#include "corvane/look/Palette.h"
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

namespace corvane::test
{
    // The imager's accent, as its editor hands it to the palette.
    inline Accent imagerAccentForTests()
    {
        return { juce::Colour (0xff6bf0ff), juce::Colour (0xff6b7bff), juce::Colour (0xff4c6ef5), juce::Colour (0xffaabfe4) };
    }

    // The editor's content as the header sees it: 820 x 560, the header across the top, a plate below.
    class EditorContent : public juce::Component
    {
    public:
        explicit EditorContent (CorvaneProcessor& processor) : header (processor, "Width")
        {
            plate.setTitle ("plate");
            addAndMakeVisible (header);
            addAndMakeVisible (plate);
            setSize (820, 560);
        }

        void resized() override
        {
            header.setBounds (0, 0, getWidth(), 52);
            plate.setBounds (0, 52, getWidth(), getHeight() - 52);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff121216)); }

        HeaderBar header;
        juce::Component plate;
    };

    // A top-level window on the test display, so prompts, menus and peer-delivered events behave as in a host.
    class DesktopWindow
    {
    public:
        explicit DesktopWindow (juce::Component& c, juce::Point<int> topLeft = { 0, 0 }) : component (c)
        {
            component.setTopLeftPosition (topLeft);
            component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            component.setVisible (true);
        }

        ~DesktopWindow()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            component.removeFromDesktop();
        }

    private:
        juce::Component& component;
        JUCE_DECLARE_NON_COPYABLE (DesktopWindow)
    };

    // Mouse and key events through the window's peer: JUCE finds the target, global listeners hear it.
    class PeerInput
    {
    public:
        void moveTo (juce::Component& target, juce::Point<int> local)
        {
            send (target, local, {});
        }

        void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys extra = {})
        {
            time += 1000; // far apart, so no two clicks make a double-click
            send (target, local, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
            send (target, local, extra);
        }

        void click (juce::Component& target)
        {
            click (target, target.getLocalBounds().getCentre());
        }

        // Sends a key to the focused component of the target's window, walking up its parents as JUCE does.
        static bool press (juce::Component& anyInWindow, const juce::KeyPress& key)
        {
            auto* peer = anyInWindow.getPeer();
            EXPECT_NE (peer, nullptr);
            return peer != nullptr && peer->handleKeyPress (key);
        }

    private:
        void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
        {
            auto* peer = target.getPeer();
            ASSERT_NE (peer, nullptr);
            const auto inPeer = peer->getComponent().getLocalPoint (&target, local).toFloat();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    ++time);
        }

        juce::int64 time = juce::Time::currentTimeMillis();
    };

    // Switches the palette and the default look-and-feel for one test and puts both back.
    class ScopedMaterialLook
    {
    public:
        ScopedMaterialLook() : saved (palette())
        {
            setPalette (Skin::material, imagerAccentForTests());
            applyPalette (lookAndFeel);
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        }

        ~ScopedMaterialLook()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            setPalette (saved);
        }

    private:
        Palette saved;
        LookAndFeel lookAndFeel;
    };

    inline void writeUserPreset (const juce::File& folder, const juce::String& name, float midWidth = 150.0f)
    {
        folder.createDirectory();
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SNAPSHOT plugin=\"Width\" formatVersion=\"1\">\n"
                          "  <PARAM id=\"midWidth\" value=\"" + juce::String (midWidth) + "\"/>\n</SNAPSHOT>\n";
        folder.getChildFile (name + ".corvanepreset").replaceWithText (text);
    }
}

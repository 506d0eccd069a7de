/*
 * Draws the toolbar strip and turns presses on it into calls on the processor's preset manager,
 * undo manager and A/B compare. State flows back one way: change messages and a 4 Hz timer make
 * the header re-read the processor, so the controls hold copies and decide nothing themselves. The
 * preset browser and the text prompt are owned here but live as children of other components.
 * Their callbacks therefore hold weak references, and closing one from its own callback is posted
 * to the message loop. Layout works from brandArea and the preset buttons' bounds, which painting
 * and the monitoring badge read afterwards.
 */
#include "HeaderBar.h"

#include "ForcedSkin.h"
#include "corvane/look/HelpHint.h"
#include "corvane/controls/PressHandler.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Family.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/Logo.h"
#include "corvane/look/MenuPlacement.h"
#include "corvane/state/StateTree.h"

#include <cmath>

namespace corvane
{
    namespace
    {
        // Both paintBrand and brandTextArea measure this word, so the text beside it moves along
        // when it changes.
        constexpr auto familyWord = "Vornel";
        constexpr auto presetFieldHint = "Presets: click to browse and search; * = edited (Revert in the panel)";
        constexpr auto abHint = "A/B: switch between two settings to compare them";

        // The steps lie 0.25 apart, far more than the 0.02 tolerance of isScaleTicked, so at most
        // one of them is ticked.
        constexpr float interfaceScales[] = { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

        // The widest the brand block may get for a skin; resized cuts it down further when the
        // header is narrower than that plus its margins.
        int brandWidthFor (Skin skin)
        {
            switch (skin)
            {
                case Skin::material:   return 300;
                case Skin::studio:     return 200;
                case Skin::instrument: return 330;
            }
            // Reached only by a value outside the named skins, which the switch lets through.
            return 300;
        }

        // Joins the points with straight lines and leaves the path open, so an icon is a stroke
        // and not a closed shape. An empty list gives an empty path.
        juce::Path polyline (std::initializer_list<juce::Point<float>> points)
        {
            juce::Path path;
            auto first = true;

            for (const auto& point : points)
            {
                if (first)
                    path.startNewSubPath (point);
                else
                    path.lineTo (point);

                first = false;
            }

            return path;
        }

        juce::Path previousIcon() { return polyline ({ { 15, 5 }, { 8, 12 }, { 15, 19 } }); }
        juce::Path nextIcon() { return polyline ({ { 9, 5 }, { 16, 12 }, { 9, 19 } }); }

        juce::Path saveIcon()
        {
            auto icon = polyline ({ { 12, 4 }, { 12, 15 } });
            icon.addPath (polyline ({ { 7.5f, 10.5f }, { 12, 15 }, { 16.5f, 10.5f } }));
            icon.addPath (polyline ({ { 4.5f, 15.5f }, { 4.5f, 19.5f }, { 19.5f, 19.5f }, { 19.5f, 15.5f } }));
            return icon;
        }

        juce::Path undoIcon()
        {
            auto icon = polyline ({ { 9, 5 }, { 4, 10 }, { 9, 15 } });
            // Starts again at the arrow's tip: the shaft runs right from there, bends down through
            // two curves and comes back left, while the head stays a separate piece.
            icon.startNewSubPath (4, 10);
            icon.lineTo (14, 10);
            icon.cubicTo (18, 10, 20.5f, 12.5f, 20.5f, 15);
            icon.cubicTo (20.5f, 17.5f, 18, 20, 14, 20);
            icon.lineTo (11, 20);
            return icon;
        }

        juce::Path redoIcon()
        {
            auto icon = undoIcon();
            // Mirrors the undo arrow inside a box 24 wide: x becomes 24 - x, so the tip at 4 lands
            // on 20. The shift has to follow the flip, or the icon would end up at negative x.
            icon.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));
            return icon;
        }

        juce::Path copyIcon()
        {
            auto icon = polyline ({ { 4, 12 }, { 19, 12 } });
            icon.addPath (polyline ({ { 14, 7 }, { 19, 12 }, { 14, 17 } }));
            return icon;
        }

        juce::Path settingsIcon()
        {
            auto icon = polyline ({ { 4, 7 }, { 20, 7 } });
            icon.addPath (polyline ({ { 4, 12 }, { 20, 12 } }));
            icon.addPath (polyline ({ { 4, 17 }, { 20, 17 } }));

            // These are top left corners of circles 4 across, so each centre sits on its line:
            // (13, 5) gives a centre of (15, 7), on the line at y = 7.
            for (const auto corner : { juce::Point<float> (13, 5), { 6, 10 }, { 11, 15 } })
                icon.addEllipse (corner.x, corner.y, 4, 4);

            return icon;
        }

        // The smallest rectangle around those areas that have a size. A control squeezed to
        // nothing doesn't stretch the result, and if all are empty the result is empty too.
        juce::Rectangle<int> unionOfNonEmpty (std::initializer_list<juce::Rectangle<int>> areas)
        {
            juce::Rectangle<int> result;

            for (const auto& area : areas)
                if (! area.isEmpty())
                    result = result.isEmpty() ? area : result.getUnion (area);

            return result;
        }

        // Within 0.02 of the size, judged in hundredths so that 1.27 (stored as 1.2699999) is not "within".
        bool isScaleTicked (float stored, float scale)
        {
            // For a stored 1.27 against 1.25 the difference of about 0.0199999 becomes 199.999 and
            // rounds to 200, which is not below 200, so there is no tick. A stored 1.26 gives 100
            // and is ticked.
            return juce::roundToInt (std::abs (stored - scale) * 10000.0f) < 200;
        }

        // Rounds to whole percent, so 0.75 reads "75%".
        juce::String percentText (float scale)
        {
            return juce::String (juce::roundToInt (scale * 100.0f)) + "%";
        }
    }

    //== PresetField ===================================================================================

    HeaderBar::PresetField::PresetField()
    {
        setTitle ("Preset");
        setHelpHint (*this, presetFieldHint);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Reachable by Tab (a click still leaves the focus where it was), so the keyboard opens the browser.
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
    }

    void HeaderBar::PresetField::mouseEnter (const juce::MouseEvent&)
    {
        hovered = true;
        repaint();
    }

    void HeaderBar::PresetField::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    // Acts on the press and not on the release, and for whichever mouse button went down.
    void HeaderBar::PresetField::mouseDown (const juce::MouseEvent&)
    {
        if (onClick)
            onClick();
    }

    // Gives assistive tools the same action as a click. The last function puts the star into
    // words, as in "Name, edited", and reads the fields when it is called, so it follows refresh
    // and the timer.
    std::unique_ptr<juce::AccessibilityHandler> HeaderBar::PresetField::createAccessibilityHandler()
    {
        return pressHandler (*this, juce::AccessibilityRole::button, [this]
        {
            if (onClick)
                onClick();
        }, {}, [this] { return edited ? name + ", edited" : name; });
    }

    bool HeaderBar::PresetField::keyPressed (const juce::KeyPress& key)
    {
        // Returning false lets a key that isn't a press travel on to the parent components.
        if (! isPressKey (key))
            return false;

        if (onClick)
            onClick();

        return true;
    }

    // The width the name may take, from the field's width less 10 px margins, the chevron and a
    // small gap. An unedited field 238 wide leaves 238 - 20 - 12 - 4 = 202. The star's width, with
    // its 3 px gap, comes off twice: the name is centred by itself, so room kept on the right has
    // to be matched on the left.
    float HeaderBar::PresetField::availableNameWidth() const
    {
        const auto w = (float) getWidth();
        const auto chevron = juce::jmin (w - 20.0f, 12.0f);
        const auto star = edited ? (float) textWidth (interfaceFont (15.0f, weight::bold), "*") + 3.0f : 0.0f;
        return (w - 20.0f - chevron - juce::jmin (chevron, 4.0f)) - 2.0f * star;
    }

    juce::String HeaderBar::PresetField::displayedName() const
    {
        const auto font = interfaceFont (14.0f, weight::medium);
        const auto available = availableNameWidth();

        if (font.getStringWidthFloat (name) <= available)
            return name;

        auto cut = name;

        // Drops one character at a time, measuring with the dots included. At least one character
        // stays, so in a very narrow field the result can still be wider than the room.
        while (cut.length() >= 2 && font.getStringWidthFloat (cut + "...") > available)
            cut = cut.dropLastCharacters (1);

        // A cut that ends just after a word would otherwise leave a space before the dots.
        return cut.trimEnd() + "...";
    }

    void HeaderBar::PresetField::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto bounds = getLocalBounds().toFloat();
        const auto instrument = p.skin == Skin::instrument;

        if (hovered)
        {
            g.setColour (instrument ? juce::Colours::black.withAlpha (0.05f) : p.surface5.withAlpha (0.7f));
            g.fillRoundedRectangle (bounds, 5.0f);
        }

        const auto spanLeft = bounds.getX() + 10.0f;
        const auto spanRight = bounds.getRight() - 10.0f;
        // Shrinks with a narrow field and stops at zero, so the box never gets a negative size.
        const auto chevron = juce::jmax (0.0f, juce::jmin (bounds.getWidth() - 20.0f, 12.0f));
        const juce::Rectangle<float> chevronBox { spanRight - chevron, bounds.getCentreY() - chevron / 2.0f, chevron, chevron };
        drawIcon (g, polyline ({ { 6, 9 }, { 12, 15 }, { 18, 9 } }), chevronBox, p.text2, 1.8f);

        const auto nameFont = interfaceFont (14.0f, weight::medium);
        const auto starFont = interfaceFont (15.0f, weight::bold);
        const auto text = displayedName();
        const auto textSpan = juce::Rectangle<float> (spanLeft, bounds.getY(), juce::jmax (0.0f, chevronBox.getX() - spanLeft), bounds.getHeight());

        const auto nameWidth = nameFont.getStringWidthFloat (text);
        // Puts the middle of the letters, not the baseline, on the field's centre line. With an
        // ascent of 11, a descent of 3 and a centre at 20 the baseline is 20 + (11 - 3) / 2 = 24.
        // It is rounded because drawSingleLineText takes whole pixels.
        const auto baseline = (float) juce::roundToInt ((nameFont.getAscent() - nameFont.getDescent()) / 2.0f + bounds.getCentreY());
        const auto x = (float) juce::roundToInt (textSpan.getCentreX() - nameWidth / 2.0f);

        g.setColour (p.text1);
        g.setFont (nameFont);
        g.drawSingleLineText (text, (int) x, (int) baseline);

        if (edited)
        {
            // The star hangs on the right end of the centred name and takes no part in the
            // centring, which is why availableNameWidth sets its room aside.
            g.setColour (accentColour());
            g.setFont (starFont);
            g.drawSingleLineText ("*", juce::roundToInt (x + nameWidth + 3.0f), (int) baseline);
        }

        if (hasKeyboardFocus (false))
            drawFocusRing (g, bounds.reduced (3.0f), 5.0f);
    }

    //== HeaderBar =====================================================================================

    HeaderBar::HeaderBar (CorvaneProcessor& p, const juce::String& name)
        : processor (p),
          productName (name),
          presetField (std::make_unique<PresetField>()),
          prevButton (previousIcon(), "Previous preset"),
          nextButton (nextIcon(), "Next preset"),
          saveButton (saveIcon(), "Save: store the current settings as a user preset"),
          undoButton (undoIcon(), "Undo"),
          redoButton (redoIcon(), "Redo"),
          aChip ("A", nullptr, nullptr),
          bChip ("B", nullptr, nullptr),
          copyButton (copyIcon(), "Copy A to B (or B to A)"),
          settingsButton (settingsIcon(), "Settings: interface size, skin and default preset"),
          monitoringBadge (p)
    {
        // Promises that paint covers the whole area, so nothing behind gets drawn; paint keeps
        // this by filling with a colour of full alpha first.
        setOpaque (true);
        makeAccessibleGroup (*this, "Toolbar");
        setHelpHint (aChip, abHint);
        setHelpHint (bChip, abHint);
        // "A" alone says nothing to a listener.
        aChip.setTitle ("Compare A");
        bChip.setTitle ("Compare B");

        // The monitoring badge is left out here because it must not be shown without a text.
        for (auto* c : std::initializer_list<juce::Component*> { presetField.get(), &prevButton, &nextButton, &saveButton,
                                                                 &undoButton, &redoButton, &aChip, &bChip, &copyButton,
                                                                 &settingsButton })
            addAndMakeVisible (c);

        // Tab and a screen reader go left to right, as drawn: the chips sit lower than the buttons, which
        // would otherwise put them last.
        addChildComponent (monitoringBadge);
        // Sets the starting state from the badge's present text; afterwards onChange follows its
        // changes.
        monitoringBadge.setVisible (monitoringBadge.getText().isNotEmpty());
        // A new text needs a new width, and the brand block has to be repainted because paintBrand
        // leaves out the product and maker lines while the badge is visible.
        monitoringBadge.onChange = [this]
        {
            layoutMonitoringBadge();
            repaint (brandArea);
        };

        // Counts from 1, since JUCE takes 0 to mean that no order was set. The badge gets 1 and
        // the settings button 11.
        int order = 1;
        for (auto* c : std::initializer_list<juce::Component*> { &monitoringBadge, &prevButton, presetField.get(), &nextButton, &saveButton,
                                                                 &undoButton, &redoButton, &aChip, &bChip, &copyButton,
                                                                 &settingsButton })
            c->setExplicitFocusOrder (order++);

        // The button callbacks keep references to these three objects and the destructor
        // unregisters from them, so the processor has to outlive the header.
        auto& presets = processor.getPresetManager();
        auto& undo = processor.getUndoManager();
        auto& ab = processor.getABCompare();

        presetField->onClick = [this] { showPresetBrowser ({}); };
        prevButton.onClick = [&presets] { presets.step (-1); };
        nextButton.onClick = [&presets] { presets.step (1); };
        saveButton.onClick = [this] { showSaveDialog(); };
        undoButton.onClick = [&undo] { undo.undo(); };
        redoButton.onClick = [&undo] { undo.redo(); };
        // The chip's own on/off value is ignored. Pressing A selects slot 0 even when A is already
        // on, and refresh then sets both chips from the active slot, so the two act as a pair of
        // which one is on.
        aChip.onToggle = [this, &ab] (bool)
        {
            ab.select (0);
            refresh();
        };
        bChip.onToggle = [this, &ab] (bool)
        {
            ab.select (1);
            refresh();
        };
        copyButton.onClick = [&ab] { ab.copyToOther(); };
        settingsButton.onClick = [this] { showSettingsMenu(); };

        presets.addChangeListener (this);
        startTimerHz (4);
        undo.addChangeListener (this);
        ab.addChangeListener (this);
        // Change messages only tell of later changes, so the first state is read here.
        refresh();
    }

    HeaderBar::~HeaderBar()
    {
        // The timer goes first because its callback uses the browser. The browser and the prompt
        // are children of other components, and deleting them takes them off those parents before
        // the listeners are removed.
        stopTimer();
        presetBrowser.reset();
        textPrompt.reset();
        processor.getPresetManager().removeChangeListener (this);
        processor.getUndoManager().removeChangeListener (this);
        processor.getABCompare().removeChangeListener (this);
    }

    // Copies the state afresh from the processor, whoever asks: the constructor, a chip or a
    // change message. It changes nothing in the processor, so calling it more often than needed
    // does no more than repaint.
    void HeaderBar::refresh()
    {
        auto& presets = processor.getPresetManager();
        presetField->name = presets.currentPresetName();
        presetField->edited = presets.isEdited();
        presetField->repaint();

        undoButton.setActive (processor.getUndoManager().canUndo());
        redoButton.setActive (processor.getUndoManager().canRedo());
        undoButton.repaint();
        redoButton.repaint();

        const auto slotA = processor.getABCompare().activeSlot() == 0;
        aChip.isOn = slotA;
        bChip.isOn = ! slotA;
        // Moves together with isOn so that the two agree: with slot 0 active, A gets 1 and B gets
        // 0.
        aChip.stateGlide.jumpTo (slotA ? 1.0f : 0.0f);
        bChip.stateGlide.jumpTo (slotA ? 0.0f : 1.0f);
        aChip.repaint();
        bChip.repaint();
    }

    // The preset manager, the undo manager and the A/B compare all report here. The sender isn't
    // looked at, since refresh reads all three anyway.
    void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        refresh();
    }

    void HeaderBar::timerCallback()
    {
        monitoringBadge.poll();

        const auto edited = processor.getPresetManager().isEdited();

        // Most ticks find no difference and end here, so an idle header isn't repainted four times
        // a second. The badge has to be polled before this return.
        if (edited == presetField->edited)
            return;

        presetField->edited = edited;
        presetField->repaint();

        // The open browser is told only when the edited state flips, as its revert key depends on
        // it.
        if (presetBrowser != nullptr)
            presetBrowser->updateRevertKey();
    }

    //== Layout and painting ===========================================================================

    void HeaderBar::resized()
    {
        const auto skin = palette().skin;
        const auto w = getWidth();
        // The row height, with 8 px above and 10 below: a header 56 high gives 38. Below 18 the
        // result is 0 and not negative, which makes the controls empty.
        const auto b = getHeight() < 18 ? 0 : getHeight() - 16 - 2;
        const auto top = 8;

        brandArea = { 12, top, juce::jmax (0, juce::jmin (w - 24, brandWidthFor (skin))), b };

        // Right group, from the right margin inwards; each width limited to what is left.
        auto left = juce::jmax (0, w - 24 - brandArea.getWidth());
        auto x = w - 12;

        // Hands out width from right to left and moves x to the left edge of the piece just taken.
        // Gaps are taken the same way with the result unused. Once nothing is left the pieces get
        // width 0, so in a narrow header undo disappears first and settings last. The order of the
        // calls below is therefore the order on screen, read from the right.
        const auto take = [&] (int width)
        {
            const auto used = juce::jmin (width, left);
            left -= used;
            x -= used;
            return used;
        };

        const auto chipWidth = skin == Skin::instrument ? 40 : 30;
        const auto chipHeight = juce::jmin (b, 28);
        const auto chipTop = top + (b - chipHeight) / 2;

        auto width = take (30);
        // In a header 1000 wide, x starts at 988 and this button spans 958 to 988; the 12 px gap
        // then puts the right edge of the copy button at 946.
        settingsButton.setBounds (x, top, width, b);
        take (12);
        width = take (28);
        copyButton.setBounds (x, top, width, b);
        take (4);
        width = take (chipWidth);
        bChip.setBounds (x, chipTop, width, chipHeight);
        take (4);
        width = take (chipWidth);
        aChip.setBounds (x, chipTop, width, chipHeight);
        take (16);
        width = take (28);
        redoButton.setBounds (x, top, width, b);
        take (2);
        width = take (28);
        undoButton.setBounds (x, top, width, b);

        // The presets are centred on the whole header, whatever the side groups take. The 330 px
        // are 28 for previous, a gap of 4, 238 for the name, a gap of 4, then 28 each for next and
        // save. At a width of 1000 the group starts at 335.
        const auto o = (w - 330) / 2;
        prevButton.setBounds (o, top, 28, b);
        presetField->setBounds (o + 32, top, 238, b);
        nextButton.setBounds (o + 274, top, 28, b);
        saveButton.setBounds (o + 302, top, 28, b);
        // Has to come last, as it reads both brandArea and the bounds of the preset buttons.
        layoutMonitoringBadge();
    }

    // The next button needs no mention because it lies between the name and the save button. With
    // a row height of 0 the result is empty, and paint then draws no frame.
    juce::Rectangle<int> HeaderBar::presetCluster() const
    {
        return unionOfNonEmpty ({ presetField->getBounds(), prevButton.getBounds(), saveButton.getBounds() });
    }

    void HeaderBar::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        g.fillAll (juce::Colour (0xff050506));
        g.setColour (p.line0);
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
        paintBrand (g);

        if (const auto cluster = presetCluster().toFloat(); ! cluster.isEmpty())
        {
            g.setColour (p.line0);
            g.drawRoundedRectangle (cluster.getX() + 0.5f, cluster.getY() + 0.5f, cluster.getWidth() - 1.0f,
                                    cluster.getHeight() - 1.0f, 4.0f, 1.0f);
        }
    }

    void HeaderBar::paintBrand (juce::Graphics& g)
    {
        const auto& p = palette();

        // The flag is kept apart from the image, so a logo that turns out invalid isn't asked for
        // again on every paint.
        if (! logoLoaded)
        {
            logo = makerLogo();
            logoLoaded = true;
        }

        auto area = brandArea.toFloat();
        const auto centreY = area.getCentreY();

        // Each slot is cut from the left of area, and no slot takes more than is left. A narrow
        // block thus ends in empty slots and not in overlapping ones.
        const auto logoSlot = area.removeFromLeft (juce::jmin (area.getWidth(), 46.0f));
        if (logo.isValid() && logo.getHeight() > 0)
        {
            // The height decides the size and the width follows in proportion. In a block 38 high,
            // an image of 90 by 60 is drawn 30 high and 90 * 30 / 60 = 45 wide.
            const auto lh = juce::jmin (42.0f, area.getHeight() - 8.0f);
            const auto lw = (float) logo.getWidth() * lh / (float) logo.getHeight();
            const juce::Rectangle<float> target (logoSlot.getCentreX() - lw * 0.5f, centreY - lh * 0.5f, lw, lh);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // JUCE draws images with the opacity of the current colour, and paint has set another
            // colour before this.
            g.setOpacity (1.0f);
            g.drawImage (logo, target);
        }

        area.removeFromLeft (juce::jmin (area.getWidth(), 8.0f));

        // The family word: script glyphs turned slightly uphill and filled with chrome.
        const auto script = scriptFont (31.0f, true);
        const auto wordSlot = area.removeFromLeft (juce::jmin (area.getWidth(), (float) textWidth (script, familyWord) + 8.0f));
        if (wordSlot.getWidth() > 0)
        {
            juce::GlyphArrangement glyphs;
            // Script letters sit low on their line, so the baseline goes 0.36 of the ascent below
            // the centre: 9 px for an ascent of 25.
            glyphs.addLineOfText (script, familyWord, wordSlot.getX(), centreY + 0.36f * script.getAscent());
            juce::Path word;
            glyphs.createPath (word);
            // The angle is 3 degrees in radians. The word is turned before chromeFill gets its
            // bounds, so the fill spans the tilted shape.
            word.applyTransform (juce::AffineTransform::rotation (-0.0523599f, wordSlot.getCentreX(), centreY));
            chromeFill (g, word.getBounds(), 1.0f);
            g.fillPath (word);
        }

        // While monitoring, its badge stands where the product and maker lines go.
        if (const auto text = brandTextArea(); text.getWidth() > 0 && ! monitoringBadge.isVisible())
        {
            // The upper line is set against the bottom of its part and the lower one against the
            // top of its own, so they meet at the split and stay together at other heights.
            auto top = text.withHeight (text.getHeight() * 0.52f);
            auto bottom = text.withTrimmedTop (top.getHeight());
            g.setColour (p.text1);
            g.setFont (interfaceFont (14.0f, weight::bold));
            drawFittedLine (g, categoryFor (productName), top, juce::Justification::bottomLeft);
            g.setColour (p.text3);
            g.setFont (interfaceFont (11.0f, weight::semiBold));
            drawFittedLine (g, makerName(), bottom, juce::Justification::topLeft);
        }
    }

    // What remains of the brand block to the right of the word. The widths and the font here have
    // to change together with those in paintBrand, or the text and the badge would run into the
    // word or drift away from it.
    juce::Rectangle<float> HeaderBar::brandTextArea() const
    {
        // The logo's slot, a gap, the family word's slot and a gap, as paintBrand lays them.
        auto area = brandArea.toFloat();
        area.removeFromLeft (juce::jmin (area.getWidth(), 46.0f));
        area.removeFromLeft (juce::jmin (area.getWidth(), 8.0f));
        area.removeFromLeft (juce::jmin (area.getWidth(), (float) textWidth (scriptFont (31.0f, true), familyWord) + 8.0f));
        area.removeFromLeft (juce::jmin (area.getWidth(), 10.0f));
        return area;
    }

    void HeaderBar::layoutMonitoringBadge()
    {
        // Over the product and maker lines, and into the gap before the presets when the text is long.
        const auto text = brandTextArea().toNearestInt();
        // For text starting at 180 and presets at 335 the room is 335 - 8 - 180 = 147, so a badge
        // that would like 200 gets 147. It may pass the right edge of brandArea, but stays 8 px
        // clear of the presets.
        const auto room = juce::jmax (0, presetCluster().getX() - 8 - text.getX());
        const auto height = juce::jmin (24, text.getHeight());
        monitoringBadge.setBounds (text.getX(), text.getCentreY() - height / 2,
                                   juce::jmin (room, monitoringBadge.getIdealWidth()), height);
    }

    //== Preset browser ================================================================================

    void HeaderBar::showPresetBrowser (const juce::String& initialSearchText)
    {
        // A press on the name while the browser is open closes it, and a search text passed in
        // that case is dropped.
        if (presetBrowser != nullptr)
        {
            closePresetBrowser();
            return;
        }

        // The browser becomes a sibling of the header, since a child would be clipped to the
        // strip.
        auto* parent = getParentComponent();

        if (parent == nullptr)
            return;

        presetBrowser = std::make_unique<PresetBrowser> (processor, *presetField);
        auto& browser = *presetBrowser;
        const juce::WeakReference<HeaderBar> weak (this);
        const juce::Component::SafePointer<PresetBrowser> requester (&browser);

        browser.onClose = [weak, requester]
        {
            // The browser may still be running the callback that asked: delete it later, and only if it is
            // still the open one.
            juce::MessageManager::callAsync ([weak, requester]
            {
                if (auto* header = weak.get(); header != nullptr && requester != nullptr
                                               && header->presetBrowser.get() == requester.getComponent())
                    header->closePresetBrowser();
            });
        };
        browser.onSave = [weak]
        {
            if (auto* header = weak.get())
                header->showSaveDialog();
        };
        browser.onRename = [weak] (int entryIndex)
        {
            if (auto* header = weak.get())
                header->showRenameDialog (entryIndex);
        };

        parent->addAndMakeVisible (browser);

        const auto top = getBottom() - 4;
        // Takes what is left under the header less 48 px, between 220 and 430. With a top of 52, a
        // parent 600 high gives 430 and one 400 high gives 300. The lower limit wins even where
        // the browser then reaches past the parent's edge.
        const auto height = juce::jmax (220, juce::jmin (parent->getHeight() - top - 48, 430));
        const auto width = juce::jmin (parent->getWidth() - 16, 400);
        // The cluster is measured inside the header, so adding the header's position turns it into
        // the parent's coordinates, which setBounds needs.
        const auto cluster = presetCluster() + getPosition();
        const auto x = juce::jlimit (8, juce::jmax (8, parent->getWidth() - width - 8), cluster.getCentreX() - width / 2);
        browser.setBounds (x, top, width, height);
        browser.toFront (false);

        if (initialSearchText.isNotEmpty())
        {
            // The editor's own change message arrives later; the rows are wanted now.
            browser.getSearchBox().setText (initialSearchText, true);
            browser.refreshRows();
        }

        // JUCE expects a component to be on screen before it takes the focus, and the header may
        // be used without a window.
        if (browser.isShowing())
            browser.getSearchBox().grabKeyboardFocus();
    }

    void HeaderBar::closePresetBrowser()
    {
        // Deletes the browser at once, which is why its own onClose goes through the message loop.
        // Does nothing when none is open.
        presetBrowser.reset();
    }

    //== Prompts =======================================================================================

    void HeaderBar::showSaveDialog()
    {
        const juce::WeakReference<HeaderBar> weak (this);
        showTextPrompt ("Save preset", processor.getPresetManager().currentPresetName(), "Save", [weak] (const juce::String& name)
        {
            if (auto* header = weak.get())
                header->savePresetNamed (name);
        });
    }

    void HeaderBar::savePresetNamed (const juce::String& name)
    {
        // On failure the prompt below leads back into this method with the new text, so the user
        // can try until a name is stored or the prompt is cancelled.
        if (processor.getPresetManager().savePreset (name, {}))
            return;

        // Ask again with what was typed and say why: a refused save loses neither the name nor the settings.
        const auto legal = PresetManager::legalName (name);
        // The legal form is worked out only to choose the message: if nothing usable remains the
        // name is to blame, otherwise the folder.
        const auto reason = legal.isEmpty() ? "\"" + name + "\" cannot be used as a file name."
                                            : "Could not save \"" + legal + "\": the presets folder cannot be written.";
        const juce::WeakReference<HeaderBar> weak (this);
        showTextPrompt ("Save preset", name, "Save", [weak] (const juce::String& retry)
        {
            if (auto* header = weak.get())
                header->savePresetNamed (retry);
        }, reason);
    }

    void HeaderBar::showRenameDialog (int entryIndex)
    {
        const auto& entries = processor.getPresetManager().getEntries();

        // The index comes from the browser and is checked against the present list, which may be
        // shorter by now. Factory presets can't be renamed.
        if (entryIndex < 0 || entryIndex >= (int) entries.size() || entries[(size_t) entryIndex].isFactory)
            return;

        // The file, not the index: the list may be rescanned while the prompt is open.
        const auto file = entries[(size_t) entryIndex].file;
        const juce::WeakReference<HeaderBar> weak (this);
        showTextPrompt ("Rename preset", processor.getPresetManager().currentPresetName(), "Rename",
                        [weak, file] (const juce::String& name)
                        {
                            if (auto* header = weak.get())
                                header->renamePresetTo (file, name);
                        });
    }

    void HeaderBar::renamePresetTo (const juce::File& file, const juce::String& name)
    {
        auto& presets = processor.getPresetManager();
        const auto& entries = presets.getEntries();
        // Looks the entry up afresh on every try, because the index may have changed while the
        // prompt was open.
        const auto found = std::find_if (entries.begin(), entries.end(),
                                         [&file] (const PresetEntry& e) { return ! e.isFactory && e.file == file; });
        const auto legal = PresetManager::legalName (name);

        juce::String reason;

        // The order of these tests matters. A missing entry has to be caught first, as later
        // branches read found->name. An unchanged name has to return before the test for an
        // existing file, or the preset's own file would be reported as a name already taken.
        if (found == entries.end() || ! file.existsAsFile())
            reason = "\"" + file.getFileNameWithoutExtension() + "\" is no longer in the presets folder.";
        else if (legal.isEmpty())
            reason = "\"" + name + "\" cannot be used as a file name.";
        else if (legal == found->name)
            return;
        else if (PresetManager::userPresetFile (file.getParentDirectory(), legal).exists())
            reason = "A preset named \"" + legal + "\" already exists.";
        else if (presets.renamePreset ((int) std::distance (entries.begin(), found), name))
            return;
        else
            reason = "Could not rename \"" + found->name + "\": the presets folder cannot be changed.";

        const juce::WeakReference<HeaderBar> weak (this);
        showTextPrompt ("Rename preset", name, "Rename", [weak, file] (const juce::String& retry)
        {
            if (auto* header = weak.get())
                header->renamePresetTo (file, retry);
        }, reason);
    }

    void HeaderBar::showTextPrompt (const juce::String& title, const juce::String& text, const juce::String& okText,
                                    std::function<void (const juce::String&)> onOk, const juce::String& message)
    {
        auto* top = getTopLevelComponent();

        // The prompt is a window of its own kind: without one to show it in there is nobody to ask.
        if (top == nullptr || ! top->isOnDesktop())
            return;

        // Only one prompt exists at a time. Deleting the old one clears the promptPointer in its
        // callback, which then returns without calling its onOk.
        textPrompt.reset();
        promptMessage = message;
        textPrompt = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
        auto& prompt = *textPrompt;
        prompt.addTextEditor ("text", text, {}, false);
        // The numbers are the results the modal callback receives: only 1 leads to onOk.
        prompt.addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        prompt.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

        // Into the window before it becomes visible: JUCE's addAndMakeVisible shows it first, which would
        // map the alert's own desktop window for a moment.
        top->addChildComponent (prompt);
        prompt.setVisible (true);
        prompt.setCentrePosition (top->getLocalBounds().getCentre());

        if (auto* editor = prompt.getTextEditor ("text"))
        {
            // With the whole text selected, typing replaces the suggested name at once.
            editor->selectAll();
            editor->grabKeyboardFocus();
        }

        const juce::WeakReference<HeaderBar> weak (this);
        const juce::Component::SafePointer<juce::AlertWindow> promptPointer (&prompt);

        // The last argument, false, tells JUCE not to delete the window when it is dismissed,
        // since textPrompt owns it.
        prompt.enterModalState (true, juce::ModalCallbackFunction::create ([weak, promptPointer, onOk] (int result)
        {
            auto* header = weak.get();

            if (header == nullptr || promptPointer == nullptr)
                return;

            juce::String entered;

            // Read before onOk runs, because onOk may open a new prompt and so delete this one.
            // Blank input trims down to nothing and is treated like Cancel below.
            if (auto* editor = promptPointer->getTextEditor ("text"))
                entered = editor->getText().trim();

            // The window is still inside its own callback, so it is deleted later. If onOk has
            // asked again by then, promptPointer is null and the new prompt stays open.
            juce::MessageManager::callAsync ([weak, promptPointer]
            {
                if (auto* h = weak.get())
                    h->closeTextPrompt (promptPointer.getComponent());
            });

            if (result == 1 && entered.isNotEmpty() && onOk)
                onOk (entered);
        }), false);
    }

    void HeaderBar::closeTextPrompt (juce::Component* prompt)
    {
        // A newer prompt may have replaced this one in the meantime.
        if (prompt != nullptr && textPrompt.get() == prompt)
            textPrompt.reset();
    }

    //== Settings menu =================================================================================

    juce::PopupMenu HeaderBar::buildSettingsMenu()
    {
        const juce::WeakReference<HeaderBar> weak (this);
        juce::PopupMenu menu;

        menu.addSectionHeader (categoryFor (productName) + "  v" + productVersion());

        juce::PopupMenu sizes;
        const auto stored = processor.getUiScale();

        for (const auto scale : interfaceScales)
        {
            juce::PopupMenu::Item item (percentText (scale));
            item.setTicked (isScaleTicked (stored, scale));
            // The menu is shown without waiting, so an item may be chosen after the header is
            // gone; the weak reference then turns the choice into nothing.
            item.setAction ([weak, scale]
            {
                if (auto* header = weak.get(); header != nullptr && header->onScale)
                    header->onScale (scale);
            });
            sizes.addItem (item);
        }

        menu.addSubMenu ("Interface size", sizes);

        if (! forcedSkin().has_value())
        {
            juce::PopupMenu skins;
            const auto instrument = palette().skin == Skin::instrument;

            // Two skins are offered. The tick only asks whether the skin is the instrument one, so
            // with the material skin in use the studio item is ticked.
            for (const auto skin : { Skin::instrument, Skin::studio })
            {
                juce::PopupMenu::Item item (skinMenuText (skin));
                item.setTicked ((skin == Skin::instrument) == instrument);
                item.setAction ([weak, skin]
                {
                    if (auto* header = weak.get(); header != nullptr && header->onSkin)
                        header->onSkin (skin);
                });
                skins.addItem (item);
            }

            menu.addSubMenu ("Skin", skins);
        }

        // The product's own entries land between the submenus and the item that loads the default
        // preset.
        if (onSettingsMenu)
            onSettingsMenu (menu);

        juce::PopupMenu::Item loadDefault ("Load Default preset");
        loadDefault.setAction ([weak]
        {
            if (auto* header = weak.get())
                header->processor.getPresetManager().loadDefault();
        });
        menu.addItem (loadDefault);

        return menu;
    }

    void HeaderBar::showSettingsMenu()
    {
        // Returns at once; whatever is chosen later runs through the action stored in its item.
        buildSettingsMenu().showMenuAsync (menuBeside (settingsButton));
    }
}

/*
 * Builds the plugin's editor window and connects its controls to the processor's parameters. The
 * constructor adds the screen, plate, strip and chips, then hands them the callbacks through which
 * they read the finish, the listening mode and host modulation. Chip clicks go out to the listen
 * parameter, and the lit state comes back through its attachment. The spectrum switch is a user
 * setting instead, read when an editor opens and written when the menu item is chosen. Layout
 * places everything from the content area's size alone.
 */
#include "WidthEditor.h"

#include "width/WidthProcessor.h"

#include "corvane/look/HelpHint.h"
#include "corvane/mirel/Finish.h"
#include "corvane/settings/UserSettings.h"

namespace width
{
    namespace
    {
        // The material skin lights in its own colours; the product's accent shows in the other skins.
        const corvane::Accent imagerAccent { juce::Colour (0xff6bf0ff), juce::Colour (0xff6b7bff),
                                             juce::Colour (0xff4c6ef5), juce::Colour (0xffaabfe4) };

        // Everything on the screen lies above the plate face, which rises this far into the product area.
        constexpr int plateRise = 168;

        // The id must exist in the parameter tree: the assertion checks that in debug builds only,
        // and the pointer is dereferenced either way.
        juce::RangedAudioParameter& parameterOf (WidthProcessor& processor, const char* id)
        {
            auto* parameter = processor.getParameterTree().getParameter (id);
            jassert (parameter != nullptr);
            return *parameter;
        }
    }

    // Members initialise in the header's declaration order, which matters twice: the strip takes
    // the address of outputKnob, and the attachment's callback touches both listen chips, so those
    // must be declared first.
    WidthEditor::WidthEditor (WidthProcessor& p)
        : corvane::CorvaneEditor (p, "Width", imagerAccent, baseWidth, baseHeight),
          screen (p),
          plate (p),
          outputKnob (parameterOf (p, "output"), &p.getUndoManager(), "Output", corvane::Knob::Style::bipolar),
          strip (p.getOutputMeter(), { &outputKnob }, "Peak"),
          monoChip ("Mono Check", &parameterOf (p, "mono"), &p.getUndoManager()),
          linearPhaseChip ("Linear Phase", &parameterOf (p, "phase"), &p.getUndoManager()),
          listenMidChip ("Mid", nullptr, nullptr),
          listenSideChip ("Side", nullptr, nullptr),
          listenAttachment (parameterOf (p, ids::listen), [this] (float mode)
          {
              // Both chips are set from one value, so at most one is lit, whether a click or the
              // host changed the mode.
              listenMidChip.setOn ((int) mode == (int) ListenMode::mid);
              listenSideChip.setOn ((int) mode == (int) ListenMode::side);
          }, nullptr)
    {
        auto& content = getContent();
        // Later children lie in front: the strip covers the plate where they overlap, and the
        // listen chips stay clickable over the screen.
        content.addAndMakeVisible (screen);
        content.addAndMakeVisible (plate);
        content.addAndMakeVisible (strip);

        for (auto [chip, mode] : { std::pair { &listenMidChip, ListenMode::mid }, std::pair { &listenSideChip, ListenMode::side } })
        {
            content.addAndMakeVisible (*chip);
            // The init-capture copies mode into the closure, because C++17 does not let a lambda
            // capture a structured binding directly.
            chip->onToggle = [this, mode = mode] (bool on)
            {
                // With Mid lit, switching Side on writes side and the attachment then clears Mid;
                // switching the lit chip off writes stereo.
                listenAttachment.setValueAsCompleteGesture ((float) (on ? mode : ListenMode::stereo));
            };
        }

        listenMidChip.setTitle ("Listen Mid");
        listenSideChip.setTitle ("Listen Side");
        corvane::setHelpHint (listenMidChip, "Mid: hear only what left and right share, in both speakers (monitoring only)");
        corvane::setHelpHint (listenSideChip, "Side: hear only what differs between left and right, in both speakers (monitoring only)");
        // The attachment otherwise calls back only on changes, so a mode already set would open
        // with its chip unlit.
        listenAttachment.sendInitialUpdate();

        // Tab goes header, Listen, screen, plate, strip, footer, though the strip starts above the plate.
        int order = 2;
        // The five regions get 2 to 6; JUCE visits components without an explicit order after
        // those that have one.
        for (auto* region : std::initializer_list<juce::Component*> { &listenMidChip, &listenSideChip, &screen, &plate, &strip })
            region->setExplicitFocusOrder (order++);

        const auto finish = [&p] { return mirel::finishOf (p.getParameterTree().state); };
        screen.getFinish = finish;
        plate.getFinish = finish;
        strip.getFinish = finish;

        corvane::setHelpHint (outputKnob, "Output: level after processing");

        // A host's modulation (CLAP) shows on every dial it moves.
        for (auto* knob : plate.getKnobs())
            knob->followModulation (&p.getModulation());
        // The output knob sits in the strip, not among the plate's knobs, so the loop misses it.
        outputKnob.followModulation (&p.getModulation());
        corvane::setHelpHint (monoChip, "Mono Check: listen in mono to check compatibility (monitoring only)");

        corvane::setHelpHint (linearPhaseChip, "Linear Phase: crossovers that leave phase and transients alone, "
                                               "at 46-48 ms latency (the host compensates). Off: no latency");

        // Right to left: the framework's chips, Mono Check, then the crossovers' phase mode.
        getFooter().addChip (monoChip, monoChip.getIdealWidth());
        getFooter().addChip (linearPhaseChip, linearPhaseChip.getIdealWidth());

        getHeader().onSettingsMenu = [this, &p] (juce::PopupMenu& menu)
        {
            // Menu actions can run after the editor has closed, so they hold a weak reference and
            // test it first.
            juce::WeakReference<WidthEditor> editor (this);
            mirel::addFinishMenu (menu, p.getParameterTree().state, [editor]
            {
                if (editor != nullptr)
                    editor->getContent().repaint();
            });

            juce::PopupMenu::Item spectrumItem ("Show stereo spectrum");
            spectrumItem.setTicked (screen.getBands().isSpectrumShown());
            spectrumItem.setAction ([editor]
            {
                // Reads the state again at the click instead of reusing the tick from when the
                // menu was built.
                if (editor != nullptr)
                    editor->setSpectrumShown (! editor->screen.getBands().isSpectrumShown());
            });
            menu.addItem (std::move (spectrumItem));
        };

        // Kept per user, like the skin: every instance opens the way the engineer left the last.
        screen.getBands().setSpectrumShown (corvane::userSettings().getBoolValue (BandView::spectrumSettingKey, true));

        finishSetup();
    }

    WidthEditor::~WidthEditor() = default;

    void WidthEditor::setSpectrumShown (bool shown)
    {
        auto& settings = corvane::userSettings();
        settings.setValue (BandView::spectrumSettingKey, shown);
        settings.saveIfNeeded();
        // Only this editor's view changes now; others pick up the saved choice when they next
        // open.
        screen.getBands().setSpectrumShown (shown);
    }

    void WidthEditor::layoutContent (juce::Rectangle<int> area)
    {
        const auto [x, y, w, h] = std::tuple (area.getX(), area.getY(), area.getWidth(), area.getHeight());

        screen.setBounds (area);
        // At w = 820 the plate is 744 wide; below 77 it collapses to 0 rather than going negative.
        // It ends 14 below the area, since 214 is taller than the 200 it starts above the bottom.
        plate.setBounds (x - 10, y + h - 200, w < 77 ? 0 : w - 76, 214);
        screen.setLayout (h - plateRise);
        // Leaves 22 free on the right (98 - 76) and 18 above and below; jmax keeps the height from
        // going negative in a short area.
        strip.setBounds (x + w - 98, y + 18, 76, juce::jmax (0, h - 36));

        // Over the scope's top left corner, clear of its arc.
        const auto chipHeight = 22;
        listenMidChip.setBounds (x + 26, y + 16, listenMidChip.getIdealWidth(), chipHeight);
        // Placed from the Mid chip's right edge, so that chip must have its bounds first.
        listenSideChip.setBounds (listenMidChip.getRight() + 4, y + 16, listenSideChip.getIdealWidth(), chipHeight);
    }
}

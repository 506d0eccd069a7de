/*
 * Provides the plugin window's shell: header, footer chips, skin, scaling and the handling of
 * sizes a host imposes. The content is laid out at a fixed base size and resized() fits it to the
 * window with a transform, so layout code works in unscaled units. During a resize the editor
 * switches to the software renderer, and settleStep, run by a timer once the size is quiet,
 * repairs the proportions and switches back. The look-and-feel and the palette are shared between
 * editors. finishSetup must follow construction, as it installs the size limits and gives the
 * window its first size.
 */
#include "CorvaneEditor.h"

#include "ForcedSkin.h"
#include "PinGraphicsLibraries.h"

#include "corvane/look/HelpHint.h"
#include "corvane/settings/UserSettings.h"

#include <cmath>

namespace corvane
{
    namespace
    {
        constexpr auto softwareRenderer = "Software Renderer";
        constexpr int settleMs = 180;
        constexpr int hostNudgeMs = 250;
        const juce::Colour letterbox { 0xff050506 };

        // The look-and-feel all editors of the module share, and how many editors are open.
        struct SharedLook
        {
            juce::SpinLock lock;
            // Held weakly so that the editors alone own the look-and-feel: it goes with the last
            // of them, and the next editor to open creates a new one.
            std::weak_ptr<LookAndFeel> instance;
            int openEditors = 0;
        };

        SharedLook& sharedLook()
        {
            static SharedLook look;
            return look;
        }

        std::shared_ptr<LookAndFeel> obtainLookAndFeel()
        {
            auto& shared = sharedLook();
            const juce::SpinLock::ScopedLockType lock (shared.lock);

            if (auto existing = shared.instance.lock())
                return existing;

            // Created while the lock is still held, so two editors opening together cannot end up
            // with separate instances.
            auto created = std::make_shared<LookAndFeel>();
            shared.instance = created;
            return created;
        }

        // Opening the editor puts keyboard focus on no control; Tab still walks them in order.
        struct NoDefaultFocusTraverser final : juce::KeyboardFocusTraverser
        {
            juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
        };

        juce::Path powerIcon()
        {
            juce::Path icon;
            // JUCE measures arc angles clockwise from the top, so 40 to 320 degrees leaves an 80
            // degree gap there, which the vertical stroke runs through.
            icon.addCentredArc (12.0f, 13.0f, 7.5f, 7.5f, 0.0f, juce::degreesToRadians (40.0f),
                                juce::degreesToRadians (320.0f), true);
            icon.startNewSubPath (12.0f, 3.5f);
            icon.lineTo (12.0f, 11.5f);
            return icon;
        }

        int roundedSize (int base, float scale)
        {
            return juce::roundToInt ((float) base * scale);
        }

        Skin effectiveSkin()
        {
            if (const auto forced = forcedSkin())
                return *forced;

            // Any stored text other than the studio value, including an unknown one, falls back to
            // the instrument skin. The material skin can therefore come only from forcedSkin().
            const auto stored = userSettings().getValue (settings::skinKey, settings::instrumentSkin);
            return stored == settings::studioSkin ? Skin::studio : Skin::instrument;
        }
    }

    //== Content ======================================================================================

    CorvaneEditor::Content::Content()
        : grain (juce::Image::ARGB, 128, 128, true)
    {
        // The fixed seed gives the same grain in each editor. The pixels are black with an alpha
        // of 0 to 6 out of 255, enough to break up gradient banding.
        juce::Random random (0x5eed);

        for (int y = 0; y < grain.getHeight(); ++y)
            for (int x = 0; x < grain.getWidth(); ++x)
                grain.setPixelAt (x, y, juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) random.nextInt (7)));

        // An opaque component must cover its whole area, so a new skin case in paint has to begin
        // with a full fill like the present ones.
        setOpaque (true);
    }

    void CorvaneEditor::Content::resized()
    {
        if (onLayout)
            onLayout (getLocalBounds());
    }

    void CorvaneEditor::Content::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto w = (float) getWidth(), h = (float) getHeight();

        switch (p.skin)
        {
            case Skin::material:
                g.fillAll (letterbox);
                break;

            case Skin::studio:
                g.setGradientFill (juce::ColourGradient::vertical (p.surface1, 0.0f, p.surface0, h));
                g.fillAll();
                g.setGradientFill ({ p.accent.primary.withAlpha (0.1f), 0.18f * w, 0.05f * h,
                                     p.accent.primary.withAlpha (0.0f), 0.18f * w, 0.75f * h, true });
                g.fillAll();
                g.setGradientFill ({ p.accent.secondary.withAlpha (0.06f), 0.9f * w, h,
                                     p.accent.secondary.withAlpha (0.0f), 0.9f * w, 0.35f * h, true });
                g.fillAll();
                g.setTiledImageFill (grain, 0, 0, 1.0f);
                g.fillAll();
                break;

            case Skin::instrument:
            {
                g.fillAll (p.window);

                // layoutShell sets plateArea; it is empty before the first layout and when the
                // area is too small to hold a plate.
                if (plateArea.isEmpty())
                    break;

                const auto a = plateArea.toFloat();
                g.setColour (juce::Colours::black.withAlpha (0.1f));
                // The plate is built from back to front: a soft shadow 10 px down, a darker edge 6
                // px down, then the face and a highlight line. Another order would cover the edge
                // or the highlight.
                g.fillRoundedRectangle (a.getX() - 2.0f, a.getY() + 10.0f, a.getWidth() + 4.0f, a.getHeight(), 14.0f);
                g.setColour (p.surface0);
                g.fillRoundedRectangle (a.translated (0.0f, 6.0f), 14.0f);
                g.setColour (p.surface3);
                g.fillRoundedRectangle (a, 14.0f);
                g.setColour (juce::Colours::white.withAlpha (0.5f));
                g.fillRect (a.getX() + 14.0f, a.getY() + 1.0f, juce::jmax (a.getWidth() - 28.0f, 0.0f), 1.0f);
                g.setColour (p.text3);
                const auto corner = a.getBottomRight() - juce::Point<float> (9.0f, 9.0f);
                for (const auto offset : { juce::Point<float>(), juce::Point<float> (-5.0f, 0.0f), juce::Point<float> (0.0f, -5.0f) })
                    g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre (corner + offset));
                break;
            }
        }
    }

    //== Constrainer ==================================================================================

    void CorvaneEditor::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                  const juce::Rectangle<int>& limits, bool top, bool left,
                                                  bool bottom, bool right)
    {
        // True while the user drags the resize corner. The base class can then hold the aspect
        // ratio during the drag itself.
        if (keepAspect && keepAspect())
        {
            ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
            return;
        }

        // Host sizes are only clamped here; the settle step repairs the proportions afterwards.
        const auto ratio = getFixedAspectRatio();
        // A ratio of 0 turns the proportion rule off for this one call, and the false edge flags
        // make the base class limit width and height without treating any edge as dragged. The
        // ratio must be put back, as the next corner drag relies on it.
        setFixedAspectRatio (0.0);
        ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, false, false, false, false);
        setFixedAspectRatio (ratio);
    }

    //== Editor =======================================================================================

    CorvaneEditor::CorvaneEditor (CorvaneProcessor& p, const juce::String& productName, Accent productAccent,
                                  int width, int height)
        : juce::AudioProcessorEditor (p),
          processor (p),
          baseWidth (juce::jmax (1, width)),
          baseHeight (juce::jmax (1, height)),
          lookAndFeel (obtainLookAndFeel()),
          header (p, productName),
          footer (content),
          bypassChip ("Bypass", dynamic_cast<juce::RangedAudioParameter*> (p.getBypassParameter()), &p.getUndoManager()),
          deltaChip ("Delta", nullptr, nullptr),
          matchChip ("Match", nullptr, nullptr),
          matchRefreshTimer ([this] { refreshMatchChip(); }),
          settleTimer ([this] { settleStep(); }),
          hostNudgeTimer ([this] { hostNudgeStep(); })
    {
        // The true flag passes on mouse events from nested children too, so the footer hears about
        // controls anywhere in the content. The destructor removes the listener again.
        content.addMouseListener (&footer, true);

        pinGraphicsLibraries();
        // Must be set before applySkin, which passes it to setPalette.
        accent = productAccent;

        setFocusContainerType (FocusContainerType::keyboardFocusContainer);
        setTitle (processor.getName());

        applySkin();
        setLookAndFeel (lookAndFeel.get());
        // Windows outside the editor's component tree, such as popup menus on the desktop, take
        // their look from this default.
        juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());
        {
            auto& shared = sharedLook();
            const juce::SpinLock::ScopedLockType lock (shared.lock);
            ++shared.openEditors;
        }

        addAndMakeVisible (content);
        content.addAndMakeVisible (header);
        content.addAndMakeVisible (footer);
        // Tab starts in the header; the product orders its regions after it, the footer comes last.
        header.setExplicitFocusOrder (1);

        bypassChip.icon = powerIcon();
        bypassChip.showIcon = true;
        bypassChip.alertColour = true;
        setHelpHint (bypassChip, "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
        // Reads the match state back right away, so the chip does not lag behind by up to a
        // quarter of a second until the 4 Hz timer fires.
        bypassChip.onAltClick = [this]
        {
            processor.toggleMatchedBypass();
            refreshMatchChip();
        };
        footer.addChip (bypassChip, 96);

        setHelpHint (deltaChip, "Delta: listen to what the effect adds or removes (wet minus dry)");
        deltaChip.isOn = processor.isDeltaEnabled();
        // isOn is set directly here, so the glide has to jump along with it; otherwise the chip
        // would be drawn as off.
        deltaChip.stateGlide.jumpTo (deltaChip.isOn ? 1.0f : 0.0f);
        deltaChip.onToggle = [this] (bool on) { processor.setDeltaEnabled (on); };
        footer.addChip (deltaChip, 84);

        setHelpHint (matchChip, "Match: level the effect to the input's loudness for a fair bypass A/B");
        matchChip.isOn = processor.isMatchEnabled();
        matchChip.stateGlide.jumpTo (matchChip.isOn ? 1.0f : 0.0f);
        matchChip.onToggle = [this] (bool on)
        {
            processor.setMatchEnabled (on);
            refreshMatchChip();
        };
        footer.addChip (matchChip, 104);
        matchRefreshTimer.startTimerHz (4);

        header.onScale = [this] (float s) { setScale (s); };
        header.onSkin = [this] (Skin s) { setSkin (s); };
        // Connected before the content has a size; the first layout follows from content.setSize
        // in finishSetup.
        content.onLayout = [this] (juce::Rectangle<int> r) { layoutShell (r); };
    }

    CorvaneEditor::~CorvaneEditor()
    {
        setLookAndFeel (nullptr);

        bool lastEditor = false;
        {
            auto& shared = sharedLook();
            const juce::SpinLock::ScopedLockType lock (shared.lock);
            // The count changes under the lock, but the Desktop call waits until the lock is
            // released, which keeps the spin lock short.
            lastEditor = --shared.openEditors == 0;
        }

        // Other open editors still need the default look. The last one clears it here, while its
        // lookAndFeel member still keeps the object alive.
        if (lastEditor)
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);

        matchRefreshTimer.stopTimer();
        settleTimer.stopTimer();
        hostNudgeTimer.stopTimer();
        content.removeMouseListener (&footer);
    }

    int CorvaneEditor::openEditorCount()
    {
        auto& shared = sharedLook();
        const juce::SpinLock::ScopedLockType lock (shared.lock);
        return shared.openEditors;
    }

    std::shared_ptr<LookAndFeel> CorvaneEditor::sharedLookAndFeel()
    {
        auto& shared = sharedLook();
        const juce::SpinLock::ScopedLockType lock (shared.lock);
        return shared.instance.lock();
    }

    void CorvaneEditor::applySkin()
    {
        // applyPalette receives neither skin nor accent, so the palette has to be in place before
        // it runs.
        setPalette (effectiveSkin(), accent);
        applyPalette (*lookAndFeel);
    }

    void CorvaneEditor::finishSetup()
    {
        setOpaque (true);

        // The ratio, the limits and the constrainer come before the first sizing, so sizeToScale
        // already works under them.
        constrainer.setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
        constrainer.setSizeLimits (roundedSize (baseWidth, minimumScale), roundedSize (baseHeight, minimumScale),
                                   roundedSize (baseWidth, maximumScale), roundedSize (baseHeight, maximumScale));
        constrainer.keepAspect = [this]
        {
            // Reports true only for a mouse drag on the corner itself. Any other size change, such
            // as one from the host, takes the clamping path in checkBounds.
            auto* corner = resizableCorner.get();
            if (corner == nullptr)
                return false;

            for (auto& source : juce::Desktop::getInstance().getMouseSources())
                if (source.isDragging() && source.getComponentUnderMouse() == corner)
                    return true;

            return false;
        };

        setConstrainer (&constrainer);
        setResizable (true, true);

        // The content keeps this size at all scales; the window's own size affects only its
        // transform.
        content.setSize (baseWidth, baseHeight);
        sizeToScale (processor.getUiScale());
        lastSettledSize = { getWidth(), getHeight() };
    }

    void CorvaneEditor::sizeToScale (float scale)
    {
        // NaN or infinity from a stored scale falls back to 1. The test comes first because jlimit
        // cannot bring NaN into range.
        const auto s = std::isfinite (scale) ? juce::jlimit (minimumScale, maximumScale, scale) : 1.0f;
        setSize (roundedSize (baseWidth, s), roundedSize (baseHeight, s));
    }

    void CorvaneEditor::setScale (float scale)
    {
        sizeToScale (scale);
    }

    void CorvaneEditor::setSkin (Skin skin)
    {
        auto& settingsFile = userSettings();
        // Anything but studio is stored as instrument, matching the fallback in effectiveSkin. A
        // forced skin still wins when applySkin runs.
        settingsFile.setValue (settings::skinKey, skin == Skin::studio ? settings::studioSkin : settings::instrumentSkin);
        settingsFile.saveIfNeeded();

        applySkin();
        // Called by hand because the size has not changed, so no resize would trigger it, yet the
        // margins in layoutShell depend on the skin.
        content.resized();
        sendLookAndFeelChange();
        content.repaint();
    }

    void CorvaneEditor::refreshMatchChip()
    {
        const auto enabled = processor.isMatchEnabled();

        // After a click on the chip, toggle() has already set isOn before onToggle runs, so the
        // two agree and the glide plays on. They differ when the state changed elsewhere, and then
        // the chip jumps. onToggle does not run from here, so nothing is written back to the
        // processor.
        if (enabled != matchChip.isOn)
        {
            matchChip.isOn = enabled;
            matchChip.stateGlide.jumpTo (enabled ? 1.0f : 0.0f);
            matchChip.repaint();
        }

        const auto label = matchLabel (enabled, processor.getMatchGainDb());

        if (label != matchChip.text)
        {
            matchChip.text = label;
            matchChip.repaint();
        }
    }

    juce::String CorvaneEditor::matchLabel (bool enabled, float gainDb)
    {
        juce::String label ("Match");

        if (! enabled)
            return label;

        // Rounds to half decibels: 2.3 becomes 5 halves and reads "+2.5". The clamp keeps the
        // conversion to int in range, and a non-finite gain counts as 0. Taking the sign from the
        // rounded number means -0.2 reads "0.0" and not "-0.0".
        const auto halves = std::isfinite (gainDb) ? (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, gainDb) * 2.0f) : 0;
        const auto sign = halves > 0 ? "+" : (halves < 0 ? "-" : "");
        return label << " " << sign << juce::String (std::abs (halves) * 0.5, 1);
    }

    void CorvaneEditor::layoutShell (juce::Rectangle<int> r)
    {
        if (palette().skin == Skin::instrument)
        {
            // An area of 900 x 600 gives a plate of 876 x 574 and an inner area of 848 x 566. The
            // 6 px taken off the height leave room for the edge painted below the plate. Header
            // and footer then leave 482 px of height for the product.
            content.plateArea = r.reduced (12, 10);
            content.plateArea.setHeight (juce::jmax (0, content.plateArea.getHeight() - 6));
            r = content.plateArea.reduced (14, 4);
        }
        else
        {
            content.plateArea = {};
        }

        header.setBounds (r.removeFromTop (juce::jmin (r.getHeight(), 52)));
        footer.setBounds (r.removeFromBottom (juce::jmin (r.getHeight(), 32)));
        productArea = r;
        layoutContent (r);
    }

    std::unique_ptr<juce::ComponentTraverser> CorvaneEditor::createKeyboardFocusTraverser()
    {
        return std::make_unique<NoDefaultFocusTraverser>();
    }

    void CorvaneEditor::paint (juce::Graphics& g)
    {
        // Fills the bars beside or below the content when the window's proportions differ from the
        // base size.
        g.fillAll (palette().skin == Skin::material ? letterbox : palette().window);
    }

    float CorvaneEditor::stableRenderScale (float currentScale)
    {
        // While the renderer is switched, the scale from before the switch is returned, so callers
        // do not see it change in the middle of a resize.
        if (! rendererSwitched || frozenRenderScale <= 0.0f)
            frozenRenderScale = currentScale;

        return frozenRenderScale;
    }

    void CorvaneEditor::resized()
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        // The smaller ratio makes the whole content fit. With a base of 1000 x 500, a window of
        // 1200 x 500 gives a scale of 1 and a left offset of 100; floor keeps the offset on whole
        // units.
        const auto s = juce::jmin (h / (float) baseHeight, w / (float) baseWidth);

        if (s > 0.0f)
            content.setTransform (juce::AffineTransform::scale (s).translated (
                std::floor ((w - s * (float) baseWidth) * 0.5f), std::floor ((h - s * (float) baseHeight) * 0.5f)));

        // A zero-sized window keeps the last scale rather than storing one no editor can open at.
        if (s > 0.0f)
            processor.setUiScale (s);

        // Zero until stableRenderScale has been given a positive scale. Sizing before that, as
        // during setup, needs no renderer switch and no settling.
        if (frozenRenderScale <= 0.0f)
            return;

        if (! rendererSwitched)
        {
            rendererSwitched = true;

            if (auto* peer = getPeer())
            {
                const auto engines = peer->getAvailableRenderingEngines();
                const auto software = engines.indexOf (softwareRenderer);
                const auto current = peer->getCurrentRenderingEngine();

                // indexOf gives -1 where the peer offers no software renderer; the engine is then
                // left alone and previousEngine stays unset.
                if (software >= 0 && software != current)
                {
                    previousEngine = current;
                    peer->setCurrentRenderingEngine (software);
                }
            }
        }

        // Each further resize restarts the wait, so settleStep runs 180 ms after the last one.
        settleTimer.startTimer (settleMs);
    }

    void CorvaneEditor::settleStep()
    {
        settleTimer.stopTimer();

        if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        {
            settleTimer.startTimer (settleMs);
            return;
        }

        // The previous pass chose a size of its own. If the parent did not follow, the editor now
        // takes the parent's bounds, and the checks below use that size.
        if (fitPending)
        {
            fitPending = false;

            if (auto* parent = getParentComponent())
                if (getBounds() != parent->getLocalBounds())
                    setBounds (parent->getLocalBounds());
        }

        const Size size { getWidth(), getHeight() };
        const auto aspectError = size.height > 0
            ? std::abs (((double) size.width / size.height) / ((double) baseWidth / baseHeight) - 1.0)
            : 0.0;

        // lastFitSize stops an endless exchange with a host that keeps forcing the same size: the
        // second time, the size is accepted with its wrong proportions.
        if (size.height > 0 && aspectError >= 0.004 && size != lastFitSize)
        {
            lastFitSize = size;
            const auto dw = lastSettledSize.width > 0 ? std::abs ((double) size.width / lastSettledSize.width - 1.0) : 1.0;
            const auto dh = lastSettledSize.height > 0 ? std::abs ((double) size.height / lastSettledSize.height - 1.0) : 0.0;
            // The side that changed more since the last settled size sets the scale. With a base
            // of 1000 x 500, going from that size to 1100 x 500 gives dw 0.1 and dh 0, so the
            // scale is 1.1 and the editor asks for 1100 x 550.
            const auto s = dw >= dh ? (float) size.width / (float) baseWidth : (float) size.height / (float) baseHeight;
            sizeToScale (s);
            fitPending = true;
            // Leaves the software renderer on, since the new size leads back through resized() and
            // another settle pass.
            return;
        }

        lastSettledSize = size;
        // Cleared before the repaint, so that stableRenderScale accepts the current scale again.
        rendererSwitched = false;

        if (auto* peer = getPeer(); peer != nullptr && previousEngine >= 0)
            peer->setCurrentRenderingEngine (previousEngine);

        previousEngine = -1;
        content.repaint();
    }

    void CorvaneEditor::parentSizeChanged()
    {
        // Restarting the timer at each change waits for the parent to come to rest before
        // comparing sizes.
        hostNudgeTimer.startTimer (hostNudgeMs);
    }

    void CorvaneEditor::hostNudgeStep()
    {
        hostNudgeTimer.stopTimer();

        auto* parent = getParentComponent();
        if (parent == nullptr || rendererSwitched)
            return;

        const Size parentSize { parent->getWidth(), parent->getHeight() };

        // Differences of up to 2 px are tolerated, and a given parent size is answered once in a
        // row, so a host that refuses does not start a loop.
        if ((std::abs (parentSize.width - getWidth()) <= 2 && std::abs (parentSize.height - getHeight()) < 3)
            || parentSize == lastNudgeParentSize)
            return;

        // Asks the host once more for the editor's own size.
        lastNudgeParentSize = parentSize;
        const auto w = getWidth(), h = getHeight();
        // Setting an unchanged size does nothing in JUCE, so the height goes up by one and back to
        // produce real size changes.
        setSize (w, h + 1);
        setSize (w, h);
    }
}

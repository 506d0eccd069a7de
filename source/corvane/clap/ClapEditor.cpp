/*
 * Holds a processor's editor in a component that sits in the host's parent window, and converts
 * between host pixels, window units and editor units. A resize by the host goes through
 * adjustedPixelSize() to the editor's setSize(). A resize begun in the editor arrives at
 * componentMovedOrResized(), which asks the host to follow. The flag resizingForHost tells the two
 * apart, so the host's own resize is not echoed back. Both end in fitToEditor(), where the window
 * takes its size from the editor.
 */
#include "ClapEditor.h"

namespace corvane::clap
{
    EditorWindow::EditorWindow (juce::AudioProcessor& p, std::function<void (int, int)> ask)
        : processor (p), editor (p.createEditorIfNeeded()), askHost (std::move (ask))
    {
        setOpaque (true);

        if (editor == nullptr)
            return;

        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        fitToEditor();
    }

    EditorWindow::~EditorWindow()
    {
        if (editor != nullptr)
        {
            // The processor is told while the editor still exists; the unique_ptr deletes it after
            // this body has run.
            editor->removeComponentListener (this);
            processor.editorBeingDeleted (editor.get());
        }
    }

    void EditorWindow::attachTo (void* parentWindow)
    {
        setVisible (false);
        removeFromDesktop();
        addToDesktop (0, parentWindow);
        setVisible (true);

        // A scale the host gave before there was a window: what the window system scales by is known now.
        if (hostScale != 1.0)
            setHostScale (hostScale);
    }

    double EditorWindow::pixelsPerUnit() const
    {
        if (auto* peer = getPeer())
            return peer->getPlatformScaleFactor();

        return 1.0;
    }

    double EditorWindow::pixelsPerEditorUnit() const
    {
        // The widths carry the editor's scale factor: an editor 800 wide in a window 1200 wide, at
        // a platform factor of 1, gives 1.5. An editor without a width would mean dividing by
        // zero.
        return editor->getWidth() > 0 ? pixelsPerUnit() * getWidth() / editor->getWidth() : pixelsPerUnit();
    }

    void EditorWindow::setHostScale (double scale)
    {
        // The negated test also turns away NaN, which scale <= 0.0 would let through.
        if (editor == nullptr || ! (scale > 0.0))
            return;

        // Kept for attachTo(), which applies it again once there is a peer. A host scale of 3 over
        // a platform factor of 1.5 leaves the editor 2 to scale by itself.
        hostScale = scale;
        // What the window system already scales by, the editor does not scale again.
        editor->setScaleFactor ((float) (hostScale / pixelsPerUnit()));
        fitToEditor();
    }

    void EditorWindow::fitToEditor()
    {
        if (editor == nullptr)
            return;

        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (area.getWidth(), area.getHeight());
    }

    juce::Point<int> EditorWindow::getPixelSize() const
    {
        const auto scale = pixelsPerUnit();
        return { juce::roundToInt (getWidth() * scale), juce::roundToInt (getHeight() * scale) };
    }

    juce::Point<int> EditorWindow::adjustedPixelSize (int width, int height) const
    {
        if (editor == nullptr || editor->getWidth() <= 0 || editor->getHeight() <= 0)
            return getPixelSize();

        // From host pixels to the editor's own units and back.
        const auto toEditor = pixelsPerEditorUnit();
        auto w = width / toEditor, h = height / toEditor;

        if (auto* constrainer = editor->getConstrainer())
        {
            if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
            {
                // The largest size of the editor's aspect inside what the host offers.
                if (w / ratio <= h)
                    h = w / ratio;
                else
                    w = h * ratio;

                // One factor for both sides, so the limits cannot break the aspect. At ratio 2, an
                // offer of 1000 by 400 has become 800 by 400; a maximum of 600 by 300 then gives
                // 0.75, so 600 by 300.
                const auto scale = juce::jlimit (juce::jmax ((double) constrainer->getMinimumWidth() / w, (double) constrainer->getMinimumHeight() / h),
                                                 juce::jmin ((double) constrainer->getMaximumWidth() / w, (double) constrainer->getMaximumHeight() / h),
                                                 1.0);
                w *= scale;
                h = w / ratio;
            }
            else
            {
                w = juce::jlimit ((double) constrainer->getMinimumWidth(), (double) constrainer->getMaximumWidth(), w);
                h = juce::jlimit ((double) constrainer->getMinimumHeight(), (double) constrainer->getMaximumHeight(), h);
            }
        }

        // Rounding to whole editor units first gives a size the editor can really take: at 3
        // pixels a unit, 100 pixels become 33 units and come back as 99.
        return { juce::roundToInt (juce::roundToInt (w) * toEditor), juce::roundToInt (juce::roundToInt (h) * toEditor) };
    }

    void EditorWindow::setPixelSize (int width, int height)
    {
        if (editor == nullptr)
            return;

        const auto adjusted = adjustedPixelSize (width, height);
        // Read before setSize(), because it comes from the two current widths, which disagree
        // until fitToEditor() has run.
        const auto toEditor = pixelsPerEditorUnit();
        const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
        editor->setSize (juce::roundToInt (adjusted.x / toEditor), juce::roundToInt (adjusted.y / toEditor));
        fitToEditor();
    }

    juce::Point<int> EditorWindow::aspect() const
    {
        // A fixed ratio of 1.5 goes out as 15000 to 10000.
        if (editor != nullptr)
            if (auto* constrainer = editor->getConstrainer())
                if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
                    return { juce::roundToInt (ratio * 10000.0), 10000 };

        return { juce::jmax (1, getWidth()), juce::jmax (1, getHeight()) };
    }

    void EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
    {
        if (! wasResized)
            return;

        fitToEditor();

        // The editor's own resizer or scale menu: the host's window follows.
        if (! resizingForHost && askHost != nullptr)
        {
            const auto size = getPixelSize();
            askHost (size.x, size.y);
        }
    }
}

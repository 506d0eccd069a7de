#pragma once

#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"
#include "width/editor/WidthEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace width::test
{
    // A processor in a private home with its editor open, as a host has it after "show editor".
    struct OpenEditor
    {
        explicit OpenEditor (std::function<void (WidthProcessor&)> beforeOpening = {})
        {
            if (beforeOpening)
                beforeOpening (processor);

            editor.reset (dynamic_cast<WidthEditor*> (processor.createEditorIfNeeded()));
        }

        ~OpenEditor()
        {
            if (editor != nullptr)
                processor.editorBeingDeleted (editor.get());
        }

        void close()
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        testing_support::SandboxHome home;
        WidthProcessor processor;
        std::unique_ptr<WidthEditor> editor;
    };

    // Where a component sits in the editor's content, in base (820 x 560) coordinates.
    inline juce::Rectangle<int> inContent (WidthEditor& editor, juce::Component& component)
    {
        return editor.getContent().getLocalArea (component.getParentComponent(), component.getBounds());
    }
}

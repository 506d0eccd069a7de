// Menus on a display whose window manager gives focus to whatever window the pointer is over (the test
// display's twm, like i3 and many Linux set-ups): the real pointer moves onto an open menu and its submenu.
#include "support/PointerFocus.h"
#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"
#include "width/editor/WidthEditor.h"

#include <gtest/gtest.h>

namespace
{
    void dispatchFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    void collectMenus (juce::Component& component, std::vector<juce::Component*>& menus)
    {
        if (! component.isShowing())
            return;

        if (auto* handler = component.getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
            menus.push_back (&component);

        for (auto* child : component.getChildren())
            collectMenus (*child, menus);
    }

    // Every menu showing, whether a window of its own or inside the editor's window.
    std::vector<juce::Component*> openMenus()
    {
        std::vector<juce::Component*> menus;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            collectMenus (*desktop.getComponent (i), menus);

        return menus;
    }

    // A menu's entry by its text, as screen readers find it.
    juce::Component* entryNamed (juce::Component& menu, const juce::String& text)
    {
        for (auto* child : menu.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return child;

            if (auto* found = entryNamed (*child, text))
                return found;
        }

        return nullptr;
    }

}

TEST (MenusUnderAnyFocusPolicy, theSettingsMenuAndItsSubmenuStayOpenWhileThePointerMovesOntoThem)
{
    ASSERT_TRUE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr) << "needs the test display";

    testing_support::SandboxHome home;
    width::WidthProcessor processor;
    std::unique_ptr<width::WidthEditor> editor (dynamic_cast<width::WidthEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);

    // A normal window, managed by the window manager like a host's plug-in window.
    editor->setTopLeftPosition (60, 60);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    dispatchFor (600);

    // One try of the whole move. The suite runs this test alone on its display; should another window
    // still take the focus in the middle of a try, that try is repeated.
    const auto tryMenus = [&]() -> juce::String
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchFor (100);

        if (! testing_support::focusByPointer (*editor))
            return "the window manager did not give the window the focus";

        // The button's own action, so no synthetic mouse state mixes with the real pointer.
        editor->getHeader().getSettingsButton().onClick();
        dispatchFor (300);

        auto menus = openMenus();
        if (menus.size() != 1)
            return "the settings menu did not open";

        // Onto its first entry, "Interface size": the menu stays and its submenu opens beside it.
        const auto menuArea = menus.front()->getScreenBounds();
        auto* sizes = entryNamed (*menus.front(), "Interface size");
        if (sizes == nullptr)
            return "no \"Interface size\" entry";

        testing_support::movePointerTo (sizes->getScreenBounds().getCentre());

        // The submenu opens after a hover delay, which a loaded machine stretches.
        for (int waited = 0; waited < 3000 && openMenus().size() == 1; waited += 100)
            dispatchFor (100);

        menus = openMenus();

        if (menus.size() != 2)
            return "the menu closed, or its submenu did not open, when the pointer moved onto it";

        // Onto the submenu: both stay.
        const auto submenu = std::find_if (menus.begin(), menus.end(), [&] (auto* menu) { return menu->getScreenBounds() != menuArea; });
        if (submenu == menus.end())
            return "no submenu beside the menu";

        testing_support::movePointerTo ((*submenu)->getScreenBounds().getCentre());
        return openMenus().size() == 2 ? juce::String() : juce::String ("the submenu closed under the pointer");
    };

    juce::String failure;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        failure = tryMenus();

        // Still holding the focus, a failure is ours: no other window explains it.
        if (failure.isEmpty() || juce::Process::isForegroundProcess())
            break;
    }

    EXPECT_TRUE (failure.isEmpty()) << failure;

    juce::PopupMenu::dismissAllActiveMenus();
    dispatchFor (100);
    editor->removeFromDesktop();
    processor.editorBeingDeleted (editor.get());
}

// What the bundle and the .clap do to the process's X error handler: JUCE installs none outside a
// standalone app, and Xlib's default one exits on the first error, as a query on another client's
// window that has just vanished gives one.
#include "clap/ClapEditorWindow.h"
#include "clap/ClapHost.h"
#include "support/BundleHost.h"
#include "support/SandboxHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
// After JUCE: Xlib's macros (None, Bool...) would clash with its names.
#include <X11/Xlib.h>

namespace
{
    int errorsSeen = 0;

    int countingHandler (Display*, XErrorEvent*)
    {
        ++errorsSeen;
        return 0;
    }

    XErrorHandler currentHandler()
    {
        const auto handler = XSetErrorHandler (countingHandler);
        XSetErrorHandler (handler);
        return handler;
    }

    XErrorHandler xlibDefault()
    {
        const auto handler = XSetErrorHandler (nullptr);
        const auto defaultHandler = XSetErrorHandler (handler);
        return defaultHandler;
    }

    // A window of another client, destroyed before our query reaches the server: BadWindow, as in
    // JUCE's focus check when another process's window goes meanwhile.
    void queryAVanishedWindow()
    {
        auto* other = XOpenDisplay (nullptr);
        auto* ours = XOpenDisplay (nullptr);
        ASSERT_NE (other, nullptr);
        ASSERT_NE (ours, nullptr);

        const auto window = XCreateSimpleWindow (other, DefaultRootWindow (other), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (other, window);
        XSync (other, False);

        Window root {}, parent {};
        Window* children = nullptr;
        unsigned int count = 0;
        EXPECT_EQ (XQueryTree (ours, window, &root, &parent, &children, &count), 0);
        if (children != nullptr)
            XFree (children);

        XCloseDisplay (ours);
        XCloseDisplay (other);
    }

    // Puts the test process's handler back however a test ends.
    struct KeptHandler
    {
        ~KeptHandler() { XSetErrorHandler (handler); }
        XErrorHandler handler = currentHandler();
    };

    // An open editor of one format, in a window on the test display as a DAW shows it.
    using Editor = std::shared_ptr<void>;

    Editor openVst3Editor()
    {
        auto bundle = std::make_shared<testing_support::BundleHost>();
        auto instance = std::shared_ptr<juce::AudioPluginInstance> (bundle->load (48000.0, 256));
        if (instance == nullptr)
            return {};

        std::shared_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return {};

        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        // The editor goes before its instance, and the instance before the module.
        return std::make_shared<std::tuple<std::shared_ptr<void>, std::shared_ptr<void>, std::shared_ptr<void>>> (
            editor, instance, bundle);
    }

    Editor openClapEditor()
    {
        struct Open
        {
            clapHost::Library library;
            std::optional<clapHost::Host> host;
            clapHost::EditorWindow window;
            const clap_plugin_gui* gui = nullptr;

            ~Open()
            {
                if (gui != nullptr)
                {
                    gui->destroy (host->plugin);
                    host->pump (100);
                }
            }
        };

        auto open = std::make_shared<Open>();
        if (! open->library.isLoaded())
            return {};

        open->host.emplace (open->library);
        const auto* gui = open->host->extension<clap_plugin_gui> (CLAP_EXT_GUI);
        if (gui == nullptr || ! gui->create (open->host->plugin, clapHost::windowApi, false))
            return {};

        open->gui = gui;
        auto parent = open->window.window();
        if (! gui->set_parent (open->host->plugin, &parent) || ! gui->show (open->host->plugin))
            return {};

        open->host->pump (100);
        return open;
    }

    struct Format
    {
        const char* name;
        Editor (*open)();
    };

    const Format formats[] = { { "VST3", openVst3Editor }, { "CLAP", openClapEditor } };
}

// The test process is the host here: its own handler lets another program's vanished window pass.
TEST (QuietXErrors, aTestProcessOutlivesAQueryOnAVanishedWindow)
{
    EXPECT_NE (currentHandler(), xlibDefault());

    queryAVanishedWindow();
    SUCCEED() << "still running";
}

// A host's handler stays the process's and sees the errors; Xlib's default gives way to a quiet one
// while an editor is open and is back once it closes, so the module leaves nothing behind to unload.
TEST (QuietXErrors, theEditorsKeepAHostsHandlerAndQuietXlibsDefaultWhileOpen)
{
    const testing_support::SandboxHome home;
    const KeptHandler kept;

    struct Case
    {
        const char* process;
        XErrorHandler handler; // null: Xlib's default
    };

    const Case cases[] = { { "a host's handler", countingHandler }, { "Xlib's default", nullptr } };

    for (const auto& format : formats)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (format.name) + ", " + c.process);
            XSetErrorHandler (c.handler);
            const auto before = currentHandler();
            errorsSeen = 0;
            {
                const auto editor = format.open();
                ASSERT_NE (editor, nullptr);

                if (c.handler != nullptr)
                    EXPECT_EQ (currentHandler(), c.handler);
                else
                    EXPECT_NE (currentHandler(), xlibDefault());

                // With Xlib's default in place this would end the process.
                queryAVanishedWindow();
                EXPECT_EQ (errorsSeen, c.handler != nullptr ? 1 : 0);
            }
            EXPECT_EQ (currentHandler(), before) << "once the editor is closed";
        }
}
#endif

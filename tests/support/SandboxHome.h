#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support
{
    // A fresh, empty home folder for the test's lifetime: JUCE reads $HOME at every special-location
    // lookup, so documents, settings and the trash all land in here and never in the user's own.
    class SandboxHome
    {
    public:
        SandboxHome()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vornel-home-" + juce::Uuid().toString())),
              savedHome (read ("HOME")),
              savedDataHome (read ("XDG_DATA_HOME"))
        {
            folder.createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_DATA_HOME");
        }

        ~SandboxHome()
        {
            restore ("HOME", savedHome);
            restore ("XDG_DATA_HOME", savedDataHome);
            folder.deleteRecursively();
        }

        const juce::File& home() const noexcept { return folder; }
        juce::File documents() const { return folder.getChildFile ("Documents"); }
        juce::File widthRoot() const { return documents().getChildFile ("Ostrelle/Width"); }
        juce::File presets() const { return widthRoot().getChildFile ("Presets"); }

    private:
        static std::optional<std::string> read (const char* name)
        {
            if (auto* value = std::getenv (name))
                return std::string (value);

            return std::nullopt;
        }

        static void restore (const char* name, const std::optional<std::string>& value)
        {
            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        juce::File folder;
        std::optional<std::string> savedHome, savedDataHome;

        JUCE_DECLARE_NON_COPYABLE (SandboxHome)
    };

    // Lets asynchronous change messages (and timers) run.
    inline void dispatchMessages (int milliseconds = 5)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

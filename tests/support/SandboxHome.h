#pragma once

#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support
{
    // The user's documents, settings and trash, kept apart from the real ones for the test's lifetime.
    // Linux: a fresh, empty home folder (JUCE reads $HOME at every special-location lookup).
    // Windows: the folders come from the shell, so the maker's folders in Documents and %APPDATA% are
    // moved aside for the test and put back afterwards; home() is a fresh scratch folder.
    class SandboxHome
    {
    public:
        SandboxHome();
        ~SandboxHome();

        const juce::File& home() const noexcept { return folder; }
        juce::File documents() const;
        juce::File widthRoot() const { return documents().getChildFile ("Ostrelle/Width"); }
        juce::File presets() const { return widthRoot().getChildFile ("Presets"); }
        // Where the settings file lives: ~/.config/Ostrelle, or Ostrelle in %APPDATA%.
        juce::File settingsFolder() const;

        // The file of that name was moved into the desktop's trash (recycle bin) while this sandbox stood.
        bool isInTrash (const juce::String& fileName) const;

    private:
        juce::File folder;
        std::optional<std::string> savedHome, savedDataHome;
        std::vector<std::pair<juce::File, juce::File>> setAside;
        juce::Array<juce::File> trashBefore;
        int recycledBefore = 0;

        JUCE_DECLARE_NON_COPYABLE (SandboxHome)
    };
}

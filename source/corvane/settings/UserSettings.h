#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace corvane
{
    // The maker's per-user settings, shared by every instance and product in the process. Created on first
    // use, destroyed when the module unloads. Writers call saveIfNeeded after setValue.
    juce::PropertiesFile& userSettings();

    namespace settings
    {
        inline constexpr const char* skinKey = "skin";
        inline constexpr const char* studioSkin = "dark";
        inline constexpr const char* instrumentSkin = "instrument";

        juce::PropertiesFile::Options options();

        // On Linux the XDG config folder (~/.config/Ostrelle/settings.xml) rather than JUCE's default in the
        // root of the home folder; elsewhere the documented location from the options.
        juce::File location();

        // A settings object on the current location. A file that cannot be read safely is set aside next
        // to it (kept, not deleted) and the settings start empty.
        std::unique_ptr<juce::PropertiesFile> open();
    }
}

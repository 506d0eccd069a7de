#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace corvane
{
    // Names in the state tree, the stored state and preset files.
    namespace stateIds
    {
        inline constexpr const char* root = "CORVANE_STATE";
        inline constexpr const char* snapshot = "SNAPSHOT";
        inline constexpr const char* abCompare = "AB_COMPARE";
        inline constexpr const char* param = "PARAM";
        inline constexpr const char* id = "id";
        inline constexpr const char* value = "value";
        inline constexpr const char* active = "active";
        inline constexpr const char* stateVersion = "stateVersion";
        inline constexpr const char* savedBy = "savedBy";
        inline constexpr const char* presetName = "presetName";
        inline constexpr const char* uiScale = "uiScale";
        inline constexpr const char* mirelFinish = "mirelFinish";
        inline constexpr const char* bypass = "bypass";
    }

    inline constexpr int currentStateVersion = 1;

    // The first "PARAM" child of the tree with that "id"; invalid when there is none.
    juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& parameterId);

    // The product version written as "savedBy" into stored states and preset files.
    juce::String productVersion();

    // The maker's name, which is also the folder of its presets and settings.
    juce::String makerName();

    // Per-instance properties of the live state tree. None of them is undoable.
    namespace instance
    {
        juce::String presetName (const juce::ValueTree& state); // "Default" when absent
        void setPresetName (juce::ValueTree state, const juce::String& name);

        float uiScale (const juce::ValueTree& state); // 1 when absent or not a positive number
        void setUiScale (juce::ValueTree state, float scale);

        int mirelFinish (const juce::ValueTree& state); // 1 (purple) when absent
        void setMirelFinish (juce::ValueTree state, int finish);
    }
}

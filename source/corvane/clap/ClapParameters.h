#pragma once

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvane::clap
{
    // The one table from a processor's parameters to what a CLAP host sees of them. A parameter's CLAP id
    // is the id the VST3 gives it, the hash of its JUCE parameter ID with the top bit clear, so it never
    // changes with the order and a host that maps one format onto the other finds the same ids. Values
    // are in the parameter's own units: Hz, dB, %, a choice's index, 0 or 1 for a switch.
    class ParameterTable
    {
    public:
        struct Entry
        {
            juce::RangedAudioParameter* parameter = nullptr;
            int index = 0; // the processor's own index
            clap_id id = CLAP_INVALID_ID;
            clap_param_info_flags flags = 0;
        };

        explicit ParameterTable (juce::AudioProcessor& processor);

        static clap_id idFor (const juce::String& parameterId) noexcept;

        size_t size() const noexcept { return entries.size(); }
        const Entry& operator[] (size_t position) const noexcept { return entries[position]; }
        // Audio thread too: a search through a table sorted at construction.
        const Entry* find (clap_id id) const noexcept;
        const Entry* findById (const juce::String& parameterId) const noexcept;
        const Entry* findByIndex (int index) const noexcept;
        size_t positionOf (const Entry& entry) const noexcept { return (size_t) (&entry - entries.data()); }

        void describe (size_t position, clap_param_info_t& info) const;
        static double plainValue (const Entry& entry) noexcept;
        static float normalised (const Entry& entry, double plain) noexcept;
        static bool isModulatable (const Entry& entry) noexcept { return (entry.flags & CLAP_PARAM_IS_MODULATABLE) != 0; }

        // The same texts as the VST3, both ways.
        static bool toText (const Entry& entry, double plain, char* text, uint32_t size);
        static bool fromText (const Entry& entry, const char* text, double& plain);

    private:
        std::vector<Entry> entries;  // host order
        std::vector<std::pair<clap_id, size_t>> byId; // (id, position), sorted by id
    };
}

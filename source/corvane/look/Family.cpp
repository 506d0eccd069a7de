/*
 * Looks up the display category and the icon for an effect's short name. Both lookups compare
 * exact text and have a fallback, so an unknown name still gives something to show. They expect
 * different cases: categoryFor matches the table's capitalised names, iconFor the lower-case form.
 */
#include "Family.h"

#include <utility>

namespace corvane
{
    namespace
    {
        constexpr std::pair<const char*, const char*> family[] = {
            { "Width", "Stereo Imager" },
            { "Comp", "Compressor" },
            { "Limit", "Limiter" },
            { "Gate", "Noise Gate" },
            { "EQ", "Equalizer" },
            { "Verb", "Reverb" },
            { "Echo", "Delay" },
            { "Drive", "Saturator" },
            { "Clip", "Clipper" },
            { "DeEss", "De-Esser" },
            { "Shape", "Transient Shaper" },
            { "Chorus", "Chorus" },
            { "Phase", "Phaser" },
            { "Pitch", "Pitch Shifter" },
            { "Tape", "Tape Machine" },
        };
        // Stops the build when a row is added or removed without changing this count too.
        static_assert (std::size (family) == 15);

        // A horizontal line with an arrowhead at each end, crossed by a vertical bar at x = 12,
        // the middle of the box. Each startNewSubPath lifts the pen, so the strokes stay separate.
        juce::Path widthIcon()
        {
            juce::Path p;
            p.startNewSubPath (3.0f, 12.0f);
            p.lineTo (21.0f, 12.0f);
            p.startNewSubPath (6.2f, 8.8f);
            p.lineTo (3.0f, 12.0f);
            p.lineTo (6.2f, 15.2f);
            p.startNewSubPath (17.8f, 8.8f);
            p.lineTo (21.0f, 12.0f);
            p.lineTo (17.8f, 15.2f);
            p.startNewSubPath (12.0f, 6.0f);
            p.lineTo (12.0f, 18.0f);
            return p;
        }

        // The framework mark: a ring crossed by a rising stroke.
        juce::Path frameworkMark()
        {
            juce::Path p;
            p.addEllipse (4.0f, 4.0f, 16.0f, 16.0f);
            p.startNewSubPath (7.5f, 16.5f);
            p.lineTo (16.5f, 7.5f);
            return p;
        }
    }

    juce::String categoryFor (const juce::String& shortName)
    {
        for (const auto& [name, category] : family)
            if (shortName == name)
                return category;

        // Reached for a name not in the table, including one in the wrong case: "width" comes back
        // as "width", not "Stereo Imager".
        return shortName;
    }

    juce::Path iconFor (const juce::String& lowerCaseShortName)
    {
        if (lowerCaseShortName == "width")
            return widthIcon();

        return frameworkMark();
    }
}

/*
 * Puts a label into display capitals: splits it at spaces, upper-cases the words that keepsItsCase
 * turns down, and joins them again with spaces.
 */
#include "LabelCaps.h"

namespace corvane
{
    namespace
    {
        bool keepsItsCase (const juce::String& word)
        {
            static const juce::StringArray units { "dB", "Hz", "kHz", "dBTP", "LUFS", "LU" };

            if (units.contains (word))
                return true;

            const auto letters = word.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            // "A/B" leaves the letters AB and stays as it is, while "Gain" differs from GAIN and
            // is raised.
            return letters.isNotEmpty() && letters.length() <= 4 && letters == letters.toUpperCase();
        }
    }

    juce::String labelCaps (const juce::String& text)
    {
        juce::StringArray words;
        words.addTokens (text, " ", {});

        for (auto& word : words)
            if (! keepsItsCase (word))
                word = word.toUpperCase();

        return words.joinIntoString (" ");
    }
}

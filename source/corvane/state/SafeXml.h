#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Reading XML that came from outside: host blobs, preset files, the settings file.
// JUCE's parser and ValueTree::fromXml assert on some malformed input (names starting with a digit,
// invalid UTF-8, text nodes in a tree), so everything is screened first and refused when it would.
namespace corvane::xml
{
    // True when JUCE can parse the text without tripping an assertion: one root element, valid names,
    // known entities, at most 64 levels deep. Stricter than XML, never looser.
    bool isSafeToParse (const juce::String& text);

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // The file's text (UTF-8 with or without a byte order mark, UTF-16 with one), screened and parsed.
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    // The text of a file of ours (a preset, the settings, the favourites) by the same rules, unparsed;
    // nothing when it is not such text or too large to be one.
    std::optional<juce::String> readFileText (const juce::File& file);

    // What AudioProcessor::getXmlFromBinary reads, read and screened by our rules: strict UTF-8.
    std::unique_ptr<juce::XmlElement> fromHostBlob (const void* data, int sizeInBytes);

    // ValueTree::fromXml without text nodes, which a tree cannot hold.
    juce::ValueTree toTree (const juce::XmlElement& xml);
}

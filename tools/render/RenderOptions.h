#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace render
{
    // Process exit codes; the usage text lists them.
    enum ExitCode
    {
        exitOk = 0,
        exitUsage = 1,
        exitInput = 2,
        exitOutput = 3,
        exitInterrupted = 130
    };

    enum class FileFormat
    {
        wav,
        aiff,
        flac
    };

    // One --set as typed: the parameter ID and the value text, both still unchecked.
    struct ParameterSetting
    {
        juce::String id;
        juce::String value;
    };

    enum class Action
    {
        render,
        showHelp,
        showVersion
    };

    struct RenderOptions
    {
        Action action = Action::render;
        juce::File input;
        juce::File output; // none: named after the input, beside it
        juce::String preset;
        std::vector<ParameterSetting> settings; // in command-line order, applied after the preset
        int blockSize = 512;
        std::optional<FileFormat> format;
        std::optional<int> bits;
        bool tail = false;
        bool force = false;
        bool quiet = false;
    };

    inline constexpr int minBlockSize = 1;
    inline constexpr int maxBlockSize = 65536;

    struct ParsedOptions
    {
        RenderOptions options;
        juce::String error; // empty when the command line was understood

        bool ok() const noexcept { return error.isEmpty(); }
    };

    // Reads the arguments after the program name; relative paths resolve against workingDirectory.
    ParsedOptions parseOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

    // The --help text. The parameter table and preset names come from the processor so they never drift.
    juce::String usageText (const juce::String& parameterTable, const juce::StringArray& presetNames);

    std::optional<FileFormat> formatNamed (const juce::String& name);
    juce::String formatName (FileFormat format);
}

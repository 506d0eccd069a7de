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
        exitPreset = 4,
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
        juce::Array<juce::File> inputs;
        juce::File input;        // the one file a render is for (one of inputs)
        juce::File output;       // none: named after the input, beside it or in outputFolder
        juce::File outputFolder; // several inputs: -o names the folder their renders go to
        juce::String preset;
        std::vector<ParameterSetting> settings; // in command-line order, applied after the preset
        int blockSize = 512;
        std::optional<FileFormat> format;
        std::optional<int> bits;
        bool tail = false;
        bool force = false;
        bool quiet = false;
        bool analyze = false; // measure and report; writes a render only when -o is given
        bool json = false;    // the report as one JSON document
        int jobs = 1;         // files rendered at once
    };

    inline constexpr int maxJobs = 64;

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

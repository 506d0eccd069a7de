/*
 * Turns the command line into a checked set of options, or into one error message, and builds the
 * usage text. parseOptions walks the arguments once through ArgumentReader, storing options as
 * they come and collecting input names. Checks that depend on several arguments wait until the
 * walk is over, so the order of options does not matter to them. Paths are made absolute against
 * the given working folder, and the first problem ends the parsing.
 */
#include "RenderOptions.h"

namespace render
{
    namespace
    {
        struct FormatName
        {
            FileFormat format;
            const char* name;
        };

        // Read in both directions, by formatNamed and by formatName. A new FileFormat needs a row
        // here, or formatName runs into its assertion.
        constexpr FormatName formatNames[] = { { FileFormat::wav, "wav" }, { FileFormat::aiff, "aiff" }, { FileFormat::flac, "flac" } };

        // Signs, spaces and decimals are refused along with empty text, so "-1" and "1.5" give
        // nothing, while "0512" gives 512. Range checks are left to the caller.
        std::optional<int> parseWholeNumber (const juce::String& text)
        {
            // Up to six digits: enough for every option and no overflow in getIntValue.
            if (text.isEmpty() || text.length() > 6 || ! text.containsOnly ("0123456789"))
                return std::nullopt;

            return text.getIntValue();
        }

        // When error is set, file is left empty and must not be used.
        struct ResolvedPath
        {
            juce::File file;
            juce::String error; // empty when the path was understood
        };

        // A path as typed, against the working folder. JUCE's own reading asserts on a backslash outside
        // Windows, expands a leading "~" the shell left alone (to a user's home, or to nothing) and reads
        // "/../x" against the working folder: such paths are refused, and ".." is resolved here, as the
        // system does (above the root is the root).
        ResolvedPath resolvePath (const juce::File& workingDirectory, const juce::String& typed)
        {
           #if JUCE_WINDOWS
            return { workingDirectory.getChildFile (typed), {} };
           #else
            if (typed.containsChar ('\\'))
                return { {}, "'" + typed + "': a backslash is no folder separator here; write paths with '/'" };

            if (typed.startsWithChar ('~'))
                return { {}, "'" + typed + "': '~' is the shell's to expand; write the path without quotes or in full" };

            juce::StringArray parts;
            // The empty last argument turns off quote handling, so a quotation mark in a folder
            // name is an ordinary character. A relative path gets the working folder in front
            // first, so its ".." parts can climb out of that folder.
            parts.addTokens (typed.startsWithChar ('/') ? typed : workingDirectory.getFullPathName() + "/" + typed, "/", {});
            juce::StringArray kept;

            // With the working folder /data/in, "../out/./a.wav" splits into data, in, .., out, .
            // and a.wav: ".." removes "in", "." is skipped, and /data/out/a.wav remains. Empty
            // parts from a leading or doubled slash are dropped as well.
            for (const auto& part : parts)
            {
                if (part == "..")
                {
                    // With nothing left to remove, ".." has no effect, so "/../x" becomes "/x".
                    if (! kept.isEmpty())
                        kept.remove (kept.size() - 1);
                }
                else if (part.isNotEmpty() && part != ".")
                    kept.add (part);
            }

            return { juce::File ("/" + kept.joinIntoString ("/")), {} };
           #endif
        }

        // Walks the arguments; "--name=value" and "--name value" are both accepted.
        class ArgumentReader
        {
        public:
            // Only a reference is kept, so the array must outlive the reader.
            explicit ArgumentReader (const juce::StringArray& args) : arguments (args) {}

            bool atEnd() const noexcept { return index >= arguments.size(); }

            // Call only while atEnd() is false. An inline value is split off and held for
            // takeValue(), and the name is returned without it.
            juce::String next()
            {
                auto argument = arguments[index++];
                // Drops a value that belonged to the previous argument, so it cannot be taken for
                // this one's.
                inlineValue.reset();

                // The split is at the first "=", so "--set=width=120" gives "--set" and the value
                // "width=120". Short options are not split: "-o=x" stays whole and is later
                // reported as unknown.
                if (argument.startsWith ("--") && argument.containsChar ('='))
                {
                    inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
                    argument = argument.upToFirstOccurrenceOf ("=", false, false);
                }

                return argument;
            }

            // Lets the caller refuse a value on a switch, as in "--tail=1", which would otherwise
            // be ignored.
            bool hasInlineValue() const noexcept { return inlineValue.has_value(); }

            // The inline value comes first; without one the next argument is consumed as it
            // stands, even if it starts with a dash. Nothing is returned when the arguments have
            // run out. "--name=" gives an empty text, which is not the same as no value.
            std::optional<juce::String> takeValue()
            {
                if (inlineValue.has_value())
                    return std::exchange (inlineValue, std::nullopt);

                if (atEnd())
                    return std::nullopt;

                return arguments[index++];
            }

        private:
            const juce::StringArray& arguments;
            int index = 0;
            std::optional<juce::String> inlineValue;
        };
    }

    // Ignores case but needs the full name from the table, so "WAV" is accepted and "aif" is not.
    std::optional<FileFormat> formatNamed (const juce::String& name)
    {
        for (const auto& entry : formatNames)
            if (name.equalsIgnoreCase (entry.name))
                return entry.format;

        return std::nullopt;
    }

    juce::String formatName (FileFormat format)
    {
        for (const auto& entry : formatNames)
            if (entry.format == format)
                return entry.name;

        // Reached only when a format has no row in the table; builds without assertions return an
        // empty text.
        jassertfalse;
        return {};
    }

    // An error text in the result means the options are only partly filled and must not be used.
    // Help and version return at once, before the check for inputs, so they work without any file.
    ParsedOptions parseOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
    {
        ParsedOptions parsed;
        auto& options = parsed.options;
        // Names are kept as typed here and resolved after the walk, so a later bad option is
        // reported before a bad input path.
        juce::StringArray inputs;
        ArgumentReader reader (arguments);
        bool optionsEnded = false;

        // Returns a copy of the result with the message set, so a failing branch can end the
        // parsing in one statement.
        const auto fail = [&parsed] (const juce::String& message)
        {
            parsed.error = message;
            return parsed;
        };

        while (! reader.atEnd())
        {
            const auto argument = reader.next();

            // A lone "-" counts as an input name, not as an option.
            if (optionsEnded || argument == "-" || ! argument.startsWithChar ('-'))
            {
                inputs.add (argument);
                continue;
            }

            if (argument == "--")
            {
                // From here on arguments are taken as inputs, so a file named "-x.wav" can be
                // given.
                optionsEnded = true;
                continue;
            }

            if (argument == "-h" || argument == "--help")
            {
                // Later arguments are not looked at, but a mistake before this one has already
                // been reported.
                options.action = Action::showHelp;
                return parsed;
            }

            if (argument == "--version")
            {
                options.action = Action::showVersion;
                return parsed;
            }

            // This list and the chain below must be kept in step: the final else stands for -q and
            // --quiet, so a switch added only here would turn on quiet.
            const auto isSwitch = argument == "--tail" || argument == "--force" || argument == "-q" || argument == "--quiet"
                               || argument == "--analyze" || argument == "--json";

            if (isSwitch)
            {
                if (reader.hasInlineValue())
                    return fail (argument + " takes no value");

                if (argument == "--tail")
                    options.tail = true;
                else if (argument == "--force")
                    options.force = true;
                else if (argument == "--analyze")
                    options.analyze = true;
                else if (argument == "--json")
                    options.json = true;
                else
                    options.quiet = true;

                continue;
            }

            // The same holds for options with values: the last branch parses --bits, so a name
            // added here without its own branch would be read as a bit depth.
            const auto takesValue = argument == "-o" || argument == "--output" || argument == "--preset" || argument == "--set"
                                 || argument == "--block" || argument == "--format" || argument == "--bits" || argument == "--jobs";

            if (! takesValue)
                return fail ("unknown option '" + argument + "'");

            const auto value = reader.takeValue();

            // Covers both a missing value at the end of the line and an empty one such as
            // "--preset=". An empty preset name therefore cannot be given explicitly.
            if (! value.has_value() || value->isEmpty())
                return fail (argument + " needs a value");

            if (argument == "-o" || argument == "--output")
            {
                const auto output = resolvePath (workingDirectory, *value);

                if (output.error.isNotEmpty())
                    return fail (argument + " " + output.error);

                options.output = output.file;
            }
            else if (argument == "--preset")
            {
                options.preset = *value;
            }
            else if (argument == "--set")
            {
                // Only the first "=" separates, and blanks around both halves are trimmed: "width
                // = 50" gives "width" and "50". An empty value passes here and is refused by
                // applySetting, which can name what the parameter expects.
                const auto id = value->upToFirstOccurrenceOf ("=", false, false).trim();
                const auto text = value->fromFirstOccurrenceOf ("=", false, false).trim();

                if (! value->containsChar ('=') || id.isEmpty())
                    return fail ("--set expects ID=VALUE, got '" + *value + "'");

                // Repeated IDs are kept in the order typed, not merged.
                options.settings.push_back ({ id, text });
            }
            else if (argument == "--block")
            {
                const auto size = parseWholeNumber (*value);

                if (! size.has_value() || *size < minBlockSize || *size > maxBlockSize)
                    return fail ("--block must be a whole number from " + juce::String (minBlockSize) + " to "
                                 + juce::String (maxBlockSize) + ", got '" + *value + "'");

                options.blockSize = *size;
            }
            else if (argument == "--format")
            {
                // Stored before the check; an unknown name leaves it empty, and the error below
                // ends the parsing.
                options.format = formatNamed (*value);

                if (! options.format.has_value())
                    return fail ("--format must be wav, aiff or flac, got '" + *value + "'");
            }
            else if (argument == "--jobs")
            {
                const auto jobs = parseWholeNumber (*value);

                if (! jobs.has_value() || *jobs < 1 || *jobs > maxJobs)
                    return fail ("--jobs must be a whole number from 1 to " + juce::String (maxJobs) + ", got '" + *value + "'");

                options.jobs = *jobs;
            }
            else
            {
                const auto bits = parseWholeNumber (*value);

                // An empty optional differs from each of the three numbers, so text that is no
                // whole number fails here too, without a separate check.
                if (bits != 16 && bits != 24 && bits != 32)
                    return fail ("--bits must be 16, 24 or 32, got '" + *value + "'");

                options.bits = bits;
            }
        }

        if (inputs.isEmpty())
            return fail ("no input file given");

        // Checked after the walk so that --json may come before --analyze.
        if (options.json && ! options.analyze)
            return fail ("--json writes the --analyze report; add --analyze");

        for (const auto& name : inputs)
        {
            const auto input = resolvePath (workingDirectory, name);

            if (input.error.isNotEmpty())
                return fail ("input " + input.error);

            options.inputs.add (input.file);
        }

        // The first input is also stored alone, for the case of a single file. The list is not
        // empty here, as that was refused above.
        options.input = options.inputs.getFirst();

        // Several renders need a folder to go to, not one file name for all of them.
        if (options.inputs.size() > 1 && options.output != juce::File())
        {
            // The folder must exist already; it is not created here. An empty File means -o was
            // not given, and then this check is skipped.
            if (! options.output.isDirectory())
                return fail ("with several inputs, -o names an existing folder for their renders, got '"
                             + options.output.getFullPathName() + "'");

            // The path moves to outputFolder and output is cleared, so the folder cannot be
            // mistaken for the name of a file to write. With a single input, output stays as it
            // is.
            options.outputFolder = std::exchange (options.output, juce::File());
        }

        return parsed;
    }

    // The block and job limits come from the same constants parseOptions checks, but the defaults
    // 512 and 1 are typed into the text and must be changed by hand along with the options. The
    // parameter table is inserted as it is and has to end its own last line, as parameterTable
    // does; the exit codes listed must match ExitCode.
    juce::String usageText (const juce::String& parameterTable, const juce::StringArray& presetNames)
    {
        juce::String text;
        text << "Usage: vornel-render [options] INPUT...\n"
                "\n"
                "Renders audio files offline through Vornel Imager, driving the processor exactly as a host does.\n"
                "INPUT is a mono or stereo WAV, AIFF or FLAC file (Ogg Vorbis also reads). The output keeps the\n"
                "input's sample rate, channel count and length to the sample. Several inputs render one after the\n"
                "other (or side by side with --jobs), each with its own output and report; one failing file stops\n"
                "none of the others.\n"
                "\n"
                "Options:\n"
                "  -o, --output FILE   where to write; default: INPUT's name plus \"-vornel\", beside it.\n"
                "                      With several inputs, a folder: each render goes there under its default name\n"
                "      --format FMT    wav, aiff or flac; default: from the output's extension, else the input's format\n"
                "      --bits N        16, 24 or 32 (32-bit float, WAV only); default: the input's depth, or 24\n"
                "                      where the output format cannot store it\n"
                "      --preset NAME   start from a factory or user preset, \"Default\" (your Default) or \"Init\";\n"
                "                      without it the render starts from Init, whatever Default is set\n"
                "      --set ID=VALUE  set a parameter after the preset; repeatable. VALUE is a number in the\n"
                "                      parameter's own units (xover1=1500) or its display text (1.5k, 40L, -6 dB, on).\n"
                "                      Values outside the range are clamped, with a warning\n"
                "      --block N       host block size in samples, "
             << minBlockSize << ".." << maxBlockSize
             << " (default 512)\n"
                "      --tail          append the processor's tail after the end of the input\n"
                "      --force         overwrite an existing output file (never the input itself)\n"
                "      --analyze       measure each file before and after the imager and print a report: stereo\n"
                "                      spread and correlation, integrated loudness (BS.1770, LUFS), peak and the\n"
                "                      level lost when folded to mono, for the whole file and for each band.\n"
                "                      Writes a render only when -o is given\n"
                "      --json          with --analyze: the report as one JSON document on standard output\n"
                "      --jobs N        render up to N files at once, 1.."
             << maxJobs
             << " (default 1)\n"
                "  -q, --quiet         no progress bar and no summary; warnings and errors still show\n"
                "  -h, --help          show this text\n"
                "      --version       show the version\n"
                "\n"
                "Parameters:\n"
             << parameterTable
             << "\n"
                "Presets: "
             << (presetNames.isEmpty() ? juce::String ("none available") : presetNames.joinIntoString (", "))
             << "\n"
                "\n"
                "The output is written to a temporary file beside it and moved into place only when the render\n"
                "succeeded, so a failed or interrupted render leaves no partial file.\n"
                "\n"
                "Spread: 0 % is mono, 100 % side as loud as mid (fully wide: left and right unrelated), 200 % side\n"
                "only. Up to 100 % it is the side's level as a share of the mid's, so a band's width setting scales it.\n"
                "\n"
                "Exit codes (with several inputs, the worst of them):\n"
                "  0    rendered\n"
                "  1    usage error: bad option or value, unknown parameter or preset\n"
                "  2    input error: missing, unreadable or unsupported file, or not mono or stereo\n"
                "  3    output error: output exists (use --force), is the input, or cannot be written\n"
                "  4    preset error: the preset's file is empty, damaged, or not a preset of this plug-in\n"
                "  130  interrupted\n";
        return text;
    }
}

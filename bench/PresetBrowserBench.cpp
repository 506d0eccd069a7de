// The preset browser with 10 000 user presets: building the rows, and the rows plus the first paint of the
// open panel, with and without a search text; also opening it, which reads the presets folder again.

#include "corvane/editor/PresetBrowser.h"
#include "corvane/look/Palette.h"

#include "width/WidthProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace
{
    constexpr int userPresets = 10000;

    // One home folder for the whole run, holding the preset files; removed at exit.
    const juce::File& benchHome()
    {
        static const juce::File home = []
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("vornel-bench-home-" + juce::Uuid().toString());
            const auto presets = folder.getChildFile ("Documents/Ostrelle/Width/Presets");
            presets.createDirectory();

            const char* words[] = { "Wide", "Narrow", "Bass", "Air", "Drums", "Vocal", "Pad", "Room", "Glue", "Focus" };

            for (int i = 0; i < userPresets; ++i)
            {
                const auto name = juce::String (words[i % 10]) + " " + words[(i / 10) % 10] + " " + juce::String (i).paddedLeft ('0', 5);
                presets.getChildFile (name + ".corvanepreset")
                    .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SNAPSHOT plugin=\"Width\" formatVersion=\"1\" "
                                      "description=\"Made for bench " + juce::String (i) + "\">\n"
                                      "  <PARAM id=\"midWidth\" value=\"" + juce::String (50 + i % 150) + "\"/>\n</SNAPSHOT>\n");
            }

            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_DATA_HOME");
            std::atexit ([] { std::filesystem::remove_all (benchHome().getFullPathName().toStdString()); });
            return folder;
        }();

        return home;
    }

    struct Scene
    {
        Scene()
        {
            benchHome();
            corvane::setPalette (corvane::Skin::material, {});
            processor = std::make_unique<width::WidthProcessor>();
            anchor.setSize (238, 34);
        }

        std::unique_ptr<width::WidthProcessor> processor;
        juce::Component anchor;
    };

    void paintPanel (corvane::PresetBrowser& browser, juce::Image& target)
    {
        juce::Graphics g (target);
        browser.paintEntireComponent (g, false);
    }

    void buildRows (benchmark::State& state, const char* query)
    {
        Scene scene;
        auto& presets = scene.processor->getPresetManager();

        for (auto _ : state)
            benchmark::DoNotOptimize (presets.buildRows (query).size());
    }

    // What the user waits for on each keystroke: new rows, then the panel painted.
    void rowsAndFirstPaint (benchmark::State& state, const char* query)
    {
        Scene scene;
        corvane::PresetBrowser browser (*scene.processor, scene.anchor);
        browser.setBounds (0, 0, 400, 430);
        juce::Image target (juce::Image::ARGB, 400, 430, true);

        for (auto _ : state)
        {
            browser.getSearchBox().setText ({}, false);
            browser.getSearchBox().setText (query, false);
            browser.refreshRows();
            paintPanel (browser, target);
        }

        state.counters["rows"] = (double) browser.getRows().size();
    }

    // Reading the presets folder again when nothing in it changed.
    void rescan (benchmark::State& state)
    {
        Scene scene;

        for (auto _ : state)
            scene.processor->getPresetManager().rescan();
    }

    // Opening: the folder is read again (so files added elsewhere show up), the rows built, the panel painted.
    void openAndFirstPaint (benchmark::State& state)
    {
        Scene scene;
        juce::Image target (juce::Image::ARGB, 400, 430, true);

        for (auto _ : state)
        {
            corvane::PresetBrowser browser (*scene.processor, scene.anchor);
            browser.setBounds (0, 0, 400, 430);
            paintPanel (browser, target);
        }
    }
}

BENCHMARK_CAPTURE (buildRows, noSearch, "")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (buildRows, search, "wide air")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rowsAndFirstPaint, noSearch, "")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rowsAndFirstPaint, search, "wide air")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rowsAndFirstPaint, noMatch, "zzz")->Unit (benchmark::kMillisecond);
BENCHMARK (rescan)->Unit (benchmark::kMillisecond);
BENCHMARK (openAndFirstPaint)->Unit (benchmark::kMillisecond);

// The band view's stereo spectrum, through the real processor and its analysis feed: what the traces read
// and paint per frequency, their hold and fade, the hover tag, the setting that hides them and the summary
// a screen reader hears.
#include "ScreenTestSupport.h"

#include "support/EditorDriver.h"
#include "support/SignalFixture.h"
#include "corvane/settings/UserSettings.h"
#include "width/editor/ScreenDrawing.h"
#include "width/editor/WidthEditor.h"

using namespace screen_test;
using corvane::test::mouseAt;

namespace
{
    constexpr int noiseLength = 1 << 16;
    using Spectrum = width::StereoSpectrum;

    // Looped band-limited noise: left and right from the bands given, each (low, high, seed, gain in left, in right).
    struct Part { double low, high; juce::int64 seed; float left, right; };

    Signal looped (std::initializer_list<Part> parts)
    {
        auto left = std::make_shared<std::vector<float>> ((size_t) noiseLength), right = std::make_shared<std::vector<float>> ((size_t) noiseLength);

        for (const auto& p : parts)
        {
            const auto noise = fixture::bandNoise (noiseLength, rate, p.low, p.high, p.seed);

            for (size_t i = 0; i < noise.size(); ++i)
            {
                (*left)[i] += p.left * noise[i];
                (*right)[i] += p.right * noise[i];
            }
        }

        return [left, right] (int i)
        {
            const auto at = (size_t) (i % noiseLength);
            return std::pair<float, float> { (*left)[at], (*right)[at] };
        };
    }

    // Bands a third of an octave clear of low and high.
    std::vector<int> bandsWithin (double low, double high)
    {
        std::vector<int> result;

        for (int b = 0; b < Spectrum::numBands; ++b)
            if (const auto c = (double) Spectrum::centreFrequency (b); c >= low * std::pow (2.0, 1.0 / 3.0) && c <= high * std::pow (2.0, -1.0 / 3.0))
                result.push_back (b);

        return result;
    }

    bool isWarningInk (juce::Colour c)
    {
        const auto warning = width::SpectrumTrace::warningInk();
        return std::abs ((int) c.getRed() - (int) warning.getRed()) < 40 && std::abs ((int) c.getGreen() - (int) warning.getGreen()) < 40
            && (int) c.getRed() - (int) c.getBlue() > 60;
    }
}

// One band of the right channel inverted in otherwise mono noise: correlation -1 there and the output trace
// in the warning colour there only; everywhere else +1 and the trace in its own ink.
TEST_F (ScreenFixture, theSpectrumWarnsInTheWarningColourExactlyWhereLeftAndRightAreOutOfPhase)
{
    frames (120, looped ({ { 20.0, 1000.0, 1, 1.0f, 1.0f }, { 2000.0, 20000.0, 2, 1.0f, 1.0f }, { 1000.0, 2000.0, 3, 1.0f, -1.0f } }));
    const auto& trace = bands.getSpectrum();
    ASSERT_GT (trace.getPresence(), 0.95f);

    for (const auto b : bandsWithin (1000.0, 2000.0))
        EXPECT_NEAR (trace.getDrawn (b).output.correlation, -1.0f, 0.05f) << Spectrum::centreFrequency (b);

    for (const auto& [low, high] : { std::pair { 20.0, 1000.0 }, std::pair { 2000.0, 20000.0 } })
        for (const auto b : bandsWithin (low, high))
            EXPECT_GT (trace.getDrawn (b).output.correlation, 0.95f) << Spectrum::centreFrequency (b);

    // Painted at twice the size: every warning-coloured pixel lies between the inverted band's edges.
    const auto image = corvane::test::paintToImage (screen, 2.0f);
    const auto from = 2.0f * onScreen (bands.xForFrequency (1000.0f * std::pow (2.0f, -1.0f / 6.0f)));
    const auto to = 2.0f * onScreen (bands.xForFrequency (2000.0f * std::pow (2.0f, 1.0f / 6.0f)));
    int inside = 0, outside = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isWarningInk (image.getPixelAt (x, y)))
                ++((float) x >= from && (float) x <= to ? inside : outside);

    EXPECT_GT (inside, 50);
    EXPECT_EQ (outside, 0);
}

// Noise 40 % wide with the mid band at 180 %: across the mid band the output trace stands at 1.8 times the
// input, two octaves from the crossovers it stays on it; the input reads 40 % everywhere.
TEST_F (ScreenFixture, theOutputTraceRisesWhereABandIsWidenedAndTheInputStays)
{
    setPlain ("midWidth", 180.0f);
    frames (150, looped ({ { 20.0, 20000.0, 4, 1.0f, 1.0f }, { 20.0, 20000.0, 5, 0.4f, -0.4f } }));
    const auto& trace = bands.getSpectrum();

    // A 300 ms window over a band of a few dozen bins reads noise within about a tenth; input and output
    // come from the same transforms, so their ratio is the imager's.
    for (const auto b : bandsWithin (250.0, 20000.0))
        EXPECT_NEAR (trace.getDrawn (b).input.spread, 40.0f, 8.0f) << Spectrum::centreFrequency (b);

    for (const auto b : bandsWithin (300.0, 2000.0))
        EXPECT_NEAR (trace.getDrawn (b).output.spread / trace.getDrawn (b).input.spread, 1.8f, 0.08f) << Spectrum::centreFrequency (b);

    for (const auto& [low, high] : { std::pair { 20.0, 150.0 / 4.0 }, std::pair { 16000.0, 20000.0 } })
        for (const auto b : bandsWithin (low, high))
            EXPECT_NEAR (trace.getDrawn (b).output.spread, trace.getDrawn (b).input.spread, 2.0f) << Spectrum::centreFrequency (b);

    // Hovering 1 kHz names that band's figures.
    const juce::Point<float> on { bands.xForFrequency (1000.0f), bands.getBaseline() - 40.0f };
    bands.mouseMove (mouseAt (bands, on, {}, on));
    frame();
    EXPECT_EQ (trace.getHoveredBand(), 33);
    const auto& at1k = trace.getDrawn (33);
    EXPECT_EQ (trace.getTag(), "1.0 kHz   " + width::screen::spreadTag (at1k.input, at1k.output));
    bands.mouseExit (mouseAt (bands, on, {}, on));
    EXPECT_TRUE (trace.getTag().isEmpty());
}

// A quiet band leaves a gap in both traces; silence from the start shows nothing. Stopped or fed digital
// silence, the traces hold their last reading, fade, and no transform runs.
TEST_F (ScreenFixture, quietBandsLeaveGapsAndTheTracesHoldThenFadeWithoutComputing)
{
    frames (60, [] (int) { return std::pair<float, float> {}; });
    const auto& trace = bands.getSpectrum();
    EXPECT_EQ (trace.getPresence(), 0.0f);
    EXPECT_EQ (trace.getTransforms(), 0);

    frames (90, looped ({ { 20.0, 1000.0, 6, 1.0f, 0.5f }, { 2000.0, 20000.0, 7, 0.5f, 1.0f }, { 1000.0, 2000.0, 8, 3.0e-5f, 3.0e-5f } }));
    ASSERT_GT (trace.getPresence(), 0.95f);

    for (const auto b : bandsWithin (1000.0, 2000.0))
    {
        EXPECT_FALSE (trace.getDrawn (b).output.audible) << Spectrum::centreFrequency (b);
        EXPECT_FALSE (trace.getDrawn (b).input.audible) << Spectrum::centreFrequency (b);
    }

    for (const auto b : bandsWithin (2000.0, 20000.0))
        EXPECT_TRUE (trace.getDrawn (b).output.audible) << Spectrum::centreFrequency (b);

    // At 4 kHz left is half the right: mid 0.75, side 0.25 of the noise, 33 %.
    EXPECT_NEAR (trace.getDrawn (45).output.spread, 100.0f / 3.0f, 1.0f);
    EXPECT_GT (trace.getTransforms(), 0);

    for (const auto& [name, stop] : { std::pair<const char*, std::function<void()>> { "stopped", [this] { silentFrames (200); } },
                                      std::pair<const char*, std::function<void()>> { "digital silence", [this] { frames (200, [] (int) { return std::pair<float, float> {}; }); } } })
    {
        SCOPED_TRACE (name);
        frames (30, looped ({ { 20.0, 1000.0, 6, 1.0f, 0.5f }, { 2000.0, 20000.0, 7, 0.5f, 1.0f } }));
        const auto before = trace.getTransforms();
        const auto reading = trace.getDrawn (45).output.spread;
        stop();
        EXPECT_EQ (trace.getTransforms(), before);
        EXPECT_EQ (trace.getDrawn (45).output.spread, reading);
        EXPECT_EQ (trace.getPresence(), 0.0f);
        EXPECT_EQ (bands.getSpectrumReading().read().text, "no signal");
    }
}

// The settings menu hides it, the user settings keep that for the next editor, and hidden it computes nothing.
TEST (SpectrumSetting, theSettingsMenuHidesTheSpectrumAndTheNextEditorRemembers)
{
    testing_support::SandboxHome home;
    width::WidthProcessor processor;
    processor.prepareToPlay (rate, frameSamples);

    const auto toggle = [] (width::WidthEditor& editor)
    {
        const auto menu = editor.getHeader().buildSettingsMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == "Show stereo spectrum")
            {
                const auto ticked = it.getItem().isTicked;
                it.getItem().action();
                return std::optional<bool> (ticked);
            }

        return std::optional<bool>();
    };

    {
        width::WidthEditor editor (processor);
        EXPECT_TRUE (editor.getScreen().getBands().isSpectrumShown());
        EXPECT_EQ (toggle (editor), std::optional<bool> (true));
        EXPECT_FALSE (editor.getScreen().getBands().isSpectrumShown());
        EXPECT_FALSE (corvane::userSettings().getBoolValue (width::BandView::spectrumSettingKey, true));
        EXPECT_EQ (editor.getScreen().getBands().getSpectrumReading().read().text, "hidden");

        // Hidden while audio plays: not one transform.
        auto& screen = editor.getScreen();
        screen.drawsOffScreen = true;
        juce::AudioBuffer<float> block (2, frameSamples);
        juce::MidiBuffer midi;
        juce::Random random (1);
        double time = 10.0;

        for (int f = 0; f < 60; ++f)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frameSamples; ++i)
                    block.setSample (ch, i, 0.3f * random.nextFloat() - 0.15f);

            processor.processBlock (block, midi);
            screen.frameStep (time += 1.0 / 60.0);
        }

        EXPECT_EQ (screen.getBands().getSpectrum().getTransforms(), 0);
        EXPECT_EQ (screen.getBands().getSpectrum().getPresence(), 0.0f);
        processor.editorBeingDeleted (&editor);
    }

    {
        width::WidthEditor editor (processor);
        EXPECT_FALSE (editor.getScreen().getBands().isSpectrumShown());
        EXPECT_EQ (toggle (editor), std::optional<bool> (false));
        EXPECT_TRUE (editor.getScreen().getBands().isSpectrumShown());
        processor.editorBeingDeleted (&editor);
    }
}

TEST (SpectrumTraceText, frequenciesAndTheSummaryReadAsAnEngineerSaysThem)
{
    EXPECT_EQ (width::SpectrumTrace::frequencyText (62.5f), "63 Hz");
    EXPECT_EQ (width::SpectrumTrace::frequencyText (1414.2f), "1.4 kHz");
    EXPECT_EQ (width::SpectrumTrace::frequencyText (12699.2f), "13 kHz");
    EXPECT_EQ (width::SpectrumTrace::bandAt (1000.0f), 33);
    EXPECT_EQ (width::SpectrumTrace::bandAt (1.0f), 0);
    EXPECT_EQ (width::SpectrumTrace::bandAt (40000.0f), Spectrum::numBands - 1);
}

// The summary names where the output is widest and each out-of-phase stretch: two bands of side-only noise
// (200 %, correlation -1) in mono noise with a part 25 % wide.
TEST_F (ScreenFixture, theSummarySaysWhereTheOutputIsWidestAndWhereItIsOutOfPhase)
{
    frames (120, looped ({ { 20.0, 1000.0, 9, 1.0f, 1.0f }, { 2000.0, 4000.0, 10, 1.0f, 0.6f }, { 1000.0, 2000.0, 11, 1.0f, -1.0f },
                           { 8000.0, 10000.0, 12, 1.0f, -1.0f } }));
    const auto summary = bands.getSpectrumReading().read();
    EXPECT_TRUE (summary.text.startsWith ("output widest at 1.") || summary.text.startsWith ("output widest at 9.")) << summary.text;
    EXPECT_TRUE (summary.text.endsWith ("; out of phase from 1.0 kHz to 2.0 kHz, from 8.0 kHz to 10 kHz")) << summary.text;
    ASSERT_TRUE (summary.number.has_value());
    EXPECT_EQ (*summary.number, 200.0);
}

// An editor opened on music that is playing: within half a second the traces read across the spectrum and
// have mostly faded in.
TEST (SpectrumOnOpening, anEditorOpenedOnPlayingMusicShowsTheTracesWithinHalfASecond)
{
    testing_support::EditorDriver driver;
    const auto& trace = driver.editor->getScreen().getBands().getSpectrum();
    driver.play (testing_support::EditorDriver::Signal::padOverBass, 30);

    const auto bands = bandsWithin (160.0, 16000.0);
    const auto read = std::count_if (bands.begin(), bands.end(), [&] (int b) { return trace.getDrawn (b).output.audible && trace.getDrawn (b).input.audible; });
    EXPECT_GT (trace.getPresence(), 0.6f);
    EXPECT_GE ((double) read, 0.9 * (double) bands.size());
}

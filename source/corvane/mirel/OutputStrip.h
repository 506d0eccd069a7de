#pragma once

#include "Finish.h"
#include "PlateRenderer.h"

#include "corvane/look/Accessibility.h"
#include "corvane/look/AccessibleReading.h"
#include "corvane/look/Glide.h"
#include "corvane/processor/LevelMeterSource.h"
#include "corvane/look/FrameSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mirel
{
    // The output peak meter: two bars with hold lines, clip lamps, the highest peak since a reset, and the
    // product's output knobs under it. Drains the processor's meter source once per display frame.
    class OutputStrip : public juce::Component
    {
    public:
        // The knobs (the product's output controls) are laid out under the meter.
        OutputStrip (corvane::LevelMeterSource& source, std::vector<juce::Component*> knobs, const juce::String& label);

        std::function<Finish()> getFinish;

        static constexpr float floorDb = -120.0f;

        struct Channel
        {
            float level = floorDb;
            float hold = floorDb;
            double holdTime = 0.0;
            bool clip = false;
        };

        // One display frame at time t (seconds); the frame source calls this.
        void frameStep (double seconds);
        // Clears the peak readout, the hold lines and the clip lamps.
        void resetPeaks();

        const Channel& getChannel (int index) const noexcept { return channels[(size_t) juce::jlimit (0, 1, index)]; }
        float getMaxPeak() const noexcept { return maxPeak; }
        juce::String readoutText() const;
        juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }
        juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
        // The y of a level on the meter scale (0 dB at the top, -60 dB at the bottom, compressed below -24 dB).
        float meterY (float db) const noexcept;
        // The region a frame repaints: the readout and meter column.
        juce::Rectangle<int> meterColumn() const;
        // Frames that asked for a repaint; an idle meter asks for none.
        int getFrameRepaints() const noexcept { return frameRepaints; }

        // What a screen reader reads: the peak readout (pressing it resets) and each channel's level.
        corvane::AccessibleReading& getPeakReading() noexcept { return peakReading; }
        corvane::AccessibleReading& getLevelReading (int channel) noexcept { return channel == 0 ? leftLevel : rightLevel; }

        void mouseDown (const juce::MouseEvent&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return corvane::groupHandler (*this); }
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        // What the meter column shows, at the precision the eye can see; a frame repaints only when it changes.
        struct Shown
        {
            std::array<int, 2> bar {}, hold {};
            std::array<bool, 2> clip {};
            juce::String readout;
            bool operator== (const Shown&) const = default;
        };

        Shown shown() const;
        corvane::ReadingValue peakValue() const;
        corvane::ReadingValue levelValue (int channel) const;
        void paintScale (juce::Graphics&);
        void paintBar (juce::Graphics&, const Channel&, float x, float pixelScale);

        corvane::LevelMeterSource& source;
        std::vector<juce::Component*> knobs;
        juce::String label;
        std::array<Channel, 2> channels;
        float maxPeak = floorDb;
        double clock = 0.0;
        juce::Rectangle<float> meterArea, readoutArea;
        PlateRenderer plate;
        Shown lastShown;
        int frameRepaints = 0;
        corvane::FrameClock frameClock;
        corvane::FrameSource frames;
        corvane::AccessibleReading peakReading, leftLevel, rightLevel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStrip)
    };

    // A round signal lamp with its bezel; red glow when lit.
    void drawLamp (juce::Graphics& g, juce::Point<float> centre, float radius, bool lit);
}

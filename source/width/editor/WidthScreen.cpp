#include "WidthScreen.h"

#include "width/WidthProcessor.h"

namespace width
{
    WidthScreen::WidthScreen (WidthProcessor& p) : processor (p)
    {
        setOpaque (true);
    }

    void WidthScreen::setLayout (int) { repaint(); }

    void WidthScreen::frameStep (double)
    {
        std::array<ScopePoint, 1024> points;
        while (processor.readScope (points.data(), (int) points.size()) > 0) {}
    }

    void WidthScreen::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff050506));
    }
}

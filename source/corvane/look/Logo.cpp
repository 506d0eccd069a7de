#include "Logo.h"

#include <VornelBinaryData.h>

namespace corvane
{
    juce::Image makerLogo()
    {
        // Decoded once per process, not through JUCE's ImageCache: that cache keeps a timer running, which
        // a plug-in module shutting down on a host's thread cannot stop cleanly.
        static const juce::Image logo = juce::ImageFileFormat::loadFrom (VornelBinary::OstrelleLogo_png,
                                                                        VornelBinary::OstrelleLogo_pngSize);
        return logo;
    }
}

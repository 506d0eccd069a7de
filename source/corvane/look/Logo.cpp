#include "Logo.h"

#include <VornelBinaryData.h>

namespace corvane
{
    juce::Image makerLogo()
    {
        return juce::ImageCache::getFromMemory (VornelBinary::OstrelleLogo_png, VornelBinary::OstrelleLogo_pngSize);
    }
}

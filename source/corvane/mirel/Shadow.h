#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace mirel
{
    // Rendered drop shadows (and whole plates) shared by every component of the process, keyed by shape name, size,
    // quarter-pixel phase, colour, radius and offset. Message thread only.
    class ShadowCache final : private juce::DeletedAtShutdown
    {
    public:
        static constexpr size_t maximumImages = 256;

        static ShadowCache& get();

        // The cached image for a key, made by render when it is missing. The cache empties itself first when it
        // already holds more than maximumImages.
        juce::Image find (const juce::String& key, const std::function<juce::Image()>& render);

        size_t size() const noexcept { return images.size(); }
        bool contains (const juce::String& key) const { return images.count (key) != 0; }
        void clear() { images.clear(); }

        ~ShadowCache() override;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED (ShadowCache, false)

    private:
        ShadowCache();

        std::unordered_map<juce::String, juce::Image> images;
    };

    // The cache key of a shadow of the path.
    juce::String shadowKey (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                            const juce::String& name);

    // A JUCE drop shadow of the path, rendered once into the shadow cache and reused.
    void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset, const juce::String& name);
}

/*
 * Holds the plugin's one CLAP product record, built from constant strings, feature tags and
 * parameter ids, and hands it out through product().
 */
#include "corvane/clap/ClapProduct.h"
#include "width/WidthParameters.h"

namespace
{
    // The id never changes: hosts find sessions' instances by it.
    const char* const features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO,
                                     CLAP_PLUGIN_FEATURE_MIXING, CLAP_PLUGIN_FEATURE_MASTERING, nullptr };

    // The inner list fills CLAP's own descriptor field by field in declared order; its features
    // array must end in nullptr, because hosts read it up to that null.
    const corvane::clap::Product imager {
        { CLAP_VERSION_INIT,
          "com.ostrelle.vornel-imager",
          "Vornel Stereo Imager",
          "Ostrelle",
          "https://ostrelle.com/",
          "",
          "mailto:support@ostrelle.com",
          JucePlugin_VersionString,
          "Multiband stereo imager",
          features },
        "Imager",
        { width::ids::lowWidth, width::ids::midWidth, width::ids::highWidth, width::ids::xover1,
          width::ids::xover2, width::ids::stereoize, width::ids::balance, width::ids::output }
    };
}

const corvane::clap::Product& corvane::clap::product()
{
    return imager;
}

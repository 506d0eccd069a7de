/*
 * Builds the plugin's parameters in two lists: the layout handed over at construction, and the
 * later ones that follow it in host order. WidthProcessor looks each one up by its ID and type, so
 * a change of either here has to be made there too.
 */
#include "WidthParameters.h"

#include "corvane/processor/Params.h"

namespace width
{
    namespace params = corvane::params;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        // The order of these calls sets the host index order. The two crossover IDs are put
        // together from "xover" and a number and have to come out equal to ids::xover1 and
        // ids::xover2.
        layout.add (params::percent (ids::lowWidth, "Low Width", 0.0f, 200.0f, 100.0f),
                    params::percent (ids::midWidth, "Mid Width", 0.0f, 200.0f, 100.0f),
                    params::percent (ids::highWidth, "High Width", 0.0f, 200.0f, 100.0f),
                    params::frequency (juce::String ("xover") + juce::String (1), "Low Crossover", 40.0f, 1000.0f, 150.0f),
                    params::frequency (juce::String ("xover") + juce::String (2), "High Crossover", 1000.0f, 12000.0f, 4000.0f),
                    params::balance (ids::balance, "Balance", 0.0f),
                    params::decibels (ids::output, "Output", -24.0f, 24.0f, 0.0f, 0.0f),
                    std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::mono, params::versionHint },
                                                                "Mono Check", false));
        return layout;
    }

    corvane::CorvaneProcessor::LaterParameters createLaterParameters()
    {
        corvane::CorvaneProcessor::LaterParameters later;
        // The names stand in the order of PhaseMode, whose value serves as the default index.
        later.push_back (params::choice (ids::phase, "Phase", { "Aligned", "Linear" }, (int) PhaseMode::aligned));
        later.push_back (params::percent (ids::stereoize, "Stereoize", 0.0f, 100.0f, 0.0f));

        // Monitoring: what the engineer listens to, kept with the session but out of presets, A/B and undo.
        later.push_back (params::monitoringSwitch (ids::lowSolo, "Low Solo"));
        later.push_back (params::monitoringSwitch (ids::midSolo, "Mid Solo"));
        later.push_back (params::monitoringSwitch (ids::highSolo, "High Solo"));
        // followMonitoring casts this index straight to ListenMode, so names and enum have to keep
        // the same order.
        later.push_back (params::monitoringChoice (ids::listen, "Listen", { "Stereo", "Mid", "Side" }, (int) ListenMode::stereo));
        return later;
    }
}

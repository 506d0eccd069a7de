#pragma once

#include "corvane/clap/ClapEditor.h"
#include "corvane/clap/ClapEventLoop.h"
#include "corvane/clap/ClapParameters.h"
#include "corvane/processor/CorvaneProcessor.h"

#include <clap/clap.h>
#include <clap/ext/draft/remote-controls.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace corvane::clap
{
    // One CLAP plug-in instance around a corvane processor. Each CLAP call lands on the thread the headers
    // name for it; the audio thread allocates nothing and takes no lock: it stores host values into the
    // parameters, and the main thread tells JUCE's listeners (editor, tree, undo) of them afterwards.
    class Plugin final : private juce::AudioProcessorListener,
                         private juce::ValueTree::Listener,
                         private juce::ChangeListener,
                         private juce::Timer
    {
    public:
        Plugin (const clap_host_t* host, const clap_plugin_descriptor_t& descriptor);
        ~Plugin() override;

        const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }
        static const void* extension (const char* id);

    private:
        static Plugin& from (const clap_plugin_t* p) { return *static_cast<Plugin*> (p->plugin_data); }

        //== clap_plugin ==============================================================================
        bool init();
        bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
        void deactivate();
        clap_process_status process (const clap_process_t& process);

        //== parameters ===============================================================================
        void applyEvent (const clap_event_header_t& header) noexcept;
        // Applies the events from `next` on whose time is at most upTo.
        void applyEvents (const clap_input_events_t* in, uint32_t upTo, uint32_t& next) noexcept;
        void emitOwnEdits (const clap_output_events_t* out) noexcept;
        void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;
        void tellListenersOfHostValues();
        void requestFlush();
        // Asks once per activation for a restart when the settings want another latency than the host has.
        void checkLatency() noexcept;

        //== state ====================================================================================
        bool saveState (const clap_ostream_t* stream);
        bool loadState (const clap_istream_t* stream);

        //== editor ===================================================================================
        bool createEditor();
        void destroyEditor();

        bool isMainThread() const noexcept;
        bool isAudioThread() const noexcept;

        //== juce::AudioProcessorListener (main thread) ===============================================
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

        //== What the host saves, changed outside the parameters (message thread) =====================
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { stateChanged(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { stateChanged(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { stateChanged(); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { stateChanged(); }
        void stateChanged();

        // Calls the headers keep to the main thread, asked for from another one (any thread).
        void onMainThread();

        void timerCallback() override
        {
            tellListenersOfHostValues();
            checkLatency();
        }

        struct Extensions;
        struct PlayHead;

        const clap_host_t* const host;
        clap_plugin_t plugin;

        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        std::unique_ptr<EventLoop> eventLoop;
        std::unique_ptr<CorvaneProcessor> processor;
        std::unique_ptr<ParameterTable> table;
        std::unique_ptr<PlayHead> playHead;
        std::unique_ptr<EditorWindow> editor;

        const clap_host_params_t* hostParams = nullptr;
        const clap_host_latency_t* hostLatency = nullptr;
        const clap_host_gui_t* hostGui = nullptr;
        const clap_host_thread_check_t* hostThreadCheck = nullptr;
        const clap_host_state_t* hostState = nullptr;

        juce::MidiBuffer midi;
        bool stereo = true;
        std::atomic<bool> active { false }, processing { false }, restartAsked { false };
        std::atomic<int> activeLatency { 0 }; // what the host was given at activation
        std::atomic<bool> dirtyPending { false }, latencyChangePending { false };
        // Message thread (or under its lock).
        bool activating = false, loadingState = false, tellingListeners = false;
        double sampleRate = 44100.0;

        // Per parameter, by table position.
        struct Slot
        {
            std::atomic<bool> hostChanged { false };  // a host value the listeners have not heard of
            std::atomic<bool> beginPending { false }, valuePending { false }, endPending { false };
            std::atomic<float> ownValue { 0.0f };     // normalised
            bool hostInGesture = false;               // process or flush only
        };

        std::unique_ptr<Slot[]> slots;

        static std::atomic<int> liveInstances; // main thread
        Slot* slotFor (const ParameterTable::Entry& entry) noexcept;

        JUCE_DECLARE_NON_COPYABLE (Plugin)
    };
}

/*
 * Connects one JUCE processor to a CLAP host. C callbacks reach the Plugin object through the
 * host's handle, and static tables serve the extensions. Host events set parameters in process()
 * or flush() and raise hostChanged, which tellListenersOfHostValues() later turns into listener
 * calls under the message manager's lock. The plug-in's own edits go the other way, through
 * pending flags in slots that emitOwnEdits() empties into the host's event list. init() must
 * succeed first, as it makes the processor, table and slots; process() works only between
 * activate() and deactivate().
 */
#include "ClapPlugin.h"

#include "corvane/clap/ClapProduct.h"

#include <cstring>

// JUCE's usual factory function for a plug-in's processor. The caller owns the result, so init()
// puts it straight into a unique_ptr.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace corvane::clap
{
    namespace
    {
        constexpr clap_id inputPortId = 0, outputPortId = 1;
        constexpr clap_id stereoConfig = 0, monoConfig = 1;

        template <typename Extension>
        const Extension* hostExtension (const clap_host_t* host, const char* id)
        {
            // Null if the host does not know the id, so the result needs a test before use.
            return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
        }

        void copyName (const char* source, char* destination, size_t size)
        {
            // strncpy() writes no terminator when the source fills the space, so the last byte is
            // set by hand: with a size of 4, "Input" becomes "Inp". A size of 0 would wrap around
            // in the subtraction and must not be passed.
            std::strncpy (destination, source, size - 1);
            destination[size - 1] = 0;
        }
    }

    //== The host's transport as JUCE's play head ====================================================
    struct Plugin::PlayHead final : juce::AudioPlayHead
    {
        // Belongs to the host's process data, so process() sets it for one call and clears it
        // before returning.
        const clap_event_transport_t* transport = nullptr;
        double sampleRate = 44100.0;
        juce::int64 offset = 0; // the sub-block's start within the host's block

        juce::Optional<PositionInfo> getPosition() const override
        {
            // No position outside process(), or when the host passes no transport with the block.
            if (transport == nullptr)
                return {};

            PositionInfo info;
            info.setIsPlaying ((transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
            info.setIsRecording ((transport->flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
            info.setIsLooping ((transport->flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

            // Here and below, a value is passed on only when its flag says the host filled it in.
            // Otherwise it stays unset, which a processor can tell from a real zero.
            if ((transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
                info.setBpm (transport->tempo);

            if ((transport->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
            {
                // The host's time is in fixed point, CLAP_SECTIME_FACTOR units to the second, and
                // stands for the start of its whole block. The sub-block's offset is added: at
                // 48000 Hz, 2 seconds and an offset of 480 give 2.01 seconds and sample 96480.
                const auto seconds = (double) transport->song_pos_seconds / (double) CLAP_SECTIME_FACTOR;
                info.setTimeInSeconds (seconds + (double) offset / sampleRate);
                info.setTimeInSamples (juce::roundToInt (seconds * sampleRate) + offset);
            }

            if ((transport->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
                info.setPpqPosition ((double) transport->song_pos_beats / (double) CLAP_BEATTIME_FACTOR);

            if ((transport->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
                info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport->tsig_num, transport->tsig_denom });

            return info;
        }
    };

    //== Construction =================================================================================
    std::atomic<int> Plugin::liveInstances { 0 };

    Plugin::Plugin (const clap_host_t* h, const clap_plugin_descriptor_t& descriptor) : host (h)
    {
        // Counted from here to the end of the destructor, so that the last instance to go can tell
        // that it is the last.
        ++liveInstances;
        plugin.desc = &descriptor;
        // Lambdas without captures are what converts to the C function pointers below; with no
        // captures to hold the object, they get it back from the handle.
        plugin.plugin_data = this;
        plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
        plugin.destroy = [] (const clap_plugin_t* p)
        {
            // The factory made the instance and gave the host this handle; its destroy is the owner's delete.
            std::unique_ptr<Plugin> owned (&from (p));
        };
        plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
        {
            return from (p).activate (rate, minFrames, maxFrames);
        };
        plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
        // The flag tells requestFlush() whether blocks are running that will carry pending edits
        // by themselves.
        plugin.start_processing = [] (const clap_plugin_t* p) { from (p).processing = true; return true; };
        plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).processing = false; };
        plugin.reset = [] (const clap_plugin_t* p) { from (p).processor->reset(); };
        plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
        {
            return process != nullptr ? from (p).process (*process) : CLAP_PROCESS_ERROR;
        };
        // The answer does not depend on the instance: the tables are static, and their callbacks
        // find the Plugin from the handle they are given.
        plugin.get_extension = [] (const clap_plugin_t*, const char* id) { return extension (id); };
        plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };
    }

    Plugin::~Plugin()
    {
        // Stopped first, so that no further timer callback is started on an object being taken
        // apart.
        stopTimer();

        // Null if init() was not called or found no usable processor; in that case no listener was
        // added either.
        if (processor != nullptr)
        {
            // Without the host's event loop, JUCE's own message thread runs beside this one until the loop goes.
            const juce::MessageManagerLock lock;
            // The editor goes before the processor, because its window reports to the processor in
            // its destructor.
            destroyEditor();
            processor->getParameterTree().state.removeListener (this);
            processor->getABCompare().removeChangeListener (this);
            processor->removeListener (this);
            processor.reset();
        }

        // Reset after the lock's scope has ended. Dropping the loop may end JUCE's own message
        // thread, which should not be kept waiting on this thread's lock then.
        eventLoop.reset();

        // The last instance's JUCE shuts down on this thread as its members go; the event loop it leaves
        // handed JUCE's messages back to a thread of JUCE's own, gone again with it: this thread is the message
        // thread once more, or JUCE's shutdown would delete its objects from a thread it does not know.
        if (--liveInstances == 0)
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    bool Plugin::init()
    {
        // The host is asked here and not in the constructor, as CLAP forbids calling the host's
        // get_extension() before init().
        hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
        hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
        hostGui = hostExtension<clap_host_gui_t> (host, CLAP_EXT_GUI);
        hostThreadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);
        hostState = hostExtension<clap_host_state_t> (host, CLAP_EXT_STATE);

        // Made before the lock and the processor, because it settles which thread handles JUCE's
        // messages.
        eventLoop = std::make_unique<EventLoop> (host, &plugin);

        // Without the host's event loop, JUCE's own message thread already runs: the processor, its timers
        // and listeners are made while it stands still.
        const juce::MessageManagerLock lock;
        std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());

        // The check runs while the unique_ptr still owns the object, so a processor of another
        // class is deleted on return. Past this point the type is known, and the static_cast below
        // cannot miss.
        if (dynamic_cast<CorvaneProcessor*> (created.get()) == nullptr)
            return false;

        processor.reset (static_cast<CorvaneProcessor*> (created.release()));

        // Only the main bus: what CLAP's ports describe.
        for (int bus = processor->getBusCount (true); --bus > 0;)
            processor->getBus (true, bus)->enable (false);

        // Table and slots must exist before the listeners are added, since the parameter callbacks
        // look things up in both.
        table = std::make_unique<ParameterTable> (*processor);
        // One slot for each table entry, at the same position. The array is not resized later, so
        // a slot's address holds while several threads use its flags.
        slots = std::make_unique<Slot[]> (table->size());
        playHead = std::make_unique<PlayHead>();
        processor->setPlayHead (playHead.get());
        processor->addListener (this);
        processor->getParameterTree().state.addListener (this);
        processor->getABCompare().addChangeListener (this);
        startTimerHz (30);
        return true;
    }

    bool Plugin::isMainThread() const noexcept
    {
        // With no thread check from the host, this answers true and isAudioThread() false: the
        // caller is taken to be on the main thread.
        return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr || hostThreadCheck->is_main_thread (host);
    }

    bool Plugin::isAudioThread() const noexcept
    {
        return hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr && hostThreadCheck->is_audio_thread (host);
    }

    Plugin::Slot* Plugin::slotFor (const ParameterTable::Entry& entry) noexcept
    {
        // positionOf() subtracts addresses, so the entry must be a reference into the table itself
        // and not a copy.
        return &slots[table->positionOf (entry)];
    }

    //== Activation ===================================================================================
    bool Plugin::activate (double rate, uint32_t, uint32_t maxFrames)
    {
        jassert (isMainThread());

        // The negated comparison also refuses a NaN rate. JUCE takes the block size as an int, in
        // which a count above 2147483647 would not fit.
        if (! (rate > 0.0) || maxFrames == 0 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
            return false;

        // The processor's settings are the message thread's too (its latency timer reads them).
        const juce::MessageManagerLock lock;
        // prepareToPlay() may report a new latency. While this flag is up audioProcessorChanged()
        // ignores it, as the host reads the figure with the activation anyway.
        const juce::ScopedValueSetter<bool> during (activating, true);
        sampleRate = rate;
        playHead->sampleRate = rate;
        // Reserved here so that messages put into the buffer during a block need not allocate at
        // once on the audio thread.
        midi.ensureSize (256);

        const auto channels = stereo ? 2 : 1;
        processor->setPlayConfigDetails (channels, channels, rate, (int) maxFrames);
        processor->prepareToPlay (rate, (int) maxFrames);
        // The figure the latency extension reports for as long as the plug-in is active.
        // checkLatency() compares the settings with it, and clearing restartAsked lets it ask for
        // a restart again.
        activeLatency = processor->getLatencySamples();
        restartAsked = false;
        // Set last, because process() takes it as the sign that the processor is prepared.
        active = true;
        return true;
    }

    void Plugin::deactivate()
    {
        jassert (isMainThread());
        const juce::MessageManagerLock lock;
        // Cleared before the release, so that a latency change reported during it is handled as
        // that of an inactive plug-in, through hostLatency and not through a restart.
        active = false;
        processor->releaseResources();
    }

    //== Processing ===================================================================================
    void Plugin::applyEvent (const clap_event_header_t& header) noexcept
    {
        // Other event spaces may use the same type numbers with other meanings, so they are sorted
        // out before the type is read.
        if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
            return;

        // The size is tested before the cast, so that a shorter event is not read past its end.
        if (header.type == CLAP_EVENT_PARAM_VALUE && header.size >= sizeof (clap_event_param_value_t))
        {
            const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);

            if (const auto* entry = table->find (event.param_id))
            {
                const auto value = ParameterTable::normalised (*entry, event.value);

                // A host may repeat a value block after block; an unchanged one raises no flag and
                // so causes no listener calls later.
                if (value != entry->parameter->getValue())
                {
                    // setValue() changes the parameter without calling its listeners, which belong
                    // to the message thread. hostChanged leaves that call to
                    // tellListenersOfHostValues(), and the value is set before the flag so that
                    // whoever sees the flag finds it.
                    entry->parameter->setValue (value);
                    slotFor (*entry)->hostChanged.store (true, std::memory_order_release);
                }
            }
        }
        else if (header.type == CLAP_EVENT_PARAM_MOD && header.size >= sizeof (clap_event_param_mod_t))
        {
            const auto& event = reinterpret_cast<const clap_event_param_mod_t&> (header);

            // The amount is kept as an offset beside the parameter, whose own value stays put, so
            // hostChanged is not raised. Stepped parameters are skipped, and a NaN or infinite
            // amount counts as no modulation.
            if (const auto* entry = table->find (event.param_id); entry != nullptr && ParameterTable::isModulatable (*entry))
                processor->getModulation().setOffset (entry->index, std::isfinite (event.amount) ? (float) event.amount : 0.0f);
        }
    }

    // Applies the events up to and including time upTo and leaves next at the first later one,
    // where the following call carries on. This relies on the list being sorted by time, as CLAP
    // requires. With events at 0, 64 and 90 and upTo at 64, two are applied and next ends at 2.
    void Plugin::applyEvents (const clap_input_events_t* in, uint32_t upTo, uint32_t& next) noexcept
    {
        if (in == nullptr)
            return;

        for (const auto count = in->size (in); next < count; ++next)
        {
            const auto* header = in->get (in, next);

            if (header == nullptr)
                continue;

            if (header->time > upTo)
                return;

            applyEvent (*header);
        }
    }

    clap_process_status Plugin::process (const clap_process_t& p)
    {
        // Only 32-bit buffers are handled, so an output without data32 leaves nothing to write to.
        if (! active || p.audio_outputs_count < 1 || p.audio_outputs == nullptr || p.audio_outputs[0].data32 == nullptr)
            return CLAP_PROCESS_ERROR;

        const auto frames = p.frames_count;
        auto& out = p.audio_outputs[0];
        // The lesser of what the host passed and what the configuration calls for, so that data32
        // is not read past the port's channels.
        const auto channels = (int) std::min<uint32_t> (out.channel_count, stereo ? 2u : 1u);
        const auto* inPort = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? &p.audio_inputs[0] : nullptr;

        // In place or not: the processor works on the output's channels.
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* destination = out.data32[ch];
            const float* source = inPort != nullptr && inPort->data32 != nullptr && (uint32_t) ch < inPort->channel_count
                                      ? inPort->data32[ch] : nullptr;

            // A missing input, or one with fewer channels, becomes silence. A channel already in
            // place is left alone, since std::copy does not allow a destination inside its source
            // range.
            if (source == nullptr)
                std::fill (destination, destination + frames, 0.0f);
            else if (source != destination)
                std::copy (source, source + frames, destination);
        }

        playHead->transport = p.transport;

        // Each stretch between events is its own block, so a change lands at its sample.
        uint32_t next = 0, start = 0;
        const auto* in = p.in_events;
        const auto count = in != nullptr ? in->size (in) : 0u;

        while (start < frames)
        {
            // Events due at this block's start, or earlier, are in force before processBlock()
            // runs.
            applyEvents (in, start, next);

            auto end = frames;

            // Looks ahead without moving next: the event found here only marks where the block
            // ends, and the next round applies it.
            for (auto look = next; look < count; ++look)
                if (const auto* header = in->get (in, look); header != nullptr)
                {
                    // At least one sample long, so the loop moves on whatever time an event
                    // carries, and never past the host's block. With 512 frames and events at 0,
                    // 100 and 700, the blocks run from 0 to 100 and from 100 to 512.
                    end = std::min (frames, std::max (start + 1, header->time));
                    break;
                }

            playHead->offset = start;
            // Refers to the host's memory from start on, so processBlock() writes straight into
            // the output.
            juce::AudioBuffer<float> block (out.data32, channels, (int) start, (int) (end - start));
            processor->processBlock (block, midi);
            start = end;
        }

        // Takes the events the loop did not reach: those stamped past the start of the last block,
        // and the whole list when frames is 0. The next call starts with a new list, so they would
        // be lost otherwise.
        applyEvents (in, std::numeric_limits<uint32_t>::max(), next);
        playHead->transport = nullptr;

        // Output channels beyond the configured width were not written above and would keep
        // whatever the host's buffer held.
        for (uint32_t ch = 0; ch < out.channel_count; ++ch)
            if ((int) ch >= channels)
                std::fill (out.data32[ch], out.data32[ch] + frames, 0.0f);

        // A set bit would let the host take one sample for the whole channel. Nothing here looks
        // for constant output, so no channel claims it.
        out.constant_mask = 0;
        emitOwnEdits (p.out_events);
        checkLatency();
        return CLAP_PROCESS_CONTINUE;
    }

    void Plugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
    {
        uint32_t next = 0;
        // There are no blocks to split here, so the largest time makes the whole list apply at
        // once.
        applyEvents (in, std::numeric_limits<uint32_t>::max(), next);
        emitOwnEdits (out);

        // Inactive, nothing else tells the listeners on the main thread soon enough for a state save.
        if (! active && isMainThread() && ! isAudioThread())
        {
            // The lock can block, which the conditions above keep away from the audio thread.
            const juce::MessageManagerLock lock;
            tellListenersOfHostValues();
        }
    }

    //== The plug-in's own edits to the host ===========================================================
    void Plugin::emitOwnEdits (const clap_output_events_t* out) noexcept
    {
        // Returns before any flag is taken, so the edits stay pending for a call that has
        // somewhere to put them.
        if (out == nullptr)
            return;

        const auto push = [out] (const clap_event_header_t& header) { out->try_push (out, &header); };

        for (size_t i = 0; i < table->size(); ++i)
        {
            auto& slot = slots[i];
            const auto& entry = (*table)[i];

            // Each flag is read and cleared in one step. An edit that arrives after its exchange
            // raises the flag again and goes out with the next call.
            const auto begin = slot.beginPending.exchange (false);
            const auto value = slot.valuePending.exchange (false);
            const auto end = slot.endPending.exchange (false);

            if (! (begin || value || end))
                continue;

            // One struct serves both ends of the gesture; only its type changes before the second
            // push.
            clap_event_param_gesture_t gesture {};
            gesture.header = { sizeof (gesture), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0 };
            gesture.param_id = entry.id;

            // A change outside any gesture (an undo, a preset, A/B) still comes as one.
            const auto wraps = value && ! begin && ! slot.hostInGesture;

            // An undo raises the value flag alone and goes out as begin, value and end in this one
            // call. A drag sends its begin here, then bare values over later calls while
            // hostInGesture stays up, and its end once endPending has come.
            if ((begin || wraps) && ! slot.hostInGesture)
            {
                push (gesture.header);
                slot.hostInGesture = true;
            }

            if (value)
            {
                clap_event_param_value_t event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = entry.id;
                // In CLAP, -1 matches everything: the value is for the parameter as a whole, not
                // for one note, port, channel or key.
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                // ownValue is JUCE's 0 to 1 and the host expects plain units. Several edits since
                // the last call leave just the newest value here, sent as a single event.
                event.value = entry.parameter->convertFrom0to1 (slot.ownValue.load());
                push (event.header);
            }

            // Tested against what the host was told, so that it gets no end without a begin.
            if ((end || wraps) && slot.hostInGesture)
            {
                gesture.header.type = CLAP_EVENT_PARAM_GESTURE_END;
                push (gesture.header);
                slot.hostInGesture = false;
            }
        }
    }

    // CLAP does not allow request_flush() on the audio thread, hence the last test. The pending
    // flags stay up in any case, and the next emitOwnEdits() that has an output list takes them.
    void Plugin::requestFlush()
    {
        // While processing, the next block carries the events anyway.
        if (! processing && hostParams != nullptr && hostParams->request_flush != nullptr && ! isAudioThread())
            hostParams->request_flush (host);
    }

    void Plugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
    {
        // Values set by the host or by a state load reach this listener too. Without this test
        // they would go back to the host as the plug-in's own edits.
        if (tellingListeners || loadingState)
            return;

        // index counts all the processor's parameters and is no position in the table. Parameters
        // the table left out are not found and are ignored.
        if (const auto* entry = table->findByIndex (index))
        {
            auto* slot = slotFor (*entry);
            // Value first, then flag: emitOwnEdits() reads them the other way round, so a raised
            // flag finds this value or a newer one.
            slot->ownValue = value;
            slot->valuePending = true;
            requestFlush();
        }
    }

    void Plugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
    {
        if (const auto* entry = table->findByIndex (index))
        {
            // No order is recorded. When begin, value and end all fall between two calls,
            // emitOwnEdits() still sends them in that order.
            slotFor (*entry)->beginPending = true;
            requestFlush();
        }
    }

    void Plugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
    {
        if (const auto* entry = table->findByIndex (index))
        {
            slotFor (*entry)->endPending = true;
            requestFlush();
        }
    }

    void Plugin::tellListenersOfHostValues()
    {
        // JUCE's listeners (the tree, the editor's attachments, undo) are the message thread's.
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
        const juce::ScopedValueSetter<bool> quiet (tellingListeners, true);

        // The flag is cleared before the value is read, so a host value arriving in between raises
        // it again and is told next time. The acquire pairs with the release in applyEvent().
        for (size_t i = 0; i < table->size(); ++i)
            if (slots[i].hostChanged.exchange (false, std::memory_order_acquire))
            {
                auto* parameter = (*table)[i].parameter;
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
            }
    }

    // Asks for one restart per activation. If 64 samples were reported and the settings now need
    // 128, the first caller turns restartAsked and asks; later ones stop at the flag, and of two
    // threads arriving together the exchange lets one through. activate() clears the flag.
    void Plugin::checkLatency() noexcept
    {
        // request_restart may come from any thread, the audio thread too.
        if (active && ! restartAsked.load (std::memory_order_relaxed)
            && processor->latencyForSettings (sampleRate) != activeLatency.load (std::memory_order_relaxed)
            && ! restartAsked.exchange (true) && host->request_restart != nullptr)
            host->request_restart (host);
    }

    void Plugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
    {
        if (! details.latencyChanged || activating)
            return;

        // A new latency takes a restart while active; the host reads it when it activates again.
        if (active)
        {
            checkLatency();
        }
        else if (hostLatency != nullptr && hostLatency->changed != nullptr)
        {
            // Raised before the callback is asked for, because onMainThread() looks for the flag
            // and may run at once.
            latencyChangePending = true;

            if (isMainThread())
                onMainThread();
            else if (host->request_callback != nullptr)
                host->request_callback (host);
        }
    }

    void Plugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // A parameter's value reached the host as a value event, or came from it.
        static const juce::Identifier parameterType ("PARAM"), valueProperty ("value");

        // Both must match: another property of a PARAM node, or a value on a node of another type,
        // still counts as a change of the state.
        if (! (tree.hasType (parameterType) && property == valueProperty))
            stateChanged();
    }

    void Plugin::stateChanged()
    {
        // The tree and A/B change only where the message thread's objects may be touched.
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

        // A load is the host's own doing; it knows what it loaded.
        if (loadingState || hostState == nullptr || hostState->mark_dirty == nullptr || dirtyPending.exchange (true))
            return;

        // dirtyPending is up since the exchange above, and changes that follow return there. A run
        // of them therefore makes one mark_dirty() call until onMainThread() takes the flag down.
        if (isMainThread())
            onMainThread();
        else if (host->request_callback != nullptr)
            host->request_callback (host);
    }

    void Plugin::onMainThread()
    {
        jassert (isMainThread());

        // The flag is taken even if the plug-in was activated in the meantime; the host then has
        // the new figure from the activation. It goes up only after hostLatency and its function
        // were found, so neither is tested again.
        if (latencyChangePending.exchange (false) && ! active)
            hostLatency->changed (host);

        // As above, the flag implies that hostState and mark_dirty exist.
        if (dirtyPending.exchange (false))
            hostState->mark_dirty (host);
    }

    //== State ========================================================================================
    bool Plugin::saveState (const clap_ostream_t* stream)
    {
        if (stream == nullptr || stream->write == nullptr)
            return false;

        // Filled under the lock but written out after it, so that a slow stream does not hold up
        // the message thread.
        juce::MemoryBlock bytes;
        {
            // The tree and its listeners belong to the message thread, which may be JUCE's own beside this one.
            const juce::MessageManagerLock lock;
            // Values the host set may still be waiting to reach the tree; they are delivered first
            // so that the saved state holds them.
            tellListenersOfHostValues();
            processor->getStateInformation (bytes);
        }

        // Streams may take any part of what they are given.
        for (size_t written = 0; written < bytes.getSize();)
        {
            const auto result = stream->write (stream, static_cast<const char*> (bytes.getData()) + written, bytes.getSize() - written);

            // Zero counts as failure too, since a stream that accepts nothing would keep this loop
            // running for good.
            if (result <= 0)
                return false;

            written += (size_t) result;
        }

        return true;
    }

    bool Plugin::loadState (const clap_istream_t* stream)
    {
        if (stream == nullptr || stream->read == nullptr)
            return false;

        juce::MemoryOutputStream bytes;
        char chunk[4096];

        for (;;)
        {
            // A stream may return fewer bytes than asked for, so a short read is not the end; only
            // 0 is, and a negative result is an error.
            const auto result = stream->read (stream, chunk, sizeof (chunk));

            if (result < 0)
                return false;

            if (result == 0)
                break;

            bytes.write (chunk, (size_t) result);

            // A state of ours is a few kilobytes; a stream that never ends is no state.
            if (bytes.getDataSize() > 64 * 1024 * 1024)
                return false;
        }

        // Nothing has been changed up to here, so an empty or failing stream leaves the current
        // state as it was.
        if (bytes.getDataSize() == 0 || bytes.getDataSize() > (size_t) std::numeric_limits<int>::max())
            return false;

        {
            const juce::MessageManagerLock lock;
            // Flags left from before the load are used up now, while the values they announce
            // still belong to the old state.
            tellListenersOfHostValues();

            // Up to the end of this block, neither the parameter listener nor stateChanged() takes
            // the loaded values for edits. Declared after the lock, it is cleared while the lock
            // is still held.
            const juce::ScopedValueSetter<bool> quiet (loadingState, true);

            if (! processor->loadState (bytes.getData(), (int) bytes.getDataSize()))
                return false;

            // A/B tells its listeners later; here, while the load is known as the host's.
            processor->getABCompare().dispatchPendingMessages();

            // The host reads the values again rather than hearing each one as an edit.
            for (size_t i = 0; i < table->size(); ++i)
                slots[i].valuePending = false;
        }

        if (hostParams != nullptr && hostParams->rescan != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);

        // The loaded settings may need another latency. While active this asks for a restart;
        // otherwise it does nothing.
        checkLatency();
        return true;
    }

    //== Editor =======================================================================================
    bool Plugin::createEditor()
    {
        // A second create keeps the window there is.
        if (editor != nullptr)
            return true;

        const juce::MessageManagerLock lock;

        // The lambda holds this, which lasts long enough because the destructor destroys the
        // editor before the members go.
        editor = std::make_unique<EditorWindow> (*processor, [this] (int width, int height)
        {
            if (hostGui != nullptr && hostGui->request_resize != nullptr)
                hostGui->request_resize (host, (uint32_t) width, (uint32_t) height);
        });

        return true;
    }

    void Plugin::destroyEditor()
    {
        if (editor == nullptr)
            return;

        // When the destructor calls, its thread already has the lock, and JUCE lets a nested one
        // through at once.
        const juce::MessageManagerLock lock;
        editor.reset();
    }

    //== Extensions ===================================================================================
    struct Plugin::Extensions
    {
        // The tables are static, so the pointers extension() gives out hold for as long as the
        // module is loaded. Their initialisers go by position: the lambdas must keep the order of
        // the members in CLAP's structs, here the count and then the info.
        static constexpr clap_plugin_audio_ports_t audioPorts {
            [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
            [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
            {
                if (index != 0 || info == nullptr)
                    return false;

                // One port in each direction, as wide as the configuration selected last.
                const auto stereo = from (p).stereo;
                *info = {};
                info->id = isInput ? inputPortId : outputPortId;
                copyName (isInput ? "Input" : "Output", info->name, sizeof (info->name));
                info->flags = CLAP_AUDIO_PORT_IS_MAIN;
                info->channel_count = stereo ? 2 : 1;
                info->port_type = stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
                // Each port names the other as its pair, which lets the host pass one buffer for
                // both; process() then skips the copy.
                info->in_place_pair = isInput ? outputPortId : inputPortId;
                return true;
            }
        };

        static constexpr clap_plugin_audio_ports_config_t audioPortsConfig {
            [] (const clap_plugin_t*) -> uint32_t { return 2; },
            [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config)
            {
                // Index 0 is stereo and index 1 mono, matching the count of 2 above.
                if (index > 1 || config == nullptr)
                    return false;

                const auto stereo = index == 0;
                *config = {};
                config->id = stereo ? stereoConfig : monoConfig;
                copyName (stereo ? "Stereo" : "Mono", config->name, sizeof (config->name));
                config->input_port_count = config->output_port_count = 1;
                config->has_main_input = config->has_main_output = true;
                config->main_input_channel_count = config->main_output_channel_count = stereo ? 2 : 1;
                config->main_input_port_type = config->main_output_port_type = stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
                return true;
            },
            [] (const clap_plugin_t* p, clap_id id)
            {
                auto& self = from (p);

                // Refused while active, because activate() has prepared the processor for a fixed
                // number of channels.
                if (self.active || (id != stereoConfig && id != monoConfig))
                    return false;

                const auto set = id == stereoConfig ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
                const juce::MessageManagerLock lock;
                // Starting from the current layout keeps the further input buses as init() left
                // them, switched off; only the main pair changes.
                auto layout = self.processor->getBusesLayout();
                layout.getChannelSet (true, 0) = set;
                layout.getChannelSet (false, 0) = set;

                if (! self.processor->setBusesLayout (layout))
                    return false;

                // Recorded only once the processor has accepted the layout. The port infos,
                // activate() and process() all go by this flag and would otherwise disagree with
                // the processor.
                self.stereo = id == stereoConfig;
                return true;
            }
        };

        static constexpr clap_plugin_params_t params {
            [] (const clap_plugin_t* p) { return (uint32_t) from (p).table->size(); },
            [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
            {
                const auto& table = *from (p).table;

                // The host's index is the position in the table, so it must be checked here;
                // describe() reads the entry without a test.
                if (index >= table.size() || info == nullptr)
                    return false;

                table.describe (index, *info);
                return true;
            },
            [] (const clap_plugin_t* p, clap_id id, double* value)
            {
                // Gives the parameter's own value in plain units. Offsets from modulation events
                // are kept elsewhere and do not show in it.
                const auto* entry = from (p).table->find (id);

                if (entry == nullptr || value == nullptr)
                    return false;

                *value = ParameterTable::plainValue (*entry);
                return true;
            },
            [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t size)
            {
                const auto* entry = from (p).table->find (id);
                return entry != nullptr && ParameterTable::toText (*entry, value, text, size);
            },
            [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
            {
                const auto* entry = from (p).table->find (id);
                return entry != nullptr && value != nullptr && ParameterTable::fromText (*entry, text, *value);
            },
            [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
            {
                from (p).flush (in, out);
            }
        };

        static constexpr clap_plugin_state_t state {
            [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return from (p).saveState (stream); },
            [] (const clap_plugin_t* p, const clap_istream_t* stream) { return from (p).loadState (stream); }
        };

        static constexpr clap_plugin_latency_t latency {
            [] (const clap_plugin_t* p)
            {
                // While active, the figure the host was given; a new one comes with the restart. The
                // processor's own figure is set on the message thread.
                auto& self = from (p);
                const juce::MessageManagerLock lock;
                // The host's figure is unsigned, so a negative latency is held at 0 instead of
                // wrapping to a huge number.
                return (uint32_t) std::max (0, self.active ? self.activeLatency.load() : self.processor->getLatencySamples());
            }
        };

        static constexpr clap_plugin_tail_t tail {
            [] (const clap_plugin_t* p)
            {
                auto& self = from (p);
                // From seconds to samples, rounded up so that the last fraction is not cut off:
                // 0.5001 seconds at 44100 Hz are 22054.41 samples and count as 22055.
                return (uint32_t) std::ceil (self.processor->getTailLengthSeconds() * self.sampleRate);
            }
        };

        // The first answer says there is no hard real-time requirement, which leaves the host free
        // to render offline. The mode then reaches JUCE as its non-realtime flag.
        static constexpr clap_plugin_render_t render {
            [] (const clap_plugin_t*) { return false; },
            [] (const clap_plugin_t* p, clap_plugin_render_mode mode)
            {
                from (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
                return true;
            }
        };

       #if JUCE_WINDOWS
        static constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
       #else
        static constexpr const char* windowApi = CLAP_WINDOW_API_X11;
       #endif

        // Only embedding in the host's window is offered: floating windows are refused here, and
        // so are the calls that make sense for them alone. Calls that need the window test editor
        // first, as it exists only between create and destroy.
        static constexpr clap_plugin_gui_t gui {
            [] (const clap_plugin_t*, const char* api, bool floating) { return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0; },
            [] (const clap_plugin_t*, const char** api, bool* floating)
            {
                if (api == nullptr || floating == nullptr)
                    return false;

                *api = windowApi;
                *floating = false;
                return true;
            },
            [] (const clap_plugin_t* p, const char* api, bool floating)
            {
                // The tests come first, so createEditor() is not run for a window kind that could
                // not be attached later.
                return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0 && from (p).createEditor();
            },
            [] (const clap_plugin_t* p) { from (p).destroyEditor(); },
            [] (const clap_plugin_t* p, double scale)
            {
               #if JUCE_WINDOWS
                // Without an editor this falls through to the false below, which tells the host
                // that the scale was not taken.
                if (auto& self = from (p); self.editor != nullptr)
                {
                    const juce::MessageManagerLock lock;
                    self.editor->setHostScale (scale);
                    return true;
                }
               #endif
                // X11: JUCE takes the display's scale itself.
                juce::ignoreUnused (p, scale);
                return false;
            },
            [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
            {
                auto& self = from (p);

                if (self.editor == nullptr || width == nullptr || height == nullptr)
                    return false;

                const juce::MessageManagerLock lock;
                const auto size = self.editor->getPixelSize();
                *width = (uint32_t) size.x;
                *height = (uint32_t) size.y;
                return true;
            },
            [] (const clap_plugin_t*) { return true; },
            [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
            {
                auto& self = from (p);

                if (self.editor == nullptr || hints == nullptr)
                    return false;

                const juce::MessageManagerLock lock;
                const auto aspect = self.editor->aspect();
                hints->can_resize_horizontally = hints->can_resize_vertically = true;
                // Where the editor has no fixed aspect, aspect() gives the window's current size,
                // so the host keeps that proportion.
                hints->preserve_aspect_ratio = true;
                hints->aspect_ratio_width = (uint32_t) aspect.x;
                hints->aspect_ratio_height = (uint32_t) aspect.y;
                return true;
            },
            [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
            {
                auto& self = from (p);

                if (self.editor == nullptr || width == nullptr || height == nullptr)
                    return false;

                const juce::MessageManagerLock lock;
                // width and height carry the host's offer in and the answer out. The offer is
                // capped at 32768 before the cast, since a huge unsigned number could come out
                // negative as an int.
                const auto size = self.editor->adjustedPixelSize ((int) std::min<uint32_t> (*width, 1u << 15),
                                                                  (int) std::min<uint32_t> (*height, 1u << 15));
                *width = (uint32_t) size.x;
                *height = (uint32_t) size.y;
                return true;
            },
            [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
            {
                auto& self = from (p);

                if (self.editor == nullptr)
                    return false;

                const juce::MessageManagerLock lock;
                // setPixelSize() adjusts the size once more, so the editor's limits hold even if
                // the host did not ask for an adjusted size first.
                self.editor->setPixelSize ((int) std::min<uint32_t> (width, 1u << 15), (int) std::min<uint32_t> (height, 1u << 15));
                return true;
            },
            [] (const clap_plugin_t* p, const clap_window_t* window)
            {
                auto& self = from (p);

                // The window handle is a union, so the api name must match before its win32 or x11
                // member is read.
                if (self.editor == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, windowApi) != 0)
                    return false;

                const juce::MessageManagerLock lock;
               #if JUCE_WINDOWS
                self.editor->attachTo (window->win32);
               #else
                // An X11 window is a number and not an address; it passes through a pointer-sized
                // integer into the void* that attachTo() takes.
                self.editor->attachTo ((void*) (juce::pointer_sized_uint) window->x11);
               #endif
                return true;
            },
            [] (const clap_plugin_t*, const clap_window_t*) { return false; },
            [] (const clap_plugin_t*, const char*) {},
            [] (const clap_plugin_t* p)
            {
                auto& self = from (p);

                if (self.editor == nullptr)
                    return false;

                const juce::MessageManagerLock lock;
                self.editor->setVisible (true);
                return true;
            },
            [] (const clap_plugin_t* p)
            {
                auto& self = from (p);

                if (self.editor == nullptr)
                    return false;

                const juce::MessageManagerLock lock;
                self.editor->setVisible (false);
                return true;
            }
        };

        // Called for the descriptors EventLoop registered with the host. The flags are dropped
        // because it registers for reading only.
        static constexpr clap_plugin_posix_fd_support_t posixFd {
            [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) { from (p).eventLoop->onFd (fd); }
        };

        // EventLoop on Linux compares the id with that of its own timer and ignores others.
        static constexpr clap_plugin_timer_support_t timer {
            [] (const clap_plugin_t* p, clap_id id) { from (p).eventLoop->onTimer (id); }
        };

        static constexpr clap_plugin_remote_controls_t remoteControls {
            [] (const clap_plugin_t*) -> uint32_t { return 1; },
            [] (const clap_plugin_t* p, uint32_t index, clap_remote_controls_page_t* page)
            {
                if (index != 0 || page == nullptr)
                    return false;

                const auto& declared = product();
                *page = {};
                copyName (declared.descriptor.name, page->section_name, sizeof (page->section_name));
                page->page_id = 0;
                copyName (declared.remotePageName, page->page_name, sizeof (page->page_name));

                // A control with no name, or one the table does not know, gets CLAP_INVALID_ID, so
                // the others keep their places on the page. The product must not declare more than
                // CLAP_REMOTE_CONTROLS_COUNT controls, the length of param_ids.
                for (size_t i = 0; i < declared.remoteControls.size(); ++i)
                {
                    const auto* entry = declared.remoteControls[i] != nullptr ? from (p).table->findById (declared.remoteControls[i]) : nullptr;
                    page->param_ids[i] = entry != nullptr ? entry->id : CLAP_INVALID_ID;
                }

                return true;
            }
        };
    };

    const void* Plugin::extension (const char* id)
    {
        if (id == nullptr)
            return nullptr;

        // Compares the text and not the pointers, because the host passes strings of its own.
        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

        if (is (CLAP_EXT_AUDIO_PORTS)) return &Extensions::audioPorts;
        if (is (CLAP_EXT_AUDIO_PORTS_CONFIG)) return &Extensions::audioPortsConfig;
        if (is (CLAP_EXT_PARAMS)) return &Extensions::params;
        if (is (CLAP_EXT_STATE)) return &Extensions::state;
        if (is (CLAP_EXT_LATENCY)) return &Extensions::latency;
        if (is (CLAP_EXT_TAIL)) return &Extensions::tail;
        if (is (CLAP_EXT_RENDER)) return &Extensions::render;
        if (is (CLAP_EXT_GUI)) return &Extensions::gui;
       #if JUCE_LINUX || JUCE_BSD
        if (is (CLAP_EXT_POSIX_FD_SUPPORT)) return &Extensions::posixFd;
       #endif
        if (is (CLAP_EXT_TIMER_SUPPORT)) return &Extensions::timer;
        if (is (CLAP_EXT_REMOTE_CONTROLS)) return &Extensions::remoteControls;
        // Null is CLAP's answer for an extension that is not supported, and the host then does
        // without it.
        return nullptr;
    }
}

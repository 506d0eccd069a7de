#include "CorvaneProcessor.h"

#include "corvane/state/GestureUndo.h"
#include "corvane/state/HostState.h"

#include <cmath>
#include <limits>

namespace corvane
{
    juce::AudioProcessor::BusesProperties CorvaneProcessor::busesFor (const ProcessorOptions& options)
    {
        auto buses = BusesProperties()
                         .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

        // The sidechain starts disabled, so processBlock has to check that the host switched it
        // on.
        if (options.withSidechain)
            buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

        return buses;
    }

    // presetManager and abCompare are handed the tree and the undo manager, so the header has to
    // declare those two members first: members are built in the order of declaration, not of this
    // list.
    CorvaneProcessor::CorvaneProcessor (juce::AudioProcessorValueTreeState::ParameterLayout productLayout,
                                        const juce::String& productIdentifier,
                                        std::vector<FactoryPreset> presets,
                                        ProcessorOptions processorOptions,
                                        LaterParameters parametersAfterBypass)
        : juce::AudioProcessor (busesFor (processorOptions)),
          // No undo manager for the tree itself: it takes every change in on its timer, host automation
          // included, and would record that into the engineer's last step. Gestures record their own.
          parameters (*this, nullptr, stateType,
                      withFrameworkParameters (std::move (productLayout), std::move (parametersAfterBypass))),
          productId (productIdentifier),
          options (processorOptions),
          presetManager (parameters, &undoManager, productId, std::move (presets)),
          abCompare (parameters, &undoManager)
    {
        // The tree owns the parameter; the pointer is kept because isBypassed reads it in every
        // block.
        bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (bypassId));
        jassert (bypassParameter != nullptr);

        addListener (this);

        // Headless users (the renderer) have no message loop; they read the latency after prepareToPlay.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            latencyReporter.startTimerHz (10);
    }

    CorvaneProcessor::~CorvaneProcessor()
    {
        // The timer calls back into this object, so it stops before the members go.
        latencyReporter.stopTimer();
        removeListener (this);
    }

    void CorvaneProcessor::reportEffectLatency (int samples) noexcept
    {
        // The tail is a fixed 0.1 s plus the latency: 480 samples at 48 kHz give 0.11 s. Relaxed
        // order is enough, as each figure is read by itself.
        effectLatency.store (samples, std::memory_order_relaxed);
        tailSeconds.store (0.1 + samples / sampleRate, std::memory_order_relaxed);
    }

    void CorvaneProcessor::LatencyReporter::timerCallback()
    {
        if (processor.onHostsUiThread())
            processor.tellHostLatency();
    }

    bool CorvaneProcessor::onHostsUiThread() const
    {
        // The wrapper hands a latency restart to JUCE's message thread. That is the host's UI thread,
        // except in JUCE's Linux VST3 wrapper until a host attaches its run loop (no editor open): then
        // it is a thread of JUCE's own, and a host must not be restarted from there. The figure then
        // goes with the next prepare, or once an editor is open.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return false;

       #if JUCE_LINUX || JUCE_BSD
        return juce::Thread::getCurrentThreadId() == hostThread;
       #else
        return true;
       #endif
    }

    void CorvaneProcessor::tellHostLatency()
    {
        if (const auto latency = latencyForSettings (sampleRate); latency != getLatencySamples())
            setLatencySamples (latency);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout CorvaneProcessor::withFrameworkParameters (
        juce::AudioProcessorValueTreeState::ParameterLayout layout, LaterParameters later)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 1 }, "Bypass", false));
        // The parameters are move-only, so this takes them out of the vector and leaves empty
        // pointers behind.
        layout.add (later.begin(), later.end());
        return layout;
    }

    bool CorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        // A missing bus counts as a disabled set, which then fails the mono or stereo test.
        const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();

        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;

        // Input and output must match, apart from mono into stereo when the product allows it.
        // Stereo into mono is refused under either option.
        const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainInputChannelSet();
        const auto accepted = in == out
                           || (options.monoToStereo && in == juce::AudioChannelSet::mono()
                               && out == juce::AudioChannelSet::stereo());

        if (! accepted)
            return false;

        // The sidechain's width is free of the main bus: off, mono or stereo all pass.
        if (layouts.inputBuses.size() > 1)
        {
            const auto sidechain = layouts.inputBuses[1];
            return sidechain.isDisabled() || sidechain == juce::AudioChannelSet::mono()
                || sidechain == juce::AudioChannelSet::stereo();
        }

        return true;
    }

    void CorvaneProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
    {
        const auto bypassed = isBypassed();

        dryBuffer.setSize (getMainBusNumOutputChannels(), maximumBlockSize, false, true, false);

        wetAmount.reset (newSampleRate, 0.03);
        // The value starts on its target, so playback does not open with a fade.
        wetAmount.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);
        deltaAmount.reset (newSampleRate, 0.02);
        deltaAmount.setCurrentAndTargetValue (deltaEnabled.load() ? 1.0f : 0.0f);

        loudnessMatcher.prepare (newSampleRate);

        // This has to be set before reportEffectLatency, which divides by it for the tail.
        sampleRate = newSampleRate;
        // The maximum is asked for before prepareEffect runs, so a product must work it out from
        // the rate alone.
        dryDelay.prepare (getMainBusNumOutputChannels(), maximumEffectLatency (newSampleRate), newSampleRate);
        // An effect that reports nothing while preparing then has no latency, instead of keeping
        // the last run's figure.
        reportEffectLatency (0);
        // A position equal to the length means that no fade is running. At 48 kHz the length is
        // 336 samples.
        declickLength = declickPosition = std::max (1, (int) std::lround (0.007 * newSampleRate));
        declickPending = false;
        lastOutput.fill (0.0f);
        // Zero stands for no earlier block, which switches off the gap and declick tests for the
        // first one.
        lastBlockTime = 0;
        expectedPlayheadSample = -1;

        prepareEffect (newSampleRate, maximumBlockSize);
        resetEffect();
        // prepareEffect may have reported a latency, so the delay is set after it, and at once
        // because there is no old signal to fade from.
        dryDelay.setDelay (effectLatency.load(), true);
        tellHostLatency();

        snapSmoothers = true;
        resetRequested = false;
        snapWetAmount = true;
    }

    void CorvaneProcessor::reset()
    {
        // Only a flag is set here; the next block that holds samples does the work, so the
        // effect's state is not cleared in the middle of a block.
        resetRequested = true;
    }

    juce::int64 CorvaneProcessor::playheadPosition() const
    {
        if (auto* playHead = getPlayHead())
            if (const auto position = playHead->getPosition(); position.hasValue() && position->getIsPlaying())
                if (const auto time = position->getTimeInSamples(); time.hasValue())
                    return *time;

        // Stands for a stopped or unknown timeline. Callers test for >= 0, so a real position
        // before zero is treated as unknown too.
        return -1;
    }

    void CorvaneProcessor::handleProcessingGap (juce::uint32 sinceLastBlock, juce::int64 position, bool bypassed)
    {
        // The host kept playing through the gap when the timeline moved on by about the time that passed.
        const auto elapsed = sinceLastBlock * 0.001 * sampleRate;
        // A 1000 ms gap at 48 kHz is 48000 samples with a tolerance of 4800 + 7200, so a move of
        // 36000 to 60000 samples counts as continuous. The tolerance also takes in the last
        // block's length, as the time runs from its start but the expected position is its end.
        const auto continuous = position >= 0 && expectedPlayheadSample >= 0
                             && std::abs ((double) (position - expectedPlayheadSample) - elapsed)
                                    <= 0.1 * elapsed + 0.15 * sampleRate;

        resetEffect();
        dryDelay.clear();
        snapSmoothers = true;
        // After a jump or a stop the wet level goes straight to its target; after a continuous gap
        // processBlock ramps it there.
        snapWetAmount = ! continuous;

        // Resuming mid-song fades the effect in from dry instead of starting on stale filter states.
        if (continuous && ! bypassed)
            wetAmount.setCurrentAndTargetValue (0.0f);
    }

    void CorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        juce::ScopedNoDenormals noDenormals;

        const auto numSamples = buffer.getNumSamples();

        // An empty block carries no audio and no time: leave every state for the next real block.
        if (numSamples == 0)
            return;

        const auto bypassed = isBypassed();

        // One clock reading serves the whole block: a block takes far less than the 100 ms and 250 ms
        // the gap rules resolve.
        const auto now = millisecondClock();
        // Unsigned subtraction stays right when the clock wraps: 10 after 4294967290 gives 16.
        const auto sinceLastBlock = now - lastBlockTime;

        // A plain load first: an exchange is a locked instruction, dear at every block.
        if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false))
        {
            resetEffect();
            dryDelay.clear();
            snapSmoothers = true;
            snapWetAmount = true;

            // Sound was running less than 100 ms ago, so clearing the effect could leave an
            // audible step; applyDeclick smooths it at the end of this block.
            if (lastBlockTime != 0 && sinceLastBlock < 100)
                declickPending = true;
        }

        const auto position = playheadPosition();

        // Offline renders run at whatever speed the disk and CPU allow, so wall-clock pauses there are no gaps.
        if (lastBlockTime != 0 && sinceLastBlock > 250 && ! isNonRealtime())
            handleProcessingGap (sinceLastBlock, position, bypassed);

        // Outputs without an input of the same index may hold leftovers, which must not reach the
        // effect or the dry copy.
        for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
            buffer.clear (ch, 0, numSamples);

        // This refers to the host's own memory, so writing to it is writing the output.
        auto main = getBusBuffer (buffer, false, 0);
        const auto mainChannels = main.getNumChannels();

        // Hosts may exceed the announced block size; growing here beats failing.
        if (numSamples > dryBuffer.getNumSamples())
            dryBuffer.setSize (dryBuffer.getNumChannels(), numSamples, false, true, true);

        const auto dryChannels = std::min (dryBuffer.getNumChannels(), mainChannels);

        // Non-finite samples become silence and runaway ones are limited before anything sees them.
        const auto sanitised = [] (float x)
        {
            // NaN fails both comparisons and infinity exceeds the largest float, so both give 0,
            // while -2000000 becomes -1000000.
            const auto magnitude = std::abs (x);
            return magnitude <= 1000000.0f ? x
                 : magnitude <= std::numeric_limits<float>::max() ? std::copysign (1000000.0f, x)
                                                                 : 0.0f;
        };

        // The dry copy is taken in the same pass: a separate copy costs a library call per channel.
        for (int ch = 0; ch < mainChannels; ++ch)
        {
            auto* samples = main.getWritePointer (ch);

            if (ch < dryChannels)
            {
                auto* dry = dryBuffer.getWritePointer (ch);

                for (int i = 0; i < numSamples; ++i)
                    dry[i] = samples[i] = sanitised (samples[i]);
            }
            else
            {
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = sanitised (samples[i]);
            }
        }

        const auto wetTarget = bypassed ? 0.0f : 1.0f;

        if (snapWetAmount)
        {
            snapWetAmount = false;
            wetAmount.setCurrentAndTargetValue (wetTarget);
        }
        else
        {
            wetAmount.setTargetValue (wetTarget);
        }

        // The effect keeps running while a bypass fade is under way, and rests once the wet level
        // has settled at zero.
        if (wetAmount.isSmoothing() || wetAmount.getTargetValue() != 0.0f)
        {
            juce::AudioBuffer<float> sidechain;
            const auto hasSidechain = options.withSidechain && getBusCount (true) > 1 && getBus (true, 1)->isEnabled();

            if (hasSidechain)
                sidechain = getBusBuffer (buffer, true, 1);

            processEffect (main, hasSidechain ? &sidechain : nullptr);
            // Cleared only after the effect has run, since shouldSnapSmoothers reads it from
            // inside processEffect.
            snapSmoothers = false;
            // The dry path is delayed after the effect, so a latency reported during this block
            // already applies to it.
            delayDry (dryChannels, numSamples);

            // The matcher gets the time-aligned dry signal and the effect's output before any dry
            // is mixed in.
            loudnessMatcher.process (dryBuffer, main, dryChannels, numSamples, matchEnabled.load());

            if (wetAmount.isSmoothing())
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    // One value per sample frame serves all channels, which keeps them in step. If
                    // the ramp ends within the block, the value stays on its target for the rest.
                    const auto wet = wetAmount.getNextValue();

                    for (int ch = 0; ch < dryChannels; ++ch)
                    {
                        auto* out = main.getWritePointer (ch);
                        out[i] = (1.0f - wet) * dryBuffer.getSample (ch, i) + wet * out[i];
                    }
                }
            }
        }
        else
        {
            // The hook runs first, so it can still report a latency, and whatever it leaves in the
            // channels copied below is overwritten.
            processEffectBypassed (main);
            delayDry (dryChannels, numSamples);

            for (int ch = 0; ch < dryChannels; ++ch)
                main.copyFrom (ch, 0, dryBuffer, ch, 0, numSamples);

            snapSmoothers = true;
        }

        deltaAmount.setTargetValue (deltaEnabled.load() ? 1.0f : 0.0f);

        // The loop also runs while delta fades out. At full amount the output is wet minus dry;
        // under a settled bypass the two are equal, which gives silence.
        if (deltaAmount.isSmoothing() || deltaAmount.getTargetValue() > 0.0f)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto amount = deltaAmount.getNextValue();

                for (int ch = 0; ch < dryChannels; ++ch)
                {
                    auto* out = main.getWritePointer (ch);
                    out[i] = out[i] - amount * dryBuffer.getSample (ch, i);
                }
            }
        }

        // lastOutput and declickOffset hold two channels.
        const auto declickChannels = std::min (dryChannels, 2);
        applyDeclick (main, declickChannels);

        // Taken after the declick, so the next step is measured from what was really sent out.
        for (int ch = 0; ch < declickChannels; ++ch)
            lastOutput[(size_t) ch] = main.getSample (ch, numSamples - 1);

        // A clock reading of 0 is stored as 1, because 0 means that no block has run yet.
        lastBlockTime = std::max (juce::uint32 (1), now);
        // A block of 512 samples at position 1000 expects the next one at 1512.
        expectedPlayheadSample = position >= 0 ? position + numSamples : -1;

        outputMeter.push (main);
    }

    void CorvaneProcessor::delayDry (int channels, int numSamples) noexcept
    {
        // The signal is running here, so a changed latency is crossfaded, not switched.
        dryDelay.setDelay (effectLatency.load (std::memory_order_relaxed), false);
        dryDelay.process (dryBuffer, channels, numSamples);
    }

    void CorvaneProcessor::applyDeclick (juce::AudioBuffer<float>& main, int channels)
    {
        const auto numSamples = main.getNumSamples();

        // The step between the previous block's last sample and this block's first fades out over ~7 ms.
        if (declickPending)
        {
            // With a last output of 0.5 and a first sample of 0.1 the offset is 0.4. Added in full
            // it makes the first sample 0.5 again, and it then falls to nothing along half a
            // cosine.
            for (int ch = 0; ch < channels; ++ch)
                declickOffset[(size_t) ch] = lastOutput[(size_t) ch] - main.getSample (ch, 0);

            // A fade still under way can simply restart, since the last output already includes
            // its remaining offset.
            declickPosition = 0;
            declickPending = false;
        }

        if (declickPosition >= declickLength)
            return;

        // The fade may span blocks: 336 samples in blocks of 128 run as 128, 128 and 80.
        const auto end = std::min (declickLength, declickPosition + numSamples);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = main.getWritePointer (ch);

            for (int s = declickPosition; s < end; ++s)
                out[s - declickPosition] += (std::cos ((float) s * juce::MathConstants<float>::pi / (float) declickLength) + 1.0f)
                                            * 0.5f * declickOffset[(size_t) ch];
        }

        declickPosition = end;
    }

    void CorvaneProcessor::setMatchEnabled (bool enabled) noexcept
    {
        matchedBypassActive = false;
        matchEnabled.exchange (enabled);
    }

    void CorvaneProcessor::setBypassAsGesture (bool bypassed)
    {
        // The begin and end calls mark the change as one gesture for the host, and through the
        // listener callbacks for the undo history.
        bypassParameter->beginChangeGesture();
        *bypassParameter = bypassed;
        bypassParameter->endChangeGesture();
    }

    bool CorvaneProcessor::toggleMatchedBypass()
    {
        if (! matchedBypassActive)
        {
            // The choice is saved before it is forced on. With Match off, the first call turns it
            // on and the second turns it off again.
            savedMatch = matchEnabled.load();
            matchedBypassActive = true;
            matchEnabled.exchange (true);
            setBypassAsGesture (true);
        }
        else
        {
            matchedBypassActive = false;
            matchEnabled.exchange (savedMatch);
            // Bypass ends here even if it was already on before the first call.
            setBypassAsGesture (false);
        }

        return matchedBypassActive;
    }

    void CorvaneProcessor::getStateInformation (juce::MemoryBlock& destination)
    {
        hostState::save (parameters, abCompare, destination);
    }

    void CorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        loadState (data, sizeInBytes);
    }

    bool CorvaneProcessor::loadState (const void* data, int sizeInBytes)
    {
        if (! hostState::load (data, sizeInBytes, parameters, abCompare,
                               [this] (juce::ValueTree& state, int fromVersion) { migrateState (state, fromVersion); }))
            return false;

        // A session's state starts a new history, as the engineer's steps belong to the state they replace.
        undoManager.clearUndoHistory();
        return true;
    }

    void CorvaneProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
    {
        gestureUndo::valueChanged (gesture, parameters, &undoManager, parameterIndex);

        // On the thread the host made us on (its UI thread, where VST3 hosts take a restart), a change of
        // latency reaches the host at once, where the wrapper's restart runs there too; the audio
        // thread's never does from here.
        if (juce::Thread::getCurrentThreadId() == hostThread && onHostsUiThread())
            tellHostLatency();
    }

    void CorvaneProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
    {
        gestureUndo::began (gesture, parameters, &undoManager, parameterIndex);
    }

    void CorvaneProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
    {
        gestureUndo::ended (gesture, parameterIndex);
    }
}

/*
 * Turns the plugin's parameters into smoothed controls and runs the three-band width effect on
 * each block in place. Parameter values become ramp targets, processStereo spreads the ramps into
 * per-sample control arrays chunk by chunk, and an ImagerKernel applies them. Two engines can
 * split the bands, the aligned filters (network and aligner) or linearCrossover; linearInUse tells
 * which is current, and switchPosition counts a crossfade from one to the other. prepareEffect has
 * to run before the first block, since it sets the ramps, the cached crossover values and the
 * engine. Input and output are also copied to the analysis feed, and the output to a fifo of scope
 * points.
 */
#include "WidthProcessor.h"

#include "FactoryPresets.h"
#include "ImagerKernel.h"
#include "WidthParameters.h"
#include "editor/WidthEditor.h"

#include "corvane/editor/ForcedSkin.h"

#include <algorithm>
#include <bit>

namespace width
{
    // Binds each parameter once, so the audio code never looks one up by its string. The base
    // class has built the parameter tree by then, which parameter() relies on. The solos stand in
    // the order low, mid, high because followMonitoring pairs them with soloRamps by index.
    WidthProcessor::WidthProcessor()
        : corvane::CorvaneProcessor (createParameterLayout(), "Width", width::factoryPresets(), {}, createLaterParameters()),
          balance (parameter<juce::AudioParameterFloat> (ids::balance)),
          output (parameter<juce::AudioParameterFloat> (ids::output)),
          mono (parameter<juce::AudioParameterBool> (ids::mono)),
          lowWidth (parameter<juce::AudioParameterFloat> (ids::lowWidth)),
          midWidth (parameter<juce::AudioParameterFloat> (ids::midWidth)),
          highWidth (parameter<juce::AudioParameterFloat> (ids::highWidth)),
          xover1 (parameter<juce::AudioParameterFloat> (ids::xover1)),
          xover2 (parameter<juce::AudioParameterFloat> (ids::xover2)),
          phase (parameter<juce::AudioParameterChoice> (ids::phase)),
          stereoize (parameter<juce::AudioParameterFloat> (ids::stereoize)),
          solos { &parameter<juce::AudioParameterBool> (ids::lowSolo), &parameter<juce::AudioParameterBool> (ids::midSolo),
                  &parameter<juce::AudioParameterBool> (ids::highSolo) },
          listen (parameter<juce::AudioParameterChoice> (ids::listen))
    {
    }

    // The id must be in the tree and its parameter must be of exactly the type asked for: a
    // mismatch makes the cast null, and jassert reports that in debug builds only.
    template <typename ParameterType>
    ParameterType& WidthProcessor::parameter (const char* id)
    {
        auto* typed = dynamic_cast<ParameterType*> (getParameterTree().getParameter (id));
        jassert (typed != nullptr);
        return *typed;
    }

    juce::AudioProcessorEditor* WidthProcessor::createEditor()
    {
        corvane::setForcedSkin (corvane::Skin::material);
        // The caller takes ownership of the editor, as JUCE expects.
        return new WidthEditor (*this);
    }

    //==============================================================================================
    float WidthProcessor::crossover1Target() const noexcept
    {
        return modulated (xover1);
    }

    // The upper crossover's target never lies below the lower one's. With xover1 at 500 Hz and
    // xover2 at 300 Hz this returns 500, so the mid band shrinks to nothing instead of the bands
    // changing places.
    float WidthProcessor::crossover2Target() const noexcept
    {
        return std::max (modulated (xover1), modulated (xover2));
    }

    float WidthProcessor::snappedWidth (const juce::AudioParameterFloat& width) const noexcept
    {
        // Anything that reads as 100 % acts as exactly 100 %, so the neutral path can engage. The range that
        // rounds to 100 (halves to even), spelled out: MinGW's nearbyint saves and restores the whole
        // floating-point environment, and this runs six times a block.
        const auto value = modulated (width);
        // Both ends are included: 99.5 and 100.5 give 100, while 100.6 comes back unchanged.
        // allWidthsEqual compares with ==, so widths of 99.7, 100 and 100.3 count as equal only
        // because of this step.
        return value >= 99.5f && value <= 100.5f ? 100.0f : value;
    }

    // Decibels to linear gain, 10^(dB / 20): -6 dB gives about 0.501, and 0 dB gives exactly 1,
    // the value processStereo compares with to find the neutral case. A cached gain of 0 stands
    // for not computed yet, as pow yields a positive gain for any ordinary level.
    float WidthProcessor::gainTarget() noexcept
    {
        // pow only when the output level moved.
        if (const auto db = modulated (output); db != outputDbOfGain || gainForOutputDb == 0.0f)
        {
            outputDbOfGain = db;
            gainForOutputDb = std::pow (10.0f, db * 0.05f);
        }

        return gainForOutputDb;
    }

    bool WidthProcessor::allWidthsEqual() const noexcept
    {
        const auto low = snappedWidth (lowWidth);
        return snappedWidth (midWidth) == low && snappedWidth (highWidth) == low;
    }

    // Glides to the target, or jumps there when the processor asks for snapping. Block-rate
    // changes go through here so that one decision covers them all.
    template <typename Ramp>
    void WidthProcessor::setTarget (Ramp& ramp, float target) noexcept
    {
        if (shouldSnapSmoothers())
            ramp.setCurrentAndTargetValue (target);
        else
            ramp.setTargetValue (target);
    }

    // Brings the three filter sets to the same pair of frequencies. The gains depend on the
    // network's sample rate as well, so the network must be prepared first, and a new rate must
    // invalidate both cached frequencies, which prepareEffect does.
    void WidthProcessor::updateCrossovers (float frequency1, float frequency2) noexcept
    {
        // A tan only for a crossover that moved: automation mostly moves one.
        if (frequency1 != lastCrossover1)
            crossover1Gain = prewarpedGain (network.getSampleRate(), frequency1);

        if (frequency2 != lastCrossover2)
            crossover2Gain = prewarpedGain (network.getSampleRate(), frequency2);

        network.setGains (crossover1Gain, crossover2Gain);
        aligner.setGains (crossover1Gain, crossover2Gain);
        // Set even while no solo runs, so the mid's split already has the current frequencies when
        // one starts.
        midNetwork.setGains (crossover1Gain, crossover2Gain);
        lastCrossover1 = frequency1;
        lastCrossover2 = frequency2;
    }

    bool WidthProcessor::anySolo() const noexcept
    {
        return std::any_of (solos.begin(), solos.end(), [] (const auto* solo) { return solo->get(); });
    }

    // Stays true after the last solo is released until the ramps are back at 1. Soloing low
    // targets 1, 0, 0; releasing it targets 1, 1, 1, and the separate bands are still needed while
    // mid and high fade in.
    bool WidthProcessor::soloing() const noexcept
    {
        return std::any_of (soloRamps.begin(), soloRamps.end(),
                            [] (const auto& ramp) { return ramp.isSmoothing() || ramp.getTargetValue() != 1.0f; });
    }

    // Sets the solo and listen ramps. With atOnce they jump whatever the snapping state, as
    // prepareEffect needs; otherwise setTarget decides.
    void WidthProcessor::followMonitoring (bool atOnce) noexcept
    {
        const auto follow = [atOnce, this] (LinearRamp& ramp, float target)
        {
            if (atOnce)
                ramp.setCurrentAndTargetValue (target);
            else
                setTarget (ramp, target);
        };

        // With nothing soloed every band is heard.
        const auto soloed = anySolo();

        for (size_t band = 0; band < solos.size(); ++band)
            follow (soloRamps[band], ! soloed || solos[band]->get() ? 1.0f : 0.0f);

        // left = mid * m + side * sl, right = mid * m + side * sr.
        const auto mode = (ListenMode) listen.getIndex();
        follow (listenMid, mode == ListenMode::side ? 0.0f : 1.0f);
        follow (listenSideLeft, mode == ListenMode::mid ? 0.0f : 1.0f);
        // For left 0.6 and right 0.2, mid is 0.4 and side 0.2. Stereo (1, 1, -1) gives 0.6 and 0.2
        // back, mid (1, 0, 0) plays 0.4 on both sides, and side (0, 1, 1) plays 0.2 on both with
        // the same sign. Only stereo has a negative right factor, which is how applyListen
        // recognises it.
        follow (listenSideRight, mode == ListenMode::stereo ? -1.0f : mode == ListenMode::mid ? 0.0f : 1.0f);
    }

    void WidthProcessor::applyListen (float* left, float* right, int numSamples) noexcept
    {
        // Stereo and settled: the samples stay as they are.
        if (! listenMid.isSmoothing() && ! listenSideLeft.isSmoothing() && ! listenSideRight.isSmoothing()
            && listenSideRight.getTargetValue() < 0.0f)
            return;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto mid = (left[i] + right[i]) * 0.5f, side = (left[i] - right[i]) * 0.5f;
            // Read once and used for both outputs: a second call would advance this ramp twice per
            // sample and put it out of step with the two side ramps.
            const auto m = listenMid.getNextValue();
            left[i] = m * mid + listenSideLeft.getNextValue() * side;
            right[i] = m * mid + listenSideRight.getNextValue() * side;
        }
    }

    //==============================================================================================
    void WidthProcessor::prepareEffect (double sampleRate, int)
    {
        network.prepare (sampleRate);
        aligner.prepare (sampleRate);
        midNetwork.prepare (sampleRate);
        midSplitRunning = false;
        stereoizer.prepare (sampleRate);
        analysisFeed.setSampleRate (sampleRate);
        // No crossover frequency is negative, so the next comparison fails for both and their
        // gains are computed anew for this sample rate.
        lastCrossover1 = lastCrossover2 = -1.0f;

        crossover1Ramp.reset (sampleRate, 0.05);
        crossover2Ramp.reset (sampleRate, 0.05);
        lowWidthRamp.reset (sampleRate, 0.05);
        midWidthRamp.reset (sampleRate, 0.05);
        highWidthRamp.reset (sampleRate, 0.05);
        uniformBlend.reset (sampleRate, 0.03);
        balanceRamp.reset (sampleRate, 0.05);
        monoRamp.reset (sampleRate, 0.02);
        outputGainRamp.reset (sampleRate, 0.05);
        stereoizeRamp.reset (sampleRate, 0.05);

        for (auto* ramp : { &soloRamps[0], &soloRamps[1], &soloRamps[2], &listenMid, &listenSideLeft, &listenSideRight })
            ramp->reset (sampleRate, 0.02);

        // The ramps start at the parameters' present values, so the first block doesn't glide in
        // from old or default settings.
        crossover1Ramp.setCurrentAndTargetValue (crossover1Target());
        crossover2Ramp.setCurrentAndTargetValue (crossover2Target());
        lowWidthRamp.setCurrentAndTargetValue (widthFactor (lowWidth));
        midWidthRamp.setCurrentAndTargetValue (widthFactor (midWidth));
        highWidthRamp.setCurrentAndTargetValue (widthFactor (highWidth));
        followMonitoring (true);
        // Comes after followMonitoring, because soloing() reads the solo ramps set there.
        uniformBlend.setCurrentAndTargetValue (allWidthsEqual() && ! soloing() ? 1.0f : 0.0f);
        balanceRamp.setCurrentAndTargetValue (balanceTarget());
        monoRamp.setCurrentAndTargetValue (monoTarget());
        outputGainRamp.setCurrentAndTargetValue (gainTarget());
        stereoizeRamp.setCurrentAndTargetValue (modulated (stereoize) / 100.0f);

        stereo = getMainBusNumOutputChannels() >= 2;
        linearCrossover.prepare (sampleRate, crossover1Target(), crossover2Target());
        // A switch lasts 10 ms, 480 samples at 48 kHz. The length is at least 1 because the fade
        // divides by it, and a position equal to the length means that no switch is under way.
        switchLength = switchPosition = std::max (1, (int) std::lround (0.01 * sampleRate));
        // Set to the opposite of what is wanted, so that followPhaseMode sees a change, clears the
        // chosen engine and reports its latency instead of returning early.
        linearInUse = ! wantsLinear();
        followPhaseMode (true);
    }

    void WidthProcessor::resetAlignedFilters() noexcept
    {
        network.clear();
        aligner.clear();
    }

    // Clears the audio held in the filters only; ramps, crossover gains and the chosen engine stay
    // as they are.
    void WidthProcessor::resetEffect()
    {
        resetAlignedFilters();
        linearCrossover.clear();
        stereoizer.clear();
        midNetwork.clear();
    }

    void WidthProcessor::followPhaseMode (bool atOnce) noexcept
    {
        const auto linear = wantsLinear();

        // A change that arrives during a crossfade waits, because both engines are still in use.
        // This runs every block, so the change is picked up once the fade has ended.
        if (linear == linearInUse || switchingMode())
            return;

        linearInUse = linear;

        // The incoming engine may still hold audio from when it last ran, so it is cleared to
        // start from silence.
        if (linear)
            linearCrossover.clear();
        else
            resetAlignedFilters();

        switchPosition = atOnce ? switchLength : 0;
        reportEffectLatency (linear ? linearCrossover.getLatency() : 0);
    }

    void WidthProcessor::processEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>*)
    {
        const auto numSamples = main.getNumSamples();
        // Set ahead of the channel check because the output gain is the one control that the mono
        // path uses too.
        setTarget (outputGainRamp, gainTarget());

        analysisFeed.captureInput (main);

        // One channel has no side, so widths, balance, solo and listen don't apply and only the
        // output gain does.
        if (main.getNumChannels() < 2)
        {
            outputGainRamp.applyGain (main, numSamples);
            analysisFeed.captureOutput (main);
            pushScope (main);
            return;
        }

        setTarget (crossover1Ramp, crossover1Target());
        setTarget (crossover2Ramp, crossover2Target());

        // A ramping crossover's coefficients are set per 16 samples in processStereo.
        if (! crossoversRamping() && (crossover1Ramp.getCurrentValue() != lastCrossover1 || crossover2Ramp.getCurrentValue() != lastCrossover2))
            updateCrossovers (crossover1Ramp.getCurrentValue(), crossover2Ramp.getCurrentValue());

        setTarget (lowWidthRamp, widthFactor (lowWidth));
        setTarget (midWidthRamp, widthFactor (midWidth));
        setTarget (highWidthRamp, widthFactor (highWidth));

        // Has to precede the soloing() test below, which reads the ramps that this updates.
        followMonitoring (false);
        setTarget (stereoizeRamp, modulated (stereoize) / 100.0f);

        // The band split fades out only once the widths have settled on one value; a solo needs it.
        if (! allWidthsEqual() || soloing())
            setTarget (uniformBlend, 0.0f);
        else if (! lowWidthRamp.isSmoothing() && ! midWidthRamp.isSmoothing() && ! highWidthRamp.isSmoothing()
                 && midWidthRamp.getCurrentValue() == lowWidthRamp.getCurrentValue()
                 && highWidthRamp.getCurrentValue() == lowWidthRamp.getCurrentValue())
            setTarget (uniformBlend, 1.0f);

        setTarget (balanceRamp, balanceTarget());
        setTarget (monoRamp, monoTarget());

        // When smoothers snap, the engine changes without a crossfade as well.
        followPhaseMode (shouldSnapSmoothers());

        // Follows followPhaseMode so that an engine just switched in gets the current frequencies
        // before its first samples. It is given the targets, not the ramped values that the
        // aligned filters follow.
        if (linearInUse || switchingMode())
            linearCrossover.setCrossovers (crossover1Target(), crossover2Target(), isNonRealtime());

        processStereo (main.getWritePointer (0), main.getWritePointer (1), numSamples);
        // Applied before the output is captured, so the analysis and the scope show what is heard,
        // including a mid or side listen.
        applyListen (main.getWritePointer (0), main.getWritePointer (1), numSamples);
        analysisFeed.captureOutput (main);
        pushScope (main);
    }

    // Works through the block in chunks of at most maxChunk samples: crossover coefficients, then
    // Stereoize, then the control arrays, then one engine, or both during a mode switch. The
    // ramping, solo and stereoizing flags are fixed for the whole block, even if a ramp settles
    // partway through.
    void WidthProcessor::processStereo (float* left, float* right, int numSamples) noexcept
    {
        // The 16-sample grid of a ramping crossover starts at the block's start.
        const auto ramping = crossoversRamping();

        // The mid's own split starts from silence each time a solo begins.
        const auto solo = soloing();

        if (solo && ! midSplitRunning)
        {
            midNetwork.clear();
            linearCrossover.clearMid();
        }

        midSplitRunning = solo;

        ImagerKernel kernel (network, aligner, solo ? &midNetwork : nullptr);

        // Stereoize runs from the moment it leaves 0 %, from silence.
        const auto stereoizing = stereoizeRamp.isSmoothing() || stereoizeRamp.getTargetValue() > 0.0f;

        if (stereoizing && ! stereoizeRunning)
            stereoizer.clear();

        stereoizeRunning = stereoizing;

        for (int start = 0; start < numSamples; start += ImagerKernel::maxChunk)
        {
            const auto n = std::min (ImagerKernel::maxChunk, numSamples - start);
            // Rounds up to whole groups of four samples: 13 becomes 16, and 16 stays 16.
            const auto n4 = (n + 3) & ~3;

            if (ramping)
            {
                for (int segment = 0; segment * ImagerKernel::segmentLength < n; ++segment)
                {
                    const auto length = std::min (ImagerKernel::segmentLength, n - segment * ImagerKernel::segmentLength);
                    // Takes the value at the segment's first sample and skips the rest, so each
                    // ramp advances by exactly length samples: 1 + 15 for a full segment of 16, 1
                    // + 7 for a last one of 8.
                    const auto frequency1 = crossover1Ramp.getNextValue();
                    const auto frequency2 = crossover2Ramp.getNextValue();
                    crossover1Ramp.skip (length - 1);
                    crossover2Ramp.skip (length - 1);

                    if (frequency1 != lastCrossover1 || frequency2 != lastCrossover2)
                        updateCrossovers (frequency1, frequency2);

                    // Loaded for each segment even when the frequencies stood still, because a
                    // segmented chunk has a coefficient set per segment.
                    kernel.loadCoefficients (network, aligner, segment);
                }
            }

            if (stereoizing)
            {
                if (stereoizeRamp.isSmoothing())
                    stereoizeRamp.nextValues (stereoizeAmount, n);
                else
                    std::fill (stereoizeAmount, stereoizeAmount + n, stereoizeRamp.getTargetValue());

                // Runs ahead of the engine, so the side it adds is widened, balanced and soloed
                // like the source's own. While a crossover ramps, crossover1Gain is the value of
                // the chunk's last segment, so this high pass moves once per chunk.
                stereoizer.process (left + start, right + start, stereoizeAmount, n, crossover1Gain);
            }

            ImagerKernel::Shape shape;
            shape.segmented = ramping;
            shape.solo = solo;
            shape.blendSteady = ! uniformBlend.isSmoothing();
            shape.controlsSteady = shape.blendSteady && ! lowWidthRamp.isSmoothing() && ! midWidthRamp.isSmoothing()
                                && ! highWidthRamp.isSmoothing() && ! balanceRamp.isSmoothing()
                                && ! monoRamp.isSmoothing() && ! outputGainRamp.isSmoothing();
            // Off only when the output would equal the input: a single width of exactly 1 for all
            // bands, no balance, no mono and unity gain, all settled. With the blend resting at 1
            // the bands share one width, so asking the mid width is enough. The engine is still
            // called in that case.
            shape.writeOutput = ! (shape.blendSteady && uniformBlend.getTargetValue() >= 1.0f
                                   && ! midWidthRamp.isSmoothing() && midWidthRamp.getTargetValue() == 1.0f
                                   && ! balanceRamp.isSmoothing() && balanceRamp.getTargetValue() == 0.0f
                                   && ! monoRamp.isSmoothing() && monoRamp.getTargetValue() <= 0.0f
                                   && ! outputGainRamp.isSmoothing() && outputGainRamp.getTargetValue() == 1.0f);

            // A control that holds still keeps the lanes an earlier chunk wrote, padding lanes included:
            // those then hold its value instead of 0, and no output reads them.
            const auto fill = [n, n4] (auto& ramp, float* destination, std::uint32_t& held)
            {
                // This must be asked before nextValues, which may take the ramp to its end.
                if (ramp.isSmoothing())
                {
                    ramp.nextValues (destination, n);
                    std::fill (destination + n, destination + n4, 0.0f);
                    held = notHeld;
                }
                else if (const auto value = ramp.getTargetValue(); std::bit_cast<std::uint32_t> (value) != held)
                {
                    // Fills the whole array rather than n samples, because a later, longer chunk
                    // may reuse it without writing: after a chunk of 5, a full one still finds the
                    // value everywhere.
                    std::fill (destination, destination + ImagerKernel::maxChunk, value);
                    held = std::bit_cast<std::uint32_t> (value);
                }
            };

            // Each array keeps its own slot in heldControls. Two arrays sharing a slot would make
            // one of them skip a fill it needs.
            fill (lowWidthRamp, controls.lowWidth, heldControls[0]);
            fill (midWidthRamp, controls.midWidth, heldControls[1]);
            fill (highWidthRamp, controls.highWidth, heldControls[2]);
            fill (uniformBlend, controls.blend, heldControls[3]);
            fill (balanceRamp, controls.balance, heldControls[4]);
            fill (monoRamp, controls.mono, heldControls[5]);
            fill (outputGainRamp, controls.gain, heldControls[6]);

            if (solo)
            {
                // Steady only if no ramp moves in this chunk: asked before the fill takes its values.
                shape.controlsSteady = shape.controlsSteady && ! soloRamps[0].isSmoothing()
                                    && ! soloRamps[1].isSmoothing() && ! soloRamps[2].isSmoothing();
                fill (soloRamps[0], controls.soloLow, heldControls[7]);
                fill (soloRamps[1], controls.soloMid, heldControls[8]);
                fill (soloRamps[2], controls.soloHigh, heldControls[9]);
                // A solo leaves bands out, so the output has to be written even when every other
                // control is neutral.
                shape.writeOutput = true;
            }

            if (! switchingMode())
            {
                runEngine (linearInUse, kernel, left + start, right + start, n, shape);
                continue;
            }

            // A mode switch: the incoming engine's input fades in from silence, the outgoing one's output fades out.
            alignas (16) float outgoingLeft[ImagerKernel::maxChunk], outgoingRight[ImagerKernel::maxChunk];
            alignas (16) float fade[ImagerKernel::maxChunk];
            std::copy (left + start, left + start + n, outgoingLeft);
            std::copy (right + start, right + start + n, outgoingRight);

            for (int i = 0; i < n; ++i)
            {
                // With a length of 480 the first sample gets 1/480 and the 480th gets 1; the min
                // holds the fade at 1 for the rest of the chunk if the switch ends inside it.
                fade[i] = std::min (1.0f, (float) (switchPosition + i + 1) / (float) switchLength);
                left[start + i] *= fade[i];
                right[start + i] *= fade[i];
            }

            // The wider shape: the incoming engine's faded input is not neutral.
            shape.writeOutput = true;
            runEngine (linearInUse, kernel, left + start, right + start, n, shape);
            // Works on the copies taken before the fade-in, so the outgoing engine hears the full
            // input. Both engines read the same control arrays, which is why the ramps are
            // advanced once, ahead of both.
            runEngine (! linearInUse, kernel, outgoingLeft, outgoingRight, n, shape);

            for (int i = 0; i < n; ++i)
            {
                left[start + i] += (1.0f - fade[i]) * outgoingLeft[i];
                right[start + i] += (1.0f - fade[i]) * outgoingRight[i];
            }

            // Stopping at switchLength ends the switch: the next chunk runs one engine, and
            // followPhaseMode accepts changes again.
            switchPosition = std::min (switchLength, switchPosition + n);
        }

        // Hands the filter states back after the last chunk, so the next block's kernel can carry
        // on from them.
        kernel.storeStates (network, aligner, &midNetwork);
    }

    // Processes one chunk in place with the engine asked for. The band buffers live on the stack
    // and hold maxChunk samples, so n must not exceed that.
    void WidthProcessor::runEngine (bool linear, ImagerKernel& kernel, float* left, float* right,
                                    int n, ImagerKernel::Shape shape) noexcept
    {
        if (! linear)
        {
            kernel.process (left, right, n, controls, shape);
            return;
        }

        alignas (16) float low[ImagerKernel::maxChunk], high[ImagerKernel::maxChunk];

        if (! shape.solo)
        {
            linearCrossover.process (left, right, low, high, n);
            kernel.processLinear (left, right, n, controls, shape, low, high);
            return;
        }

        // A solo also needs the low and high parts of the mid signal, which the linear crossover
        // writes only when given these two extra buffers.
        alignas (16) float midLow[ImagerKernel::maxChunk], midHigh[ImagerKernel::maxChunk];
        linearCrossover.process (left, right, low, high, n, midLow, midHigh);
        kernel.processLinear (left, right, n, controls, shape, low, high, midLow, midHigh);
    }

    void WidthProcessor::processEffectBypassed (juce::AudioBuffer<float>& main)
    {
        analysisFeed.captureInput (main);

        // Bypassed, the output is the dry signal, so a mode switch needs no fade. The linear engine keeps
        // listening, so leaving bypass crossfades between two signals that line up; the mid's split and
        // Stereoize start again from silence.
        followPhaseMode (true);
        midSplitRunning = stereoizeRunning = false;

        if (linearInUse && main.getNumChannels() >= 2)
        {
            alignas (16) float low[ImagerKernel::maxChunk], high[ImagerKernel::maxChunk];
            auto* left = main.getWritePointer (0);
            auto* right = main.getWritePointer (1);

            // Run to keep the linear engine's history current; the bands written to low and high
            // are discarded.
            for (int start = 0; start < main.getNumSamples(); start += ImagerKernel::maxChunk)
                linearCrossover.process (left + start, right + start, low, high,
                                         std::min (ImagerKernel::maxChunk, main.getNumSamples() - start));
        }

        analysisFeed.captureOutput (main);
        pushScope (main);
    }

    //==============================================================================================
    void WidthProcessor::pushScope (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (buffer.getNumChannels() == 0)
            return;

        const auto* left = buffer.getReadPointer (0);
        // A single channel serves as both left and right, so its points fall on the line where the
        // two are equal.
        const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);

        const auto slots = scopeFifo.prepareToWrite (buffer.getNumSamples());

        // The slots can come as more than one run, as where a ring wraps round; firstSample tells
        // which input sample belongs in a run's first slot.
        slots.forEachRun ([&] (int firstSlot, int count, int firstSample)
        {
            auto* points = scopePoints.data() + firstSlot;

            for (int i = 0; i < count; ++i)
                points[i] = { left[firstSample + i], right[firstSample + i] };
        });

        // Called after the points are written, so a reader isn't offered slots that are still
        // being filled.
        scopeFifo.finishedWrite (slots.size());
    }

    // The reading end of the fifo that pushScope fills. The destination needs room for maxPoints
    // points.
    int WidthProcessor::readScope (ScopePoint* destination, int maxPoints) noexcept
    {
        return scopeFifo.readInto (scopePoints.data(), destination, maxPoints);
    }
}

// The function JUCE's plugin wrappers call to create the processor; the caller owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new width::WidthProcessor();
}

#include "fx/VxReverb_DattoroTank.h"

#include <xmmintrin.h>

VxReverb_DattoroTank::VxReverb_DattoroTank()
{
    modApfL.setGain (0.7f);
    modApfR.setGain (0.7f);
    apfL.setGain (0.51f);
    apfR.setGain (0.51f);
    makeElements();

    damping.setRate (spec.sampleRate);
    damping.setCutoff ((float) std::min (6500.0, spec.sampleRate * 0.5));

    decay.setCurrentAndTargetValue (0.7913387f);
    dampControl.setCurrentAndTargetValue (0.5f);
    reset();
}

void VxReverb_DattoroTank::makeElements()
{
    const double rate = spec.sampleRate;
    auto timeOf = [] (int samplesAt44k) { return samplesAt44k / 44100.0; };

    modApfL.setSampleRate (rate);
    modApfL.setDelayTime (timeOf (modApfLenL));
    modApfR.setSampleRate (rate);
    modApfR.setDelayTime (timeOf (modApfLenR));
    delayL.setSampleRate (rate);
    delayL.setDelayTime (timeOf (delayLenL));
    delayR.setSampleRate (rate);
    delayR.setDelayTime (timeOf (delayLenR));
    apfL.setSampleRate (rate);
    apfL.setDelayTime (timeOf (apfLenL));
    apfR.setSampleRate (rate);
    apfR.setDelayTime (timeOf (apfLenR));

    modApfL.makeDelayLine();
    modApfR.makeDelayLine();
    delayL.makeDelayLine();
    delayR.makeDelayLine();
    apfL.makeDelayLine();
    apfR.makeDelayLine();

    const auto inc = (float) (0.1 / std::max (1.0, rate));
    modApfL.setPhaseIncrement (inc);
    modApfR.setPhaseIncrement (inc);
}

void VxReverb_DattoroTank::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    makeElements();
    damping.setRate (spec.sampleRate);

    applyPending();
    decay.reset ((int) std::floor (0.0005 * spec.sampleRate));
    dampControl.reset ((int) std::floor (0.0004 * spec.sampleRate));
    reset();
}

void VxReverb_DattoroTank::reset()
{
    modApfL.reset();
    modApfR.reset();
    delayL.reset();
    delayR.reset();
    apfL.reset();
    apfR.reset();
    damping.clear();
    crossToLeft = crossToRight = 0.0f;
}

void VxReverb_DattoroTank::setDecay (float v)
{
    decayTarget.store (0.29f + 0.709f * std::sqrt (juce::jlimit (0.0f, 1.0f, v)));
    decayChanged.store (true);
}

void VxReverb_DattoroTank::setDamp (float v)
{
    const float x = 2.0794415f * (1.0f - juce::jlimit (0.0f, 1.0f, v));
    dampTarget.store ((juce::dsp::FastMathApproximations::exp (x) - 1.0f) / 7.0f);
    dampChanged.store (true);
}

void VxReverb_DattoroTank::applyPending()
{
    // A plain read first: the locked exchange only when a value came in.
    if (decayChanged.load (std::memory_order_relaxed) && decayChanged.exchange (false))
        decay.setTargetValue (decayTarget.load());

    if (dampChanged.load (std::memory_order_relaxed) && dampChanged.exchange (false))
    {
        dampControl.setTargetValue (dampTarget.load());
        // Also when the ramp had no length yet (before prepare) and jumped: the cutoff must follow.
        cutoffPending = true;
    }
}

float VxReverb_DattoroTank::dampCutoffFor (float c) const
{
    const float top = (float) std::min (11000.0, spec.sampleRate * 0.5);
    return 200.0f + (top - 200.0f) * c;
}

void VxReverb_DattoroTank::updateControls() noexcept
{
    applyPending();

    if (dampControl.isSmoothing())
    {
        damping.setCutoff (dampCutoffFor (dampControl.getNextValue()));
        cutoffPending = false;
    }
    else if (cutoffPending)
    {
        damping.setCutoff (dampCutoffFor (dampControl.getCurrentValue()));
        cutoffPending = false;
    }
}

void VxReverb_DattoroTank::processBlock (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    if (block.getNumChannels() < 2)
    {
        // The controls still move once per block.
        updateControls();
        decay.getNextValue();
        return;
    }

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    process (left, right, left, right, (int) block.getNumSamples());
}

void VxReverb_DattoroTank::process (const float* inL, const float* inR, float* outL, float* outR,
                                    int numSamples) noexcept
{
    updateControls();
    const float k = decay.getNextValue();

    const float g = damping.gain;
    float sL = damping.state[0], sR = damping.state[1];
    float toL = crossToLeft, toR = crossToRight;

    // Short blocks sample by sample: the stretches below would cost more to set up than they save.
    if (numSamples < shortBlock)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float aL = modApfL.processSample (inL[i] + toL);
            const float aR = modApfR.processSample (inR[i] + toR);
            const float dL = delayL.processSample (aL);
            const float dR = delayR.processSample (aR);

            const float lL = VxOnePoleTpt::step (dL, sL, g);
            const float lR = VxOnePoleTpt::step (dR, sR, g);

            const float bL = apfL.processSample (k * lL);
            const float bR = apfR.processSample (k * lR);
            toR = k * bL;
            toL = k * bR;
            outL[i] = bL;
            outR[i] = bR;
        }

        damping.state[0] = sL;
        damping.state[1] = sR;
        crossToLeft = toL;
        crossToRight = toR;
        return;
    }

    // The tank runs in stretches no longer than any of its delays: within one, every delayed value was
    // written before the stretch, so each element does its whole stretch at once. The arithmetic and its
    // order per sample are those of the sample-by-sample loop:
    //   aL = modApfL (inL + toL); dL = delayL (aL); lL = damp (dL); bL = apfL (k lL); toR = k bL; outL = bL
    // (and mirrored), where toL and toR carry over to the next sample.
    constexpr int piece = 256;
    const int limit = std::min ({ piece, delayL.getLength(), delayR.getLength(), apfL.getLength(),
                                  apfR.getLength(), modApfL.getMinimumDelay(), modApfR.getMinimumDelay() });
    float dL[piece], dR[piece], xL[piece], xR[piece], aL[piece], aR[piece];

    int done = 0;
    while (done < numSamples)
    {
        const int n = std::min (numSamples - done, limit);

        delayL.peekBlock (dL, n);
        delayR.peekBlock (dR, n);

        // The damping low-pass (VxOnePoleTpt::step) for both halves at once, left and right in two lanes.
        {
            const auto gv = _mm_set1_ps (g), kv = _mm_set1_ps (k);
            auto sv = _mm_setr_ps (sL, sR, 0.0f, 0.0f);
            for (int i = 0; i < n; ++i)
            {
                const auto x = _mm_unpacklo_ps (_mm_load_ss (dL + i), _mm_load_ss (dR + i));
                const auto v = _mm_mul_ps (_mm_sub_ps (x, sv), gv);
                const auto y = _mm_add_ps (v, sv);
                sv = _mm_add_ps (y, v);
                const auto out = _mm_mul_ps (kv, y);
                _mm_store_ss (dL + i, out);
                _mm_store_ss (dR + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
            }
            sL = _mm_cvtss_f32 (sv);
            sR = _mm_cvtss_f32 (_mm_shuffle_ps (sv, sv, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        apfL.process (dL, n);   // now bL
        apfR.process (dR, n);   // now bR

        xL[0] = inL[done] + toL;
        xR[0] = inR[done] + toR;
        for (int i = 1; i < n; ++i)
        {
            xL[i] = inL[done + i] + k * dR[i - 1];
            xR[i] = inR[done + i] + k * dL[i - 1];
        }
        toL = k * dR[n - 1];
        toR = k * dL[n - 1];

        modApfL.processBlock (xL, aL, n);
        modApfR.processBlock (xR, aR, n);
        delayL.pushBlock (aL, n);
        delayR.pushBlock (aR, n);

        std::copy (dL, dL + n, outL + done);
        std::copy (dR, dR + n, outR + done);
        done += n;
    }

    damping.state[0] = sL;
    damping.state[1] = sR;
    crossToLeft = toL;
    crossToRight = toR;
}

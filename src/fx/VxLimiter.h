#pragma once

#include <array>
#include <limits>
#include <juce_dsp/juce_dsp.h>

// One-pole coefficient holder for the limiter's envelopes.
class EnvDetectorForLimiter
{
public:
    EnvDetectorForLimiter (float timeConstant, float sampleRate);
    virtual ~EnvDetectorForLimiter() = default;

    virtual void setTc (float seconds);
    virtual float getTc() const { return tc; }
    virtual void setSampleRate (float rate);
    virtual float getSampleRate() const { return sr; }
    virtual void setCoef();

    float getCoef() const noexcept { return coef; }

protected:
    float sr = 44100.0f;
    float tc = 0.001f;
    float coef = 0.0f;
};

// Look-ahead peak limiter. The signal is delayed by the look-ahead; the gain comes from the largest peak
// still inside the look-ahead window and closes over that window, so the delayed output never exceeds
// the threshold. The delay applies also while the limiter is bypassed.
class VxLimiter
{
public:
    // Follows a step to 99 % in one time constant.
    class FastEnvelope : public EnvDetectorForLimiter
    {
    public:
        FastEnvelope (float timeConstant, float sampleRate) : EnvDetectorForLimiter (timeConstant, sampleRate)
        {
            FastEnvelope::setCoef();
        }
        void setCoef() override;
    };

    static constexpr int ringSize = 1024;
    static constexpr int maxLookAhead = ringSize - 1;

    VxLimiter();

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    void setAtkSec (float seconds);
    void setRelSec (float seconds);
    void setThreshDB (float db);
    void reset();
    void process (const juce::dsp::ProcessContextReplacing<float>& context);

    // The same on one or two channels (ch1 may be null).
    void process (float* ch0, float* ch1, int numSamples, bool bypassed) noexcept;

    int getAttackSamples() const noexcept { return attackSamples; }
    // The look-ahead, and so the delay, that setAtkSec (seconds) gives at `sampleRate`.
    static int lookAheadSamples (float sampleRate, float seconds) noexcept;
    float getThreshold() const noexcept { return threshold; }
    float getAttackCoef() const noexcept { return attackEnv.getCoef(); }
    float getReleaseCoef() const noexcept { return releaseEnv.getCoef(); }
    float getCurrentGain() const noexcept;

private:
    void initialize();
    void resetDetector();
    void processPiece (float* ch0, float* ch1, int n, bool applyGain) noexcept;
    void processShort (float* ch0, float* ch1, int n, bool applyGain) noexcept;
    // One sample of the detector, its state in the caller's locals: the largest peak of the window, then the
    // envelope, which it returns.
    [[gnu::always_inline]] inline float detectorStep (float p, float e, float release, juce::int64 oldest, int& head,
                                                      int& count, juce::int64& now) noexcept;

    static constexpr int piece = 256;

    juce::dsp::ProcessSpec spec { 1000.0, 10, 2 };
    float threshDB = 0.0f;
    float threshold = 1.0f;
    int attackSamples = 1;
    float heldPeak = 1.0f;
    FastEnvelope attackEnv { 0.001f, 1000.0f };
    FastEnvelope releaseEnv { 0.01f, 1000.0f };
    float env = 1.0f;
    static constexpr int mask = ringSize - 1;
    int writeIdx = 0;

    // Delay line, one ring per channel (stereo at most).
    std::array<std::array<float, ringSize>, 2> delayLine {};

    // Largest peak of the window: a monotonic queue of (sample count, peak).
    std::array<juce::int64, ringSize> peakPos {};
    std::array<float, ringSize> peakVal {};
    int peakHead = 0, peakCount = 0;
    juce::int64 sampleCount = 0;

    // Gain smoothing over the window: running mean of the last attackSamples + 1 gain targets.
    std::array<float, ringSize> gainRing {};
    int gainIdx = 0;
    double gainSum = 0.0;
    int notUnity = 0;
};

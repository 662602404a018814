#pragma once

#include <juce_dsp/juce_dsp.h>
#include "fx/VxOnePoleTpt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

// Delay elements of the plate reverb. All hold one channel; lines are (re)allocated only in makeDelayLine,
// which runs at construction and in prepare, never on the audio thread.

namespace vxreverb
{
// Whole samples of a time at a rate; the tiny bias keeps exact sample counts from truncating one short.
inline int samplesFor (double rate, double seconds)
{
    return std::max (1, (int) std::floor (rate * seconds + 1.0e-6));
}
} // namespace vxreverb

// Plain delay without feedback: returns the sample written L samples before.
template <typename T>
class VxNoFbDelay
{
public:
    VxNoFbDelay() { makeDelayLine(); }

    void setSampleRate (double newRate) { sampleRate = newRate; }
    void setDelayTime (double seconds) { delayTime = seconds; }

    void makeDelayLine()
    {
        length = vxreverb::samplesFor (sampleRate, delayTime);
        line.assign ((size_t) length + 1, T (0));
        pos = 0;
    }

    void reset()
    {
        std::fill (line.begin(), line.end(), T (0));
        pos = 0;
    }

    // The sample written L samples ago, which the next push overwrites.
    T peek() const noexcept { return line[(size_t) pos]; }

    void push (T x) noexcept
    {
        line[(size_t) pos] = x;
        if (++pos >= length)
            pos = 0;
    }

    T processSample (T x) noexcept
    {
        const T y = peek();
        push (x);
        return y;
    }

    // Block access: the ring from the current position up to where it wraps.
    T* head() noexcept { return line.data() + pos; }
    int untilWrap() const noexcept { return length - pos; }
    void advance (int k) noexcept
    {
        pos += k;
        while (pos >= length)
            pos -= length;
    }

    // The next n outputs (n at most the length, so none of them is one of the pushes that follow).
    void peekBlock (T* out, int n) const noexcept
    {
        const int first = std::min (n, length - pos);
        std::copy (line.data() + pos, line.data() + pos + first, out);
        std::copy (line.data(), line.data() + (n - first), out + first);
    }

    // Pushes n samples (n at most the length).
    void pushBlock (const T* in, int n) noexcept
    {
        const int first = std::min (n, length - pos);
        std::copy (in, in + first, line.data() + pos);
        std::copy (in + first, in + n, line.data());
        advance (n);
    }

    int getLength() const noexcept { return length; }

private:
    double sampleRate = 44100.0;
    double delayTime = 0.01;
    std::vector<T> line;
    int length = 1;
    int pos = 0;
};

// Fixed all-pass: z = the sample written L samples ago; w = x - g z; out = z + g w.
template <typename T>
class APF_For_Reverb
{
public:
    APF_For_Reverb()
    {
        line.setDelayTime (1.0 / 44100.0);
        line.makeDelayLine();
    }

    void setSampleRate (double newRate)
    {
        if (newRate != sampleRate)
        {
            sampleRate = newRate;
            line.setSampleRate (newRate);
            line.makeDelayLine();
        }
    }

    void setDelayTime (double seconds) { line.setDelayTime (seconds); }
    void setGain (T newGain) { gain = newGain; }

    void makeDelayLine() { line.makeDelayLine(); }
    void reset() { line.reset(); }

    T processSample (T x) noexcept
    {
        const T z = line.peek();
        const T w = x - gain * z;
        line.push (w);
        return z + gain * w;
    }

    // Same arithmetic as processSample, run over the stretches between wraps of the ring: each slot is
    // read before it is written, so the loop has no dependence from sample to sample.
    void process (T* data, int numSamples) noexcept
    {
        if (numSamples < 8)
        {
            for (int i = 0; i < numSamples; ++i)
                data[i] = processSample (data[i]);
            return;
        }

        const T g = gain;

        while (numSamples > 0)
        {
            const int m = std::min (numSamples, line.untilWrap());
            T* __restrict z = line.head();
            T* __restrict x = data;

            for (int i = 0; i < m; ++i)
            {
                const T zi = z[i];
                const T w = x[i] - g * zi;
                z[i] = w;
                x[i] = zi + g * w;
            }

            line.advance (m);
            data += m;
            numSamples -= m;
        }
    }

    int getLength() const noexcept { return line.getLength(); }
    T getGain() const noexcept { return gain; }

private:
    double sampleRate = 44100.0;
    T gain = T (0.5);
    VxNoFbDelay<T> line;
};

// All-pass whose delay wanders by up to 16 samples under a slow bell-shaped LFO: w = x + g d; out = d - g w.
template <typename T>
class ModulatedAPF_For_Reverb
{
public:
    ModulatedAPF_For_Reverb()
    {
        lfoTable.initialise ([] (T p)
                             {
                                 const auto twoPi = juce::MathConstants<T>::twoPi;
                                 return juce::jlimit (T (0), T (1), T (0.46) - T (0.5) * std::cos (twoPi * p)
                                                                        + T (0.04) * std::cos (T (2) * twoPi * p));
                             },
                             T (0), T (1), 128);
        makeDelayLine();
    }

    void setSampleRate (double newRate) { sampleRate = newRate; }
    void setDelayTime (double seconds) { delayTime = seconds; }
    void setGain (T newGain) { gain = newGain; }
    void setPhaseIncrement (T inc) { phaseInc = inc; }

    void makeDelayLine()
    {
        const double rate = std::max (1000.0, sampleRate);
        length = vxreverb::samplesFor (rate, delayTime);
        // The read at n + 1 may reach one past the nominal length (the delay tops out just under L + 1),
        // so the ring holds two extra positions and every read stays inside it.
        ring.assign ((size_t) length + 2, T (0));
        excursion = 16.0 / rate;
        base = delayTime - excursion;
        writePos = 0;
        phase = T (0);
        countdown = 0;
        intDelay = std::max (1, length - 16);
        fraction = T (0);
        // The LFO's value is at least 0, so the delay never goes below base x rate.
        minimumDelay = juce::jlimit (1, (int) ring.size() - 2, (int) std::floor (base * rate));
    }

    void reset()
    {
        std::fill (ring.begin(), ring.end(), T (0));
        writePos = 0;
        phase = T (0);
        countdown = 0;
    }

    T processSample (T x) noexcept
    {
        stepLfo();

        const int size = (int) ring.size();
        int i0, i1;
        readSlots (size, i0, i1);

        const T s0 = ring[(size_t) i0];
        const T s1 = ring[(size_t) i1];
        const T d = s0 + (s1 - s0) * fraction;
        const T w = x + gain * d;
        ring[(size_t) writePos] = w;
        if (++writePos >= size)
            writePos = 0;
        return d - gain * w;
    }

    // Block form of processSample for n samples, n at most getMinimumDelay(): every read is then of a sample
    // written before the block, so the reads and the writes each run as plain loops. The LFO still moves
    // the delay every 64 samples, as sample by sample.
    void processBlock (const T* in, T* out, int n) noexcept
    {
        while (n > 0)
        {
            stepLfo();

            // This sample and the following ones that keep the delay.
            const int run = std::min (n, std::max (1, countdown));
            stepPhase (run - 1);
            countdown -= run - 1;
            processRun (in, out, run);
            in += run;
            out += run;
            n -= run;
        }
    }

    // The smallest delay the LFO can reach.
    int getMinimumDelay() const noexcept { return minimumDelay; }

    int getLength() const noexcept { return length; }
    int getRingSize() const noexcept { return (int) ring.size(); }
    int getCurrentDelay() const noexcept { return intDelay; }
    T getPhase() const noexcept { return phase; }

private:
    static constexpr int runPiece = 64;

    // One sample of the LFO: the phase steps, and the delay follows it every few samples.
    [[gnu::always_inline]] inline void stepLfo() noexcept
    {
        phase += phaseInc;
        if (phase >= T (1))
            phase -= T (1);

        const int before = countdown--;
        if (before <= 1)
            updateDelay();
    }

    // The two ring slots the current delay reads (i1 the one before i0).
    [[gnu::always_inline]] inline void readSlots (int size, int& i0, int& i1) const noexcept
    {
        i0 = writePos - intDelay;
        if (i0 < 0)
            i0 += size;
        i1 = i0 - 1;
        if (i1 < 0)
            i1 += size;
    }

    // The phase only wraps every few seconds: step without the check, and only when the steps reached 1
    // do them again with it (float steps never go down, so ending below 1 means no step reached it).
    void stepPhase (int steps) noexcept
    {
        const T inc = phaseInc;
        T ph = phase;
        int i = 0;
        for (; i + 4 <= steps; i += 4)
        {
            ph += inc;
            ph += inc;
            ph += inc;
            ph += inc;
        }
        for (; i < steps; ++i)
            ph += inc;

        if (ph >= T (1))
        {
            ph = phase;
            for (i = 0; i < steps; ++i)
            {
                ph += inc;
                if (ph >= T (1))
                    ph -= T (1);
            }
        }
        phase = ph;
    }

    // n samples with the current delay, all reads of samples written before.
    void processRun (const T* in, T* out, int n) noexcept
    {
        const int size = (int) ring.size();
        const T g = gain, fr = fraction;

        while (n > 0)
        {
            int i0, i1;
            readSlots (size, i0, i1);

            const int m = std::min ({ n, (int) runPiece, size - writePos, size - i0, size - i1 });

            // All reads first: the run writes only slots that are read before they are written.
            T d[runPiece];
            {
                const T* r0 = ring.data() + i0;
                const T* r1 = ring.data() + i1;
                for (int i = 0; i < m; ++i)
                    d[i] = r0[i] + (r1[i] - r0[i]) * fr;
            }

            T* __restrict wr = ring.data() + writePos;
            const T* __restrict x = in;
            T* __restrict y = out;

            for (int i = 0; i < m; ++i)
            {
                const T w = x[i] + g * d[i];
                wr[i] = w;
                y[i] = d[i] - g * w;
            }

            writePos += m;
            if (writePos >= size)
                writePos = 0;
            in += m;
            out += m;
            n -= m;
        }
    }

    void updateDelay() noexcept
    {
        const double rate = std::max (1000.0, sampleRate);
        const double m = (double) lfoTable.processSample (phase);
        const double f = (m * excursion + base) * rate;
        const int size = (int) ring.size();
        const double fl = std::floor (f);
        intDelay = juce::jlimit (1, size - 1 - 1, (int) fl);
        fraction = (T) juce::jlimit (0.0, 1.0, f - fl);
        countdown = 64;
    }

    double sampleRate = 44100.0;
    double delayTime = 0.01;
    T gain = T (0.7);
    std::vector<T> ring;
    int length = 1;
    int writePos = 0;
    double excursion = 16.0 / 44100.0;
    double base = 0.0;
    T phase = T (0);
    T phaseInc = T (0);
    int countdown = 0;
    int intDelay = 1;
    int minimumDelay = 1;
    T fraction = T (0);
    juce::dsp::LookupTableTransform<T> lfoTable;
};

// The recirculating figure-eight tank: per half a modulated all-pass, a delay, the damping low-pass,
// the decay gain and a second all-pass, each half feeding the other.
class VxReverb_DattoroTank
{
public:
    VxReverb_DattoroTank();

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    void reset();

    // Safe from any thread: only targets are stored, the audio thread picks them up at its next block.
    void setDecay (float v);
    void setDamp (float v);

    // Processes channels 0 (left) and 1 (right) of the block in place; the block must have two channels.
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context);

    // The same on separate pointers; inputs may be the same channel and may be the outputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

    float getDampingCutoff() const noexcept { return damping.cutoff; }
    float getCurrentDecay() const noexcept { return decay.getCurrentValue(); }
    double getSampleRate() const noexcept { return spec.sampleRate; }

    ModulatedAPF_For_Reverb<float> modApfL, modApfR;
    VxNoFbDelay<float> delayL, delayR;
    APF_For_Reverb<float> apfL, apfR;

    static constexpr int shortBlock = 16;
    static constexpr int modApfLenL = 688, delayLenL = 353, apfLenL = 1800;
    static constexpr int modApfLenR = 908, delayLenR = 266, apfLenR = 2656;

private:
    void makeElements();
    void applyPending();
    void updateControls() noexcept;
    float dampCutoffFor (float c) const;

    juce::dsp::ProcessSpec spec { 10000.0, 512, 2 };
    VxOnePoleTpt damping;
    float crossToLeft = 0.0f, crossToRight = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> decay, dampControl;
    bool cutoffPending = false;

    std::atomic<float> decayTarget { 0.7913387f }, dampTarget { 0.5f };
    std::atomic<bool> decayChanged { false }, dampChanged { false };
};

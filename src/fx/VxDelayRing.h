#pragma once

#include <juce_core/juce_core.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

// One or two rings of samples for delays of 1 to `length` samples read with linear interpolation.
// Rings are (re)allocated only in allocate(), never on the audio thread. The two rings are interleaved (a frame
// of left and right per position; line c starts at c and steps by 2), and the whole is stored twice in a row
// (every write lands at w and at w + size), so a stereo loop reads and writes both channels of a frame at once
// and reads any delay behind w without wrapping.
class VxDelayRing
{
public:
    // Reads reach one sample past the longest delay (interpolation), so each ring has room for that.
    void allocate (int numChannels, int newLength)
    {
        length = juce::jmax (2, newLength);
        size = length + 2;
        numLines = juce::jlimit (1, 2, numChannels);
        frames.assign ((size_t) (2 * 2 * size), 0.0f);
        writePos[0] = writePos[1] = 0;
    }

    // Silence; the write positions stay.
    void clear() noexcept { std::fill (frames.begin(), frames.end(), 0.0f); }

    int getLength() const noexcept { return length; }   // N: the longest delay
    int getSize() const noexcept { return size; }       // positions in each ring
    int getNumLines() const noexcept { return numLines; }
    int getMaxDelay() const noexcept { return size - 1; }

    // The audio thread keeps these in locals while it runs a block and hands the positions back after.
    float* getLine (int c) noexcept { return frames.data() + c; } // steps by 2
    int getWritePos (int c) const noexcept { return writePos[c]; }
    void setWritePos (int c, int pos) noexcept { writePos[c] = pos; }

    // The sample delayInt positions behind w, blended by frac towards the one before it.
    static float read (const float* line, int w, int delayInt, float frac, int ringSize) noexcept
    {
        int i0 = w - delayInt;
        if (i0 < 0)
            i0 += ringSize;
        const int i1 = i0 > 0 ? i0 - 1 : ringSize - 1;
        const float s0 = line[2 * i0];
        return s0 + (line[2 * i1] - s0) * frac;
    }

    static void write (float* line, int& w, float x, int ringSize) noexcept
    {
        line[2 * w] = x;
        line[2 * (w + ringSize)] = x;
        if (++w >= ringSize)
            w = 0;
    }

    // Both write positions after a stereo run of frames, which stops at the end of the ring at the latest.
    static void advanceWritePositions (int& wL, int& wR, int run, int ringSize) noexcept
    {
        wL += run;
        wR += run;
        if (wL >= ringSize)
            wL = 0;
        if (wR >= ringSize)
            wR = 0;
    }

private:
    std::vector<float> frames;
    int numLines = 0;
    int length = 0;
    int size = 0;
    int writePos[2] { 0, 0 };
};

// Where a delay of `samples` (>= 0) reads: the whole samples (1 to maxDelay) and the fraction towards the next.
// The same values as floor() and the limits, without a library call for the usual range.
inline void vxDelayReadPoint (double samples, int maxDelay, int& delayInt, float& fraction) noexcept
{
    const double fl = (samples >= 0.0 && samples < 2147483647.0) ? (double) (int) samples : std::floor (samples);
    delayInt = juce::jlimit (1, maxDelay, (int) juce::jlimit (0.0, (double) maxDelay, fl));
    fraction = (float) juce::jlimit (0.0, 1.0, samples - fl);
}

// A delay time that glides to its target with separate rise and fall times (a one-pole per channel, in double
// precision: a float glide stalls short of its target). Nodes keep the state in locals while they run a block.
struct VxDelayTimeSlew
{
    double rate = 1000.0;
    double rise = 0.001, fall = 0.001;
    alignas (16) double state[2] { 0.0, 0.0 };

    void prepare (double sampleRate) noexcept { rate = sampleRate; }
    void setSlideUp (double seconds) noexcept { rise = coefficientFor (seconds); }
    void setSlideDown (double seconds) noexcept { fall = coefficientFor (seconds); }

    double coefficientFor (double seconds) const noexcept
    {
        const double samples = seconds * rate;
        // The 10-sample floor keeps a zero time from becoming a jump (and NaN times from passing through).
        return 1.0 / (samples > 10.0 ? samples : 10.0);
    }

    static double step (double s, double target, double up, double down) noexcept
    {
        return s + (target - s) * (target > s ? up : down);
    }

    // The coefficient a block starting at s uses throughout: a step never passes the target (it moves by at
    // most a tenth of the distance), and once on it the coefficient no longer matters.
    static double coefficientFrom (double s, double target, double up, double down) noexcept
    {
        return target > s ? up : down;
    }

    // An idle state would otherwise decay into denormals; applied at the end of every block.
    static double settle (double s) noexcept { return std::abs (s) <= 1.0e-8 ? 0.0 : s; }

    // True when channel c no longer moves towards the target: a whole block of it is the state itself.
    bool isStill (int c, double target) const noexcept
    {
        const double s = state[c];
        return step (s, target, rise, fall) == s && settle (s) == s;
    }
};

// Two channels side by side in the low lanes of an SSE register (the high lanes stay 0), for stereo loops that
// do per lane exactly what the scalar forms do per channel.
namespace vxstereo
{
inline __m128 load (const float* left, const float* right) noexcept
{
    return _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
}

inline void store (float* left, float* right, __m128 v) noexcept
{
    _mm_store_ss (left, v);
    _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}

inline __m128 pair (float left, float right) noexcept { return _mm_setr_ps (left, right, 0.0f, 0.0f); }

inline __m128 swapped (__m128 v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 0, 1)); }

inline float leftOf (__m128 v) noexcept { return _mm_cvtss_f32 (v); }
inline float rightOf (__m128 v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

// VxOnePoleTpt::step on both lanes.
inline __m128 onePoleStep (__m128 x, __m128& s, __m128 g) noexcept
{
    const __m128 v = _mm_mul_ps (_mm_sub_ps (x, s), g);
    const __m128 y = _mm_add_ps (v, s);
    s = _mm_add_ps (y, v);
    return y;
}

// A frame of the interleaved ring: left and right side by side.
inline __m128 loadFrame (const float* frame) noexcept
{
    return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frame));
}

inline void storeFrame (float* frame, __m128 v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (frame), v); }

// VxDelayRing::read for both lines, at read pointers already placed delayInt frames behind the write position
// in the doubled ring (left in lane 0 of its frame, right in lane 1 of its own).
inline __m128 readAt (const float* left, const float* right, __m128 frac) noexcept
{
    const __m128 s0 = load (left, right);
    const __m128 s1 = load (left - 2, right - 2);
    return _mm_add_ps (s0, _mm_mul_ps (_mm_sub_ps (s1, s0), frac));
}
} // namespace vxstereo

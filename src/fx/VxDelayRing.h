#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

// One or two rings of samples for delays of 1 to `length` samples read with linear interpolation.
// Rings are (re)allocated only in allocate(), never on the audio thread.
class VxDelayRing
{
public:
    // Reads reach one sample past the longest delay (interpolation), so each ring has room for that.
    void allocate (int numChannels, int newLength)
    {
        length = juce::jmax (2, newLength);
        size = length + 2;
        numLines = juce::jlimit (1, 2, numChannels);
        for (int c = 0; c < 2; ++c)
        {
            lines[c].assign (c < numLines ? (size_t) size : 0, 0.0f);
            writePos[c] = 0;
        }
    }

    // Silence; the write positions stay.
    void clear() noexcept
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
    }

    int getLength() const noexcept { return length; }   // N: the longest delay
    int getSize() const noexcept { return size; }       // positions in each ring
    int getNumLines() const noexcept { return numLines; }
    int getMaxDelay() const noexcept { return size - 1; }

    // The audio thread keeps these in locals while it runs a block and hands the positions back after.
    float* getLine (int c) noexcept { return lines[c].data(); }
    int getWritePos (int c) const noexcept { return writePos[c]; }
    void setWritePos (int c, int pos) noexcept { writePos[c] = pos; }

    // The sample delayInt positions behind w, blended by frac towards the one before it.
    static float read (const float* line, int w, int delayInt, float frac, int ringSize) noexcept
    {
        int i0 = w - delayInt;
        if (i0 < 0)
            i0 += ringSize;
        const int i1 = i0 > 0 ? i0 - 1 : ringSize - 1;
        const float s0 = line[i0];
        return s0 + (line[i1] - s0) * frac;
    }

    static void write (float* line, int& w, float x, int ringSize) noexcept
    {
        line[w] = x;
        if (++w >= ringSize)
            w = 0;
    }

private:
    std::vector<float> lines[2];
    int numLines = 0;
    int length = 0;
    int size = 0;
    int writePos[2] { 0, 0 };
};

/*
 * Declares the parameter table and the fixed index constants that name positions in it. The
 * constants stay correct only while the .cpp builds its rows in the same sequence. Lookups go by
 * index through the getters, and a separate meta list holds selected indices.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The fixed table of the plug-in's 363 parameters, addressed by table index.
class Vandra_ParamProfile
{
public:
    static constexpr int numParams = 363;

    // Index layout of the table.
    static constexpr int stepKindCount = 11;
    static constexpr int stepsPerKind = 16;
    // Kind numbers follow the family order in the constructor; 11 kinds of 16 steps fill indices
    // 0-175.
    static constexpr int kindSlice = 0, kindOnOff = 1, kindSubDiv = 2, kindShape = 3, kindReverse = 4,
                         kindPitch = 5, kindProb = 6, kindAttack = 7, kindGate = 8, kindLevel = 9, kindLock = 10;
    static constexpr int idxSeqDir = 176, idxSeqStart = 177, idxSeqSize = 178, idxSeqSpeed = 179,
                         idxGrooveAmt = 180, idxAccAmt = 181;
    static constexpr int idxFxFirst = 182, idxFxLast = 233;
    static constexpr int idxGrooveFirst = 234;
    static constexpr int idxTablesFirst = 250;
    static constexpr int idxAccentFirst = 282;
    static constexpr int idxOutWidth = 286, idxOutGain = 287, idxOutLevel = 288, idxOutLimit = 289, idxOutFxBypass = 290;
    static constexpr int idxPatternSnap = 291;
    static constexpr int idxChainOnOff = 292, idxChainSync = 293, idxChainInc = 294, idxChainStart = 295,
                         idxChainSize = 296, idxChainSection = 297;
    // Chain-step snaps run from 298 to 361, 64 entries in all.
    static constexpr int idxChainStepFirst = 298;
    static constexpr int idxPatternSnapMidi = 362;

    // Per-step parameters are laid out kind-major with 0-based steps. For example, kindPitch (5)
    // with step 3 gives 5*16+3 = 83, whose id is grid_pitchstep4 because ids count from 1.
    static constexpr int stepIndex (int kind, int step) noexcept { return kind * stepsPerKind + step; }

    Vandra_ParamProfile();

    juce::String getParamID (int index) const;
    juce::String getParamName (int index) const;
    juce::String getParamLabel (int index) const;
    juce::NormalisableRange<float> getValRange (int index) const;
    float getDefVal (int index) const;

    const juce::Array<int>& getMetaParamList() const noexcept { return metaParams; }
    bool isMetaParam (int index) const { return metaParams.contains (index); }

private:
    void makeMyParamProfiles();
    void addRow (const juce::String& id, const juce::String& name, float min, float max, float interval, float def);
    void addFamily (const juce::String& idPrefix, const juce::String& namePrefix, int count, bool twoDigitNames,
                    float min, float max, float interval, float def);

    // These are parallel arrays: element i of each one belongs to parameter i.
    juce::StringArray ids, names;
    juce::Array<juce::NormalisableRange<float>> ranges;
    juce::Array<float> defaults;
    juce::Array<int> metaParams;
};

// Counts heap allocations and mutex locks made on the test's own thread, to show the render path allocates
// nothing and locks next to nothing. Its operator new also calls a thread's allocation hook (AllocationHook.h).
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include "PlaybackRig.h"
#include "AllocationHook.h"

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local allocationHook::Callback hook = nullptr;
thread_local void* hookContext = nullptr;
thread_local bool inHook = false;

void beforeAllocation() noexcept
{
    if (counting)
        ++allocations;
    if (hook != nullptr && ! inHook)
    {
        inHook = true;
        hook (hookContext);
        inHook = false;
    }
}

void* countedAlloc (std::size_t size)
{
    beforeAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void allocationHook::setForThisThread (Callback callback, void* context)
{
    hook = callback;
    hookContext = context;
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    beforeAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    beforeAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
namespace
{
thread_local bool countingLocks = false;
thread_local long locks = 0;
} // namespace

// JUCE's critical sections lock through here (JUCE is linked into this program).
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingLocks)
        ++locks;
    return real (mutex);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (RenderPath, AllocatesNothingAfterWarmUp)
{
    PlateauSampleRig rig (64);
    ASSERT_TRUE (rig.loadPlateaus());
    rig.playStepsInOrder (16);
    // Every effect on, sub-divisions and accents busy, the limiter on.
    for (const auto* id : { "fx_eq_onoff", "fx_comp_onoff", "fx_lofi_onoff", "fx_drive_onoff", "fx_comb_onoff",
                            "fx_delay_onoff", "fx_rev_onoff", "out_limit" })
        rig.p.getValueTreeState().getParameter (id)->setValueNotifyingHost (1.0f);
    for (int s = 0; s < 16; ++s)
        rig.p.setValueToValueTree (Vandra_ParamProfile::stepIndex (Vandra_ParamProfile::kindSubDiv, s), (float) (s % 8));
    rig.p.setValueToValueTree (Vandra_ParamProfile::idxAccAmt, 1.0f);
    rig.head.playing = true;

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    auto* gain = rig.p.getValueTreeState().getParameter ("out_gain");
    auto* cutoff = rig.p.getValueTreeState().getParameter ("fx_drive_lp");
    for (int b = 0; b < 3000; ++b) // warm-up: every buffer grows to its size
    {
        rig.p.processBlock (buffer, midi);
        rig.head.ppq += 64 * 2.0 / 48000.0;
    }

    long total = 0;
    for (int b = 0; b < 6000; ++b)
    {
        midi.clear();
        if (b % 50 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), 3);
        counting = true;
        allocations = 0;
        // Host automation arrives on the audio thread.
        gain->setValueNotifyingHost ((float) (b % 100) / 100.0f);
        cutoff->setValueNotifyingHost ((float) (b % 37) / 37.0f);
        rig.p.processBlock (buffer, midi);
        counting = false;
        total += allocations;
        rig.head.ppq += 64 * 2.0 / 48000.0;
    }
    EXPECT_EQ (total, 0);
}

TEST (RenderPath, LocksOnlyTheSynthesiserWhileMidiTriggerIsOff)
{
    PlateauSampleRig rig (64);
    ASSERT_TRUE (rig.loadPlateaus());
    rig.playStepsInOrder (16);
    rig.p.setMidiTrigOnOff (0.0f);
    rig.head.playing = true;

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int b = 0; b < 200; ++b)
    {
        rig.p.processBlock (buffer, midi);
        rig.head.ppq += 64 * 2.0 / 48000.0;
    }

    constexpr int blocks = 2000;
    long total = 0;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        countingLocks = true;
        locks = 0;
        rig.p.processBlock (buffer, midi);
        countingLocks = false;
        total += locks;
        rig.head.ppq += 64 * 2.0 / 48000.0;
    }
    // The synthesiser's own lock (uncontended), taken to render and to read the voice positions, and again
    // for each of the few note events; the keyboard state's all-notes-off took its lock 128 times a block.
    EXPECT_LE (total, 2L * blocks + 64);
}

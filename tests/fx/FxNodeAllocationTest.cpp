#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FxNodeTestKit.h"
#include "fx/VxFxNode_3BandEQ.h"
#include "fx/VxFxNode_Comp.h"
#include "fx/VxFxNode_Drive.h"
#include "fx/VxFxNode_Lofi.h"

// Counts operator new calls made on a thread while it is marked as the audio thread.
namespace allocwatch
{
thread_local bool watching = false;
std::atomic<int> count { 0 };
// Other files of this program reach the flag through this function: a thread_local used across files goes
// through a wrapper that the sanitizer builds cannot follow.
void setWatching (bool on) { watching = on; }
} // namespace allocwatch

void* operator new (std::size_t size)
{
    if (allocwatch::watching)
        ++allocwatch::count;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (FxNodeAllocation, RampingCoefficientsAllocateNothing)
{
    // The counter itself must see an allocation, or the check below proves nothing.
    allocwatch::count = 0;
    allocwatch::watching = true;
    auto probe = std::make_unique<int> (1);
    allocwatch::watching = false;
    ASSERT_EQ (allocwatch::count.load(), 1);

    // Every filter ramp of every node moves while blocks run; the audio thread must not allocate.
    std::unique_ptr<OrletProcBase> nodes[] = { std::make_unique<VxFxNode_3BandEQ>(), std::make_unique<VxFxNode_Comp>(),
                                               std::make_unique<VxFxNode_Drive>(), std::make_unique<VxFxNode_Lofi>() };
    auto buffer = fxkit::noise (48000, 0.5f, 1);

    for (auto& node : nodes)
    {
        fxkit::prepare (*node, 48000.0, 480);
        juce::Random random (3);

        allocwatch::count = 0;
        allocwatch::watching = true;

        fxkit::render (*node, buffer, 480, [&] (int block) {
            // Parameter changes from the audio thread (host automation) are covered too.
            if (block % 10 == 0)
                for (int p = 0; p < node->getParameters().size(); ++p)
                    fxkit::setParam (*node, p, random.nextFloat());
        });

        allocwatch::watching = false;
        EXPECT_EQ (allocwatch::count.load(), 0) << node->getName();
    }
}

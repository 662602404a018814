#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test program runs with JUCE's message manager on the main thread, as a host's message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}

// Hosts the built bundle through juce::VST3PluginFormat and checks what a host sees and does.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "HostedHelpers.h"
#include <atomic>
#include <functional>
#include <thread>

namespace
{
using hosted::bundlePath;
using hosted::hostChunkFor;
using hosted::loadPlugin;
using hosted::pluginStateIn;

class BundleGiven : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (bundlePath()).exists()) << "usage: vandra_host_tests <path to Vandra.vst3>";
    }
};
const auto* const bundleGiven = ::testing::AddGlobalTestEnvironment (new BundleGiven);


bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

// Renders `numBlocks` blocks of `block` samples with a few MIDI notes; false on any NaN or Inf.
bool render (juce::AudioPluginInstance& p, int block, int numBlocks)
{
    juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), block);
    for (int n = 0; n < numBlocks; ++n)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (n % 4 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (n % 16), (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        if (! allFinite (buffer))
            return false;
    }
    return true;
}
} // namespace

TEST (HostedPlugin, DescribesItselfAsTheInstrument)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Vandra");
    EXPECT_EQ (d.manufacturerName, "Quenta");
    EXPECT_EQ (d.version, "1.5.1");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Sampler");

    auto p = loadPlugin();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), "Vandra");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), 0.5);
    // JUCE's VST3 client publishes a program list only for more than one program, so a host sees none
    // for our single program (the plug-in's own answer, 1, is checked in-process).
    EXPECT_LE (p->getNumPrograms(), 1);
    if (p->getNumPrograms() == 1)
        EXPECT_TRUE (p->getProgramName (0).isNotEmpty());
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 2);

    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 364);
    // Table order with the table's names; the wrapper's bypass comes last.
    const std::pair<int, const char*> expected[] = {
        { 0, "Slice Step01" }, { 15, "Slice Step16" }, { 16, "OnOff Step01" }, { 161, "Lock Step02" },
        { 176, "SEQ Dir" }, { 192, "FX Comp Thresh" }, { 233, "FX Reverb Mix" }, { 250, "Slice Table1 Slice1" },
        { 286, "Out Width" }, { 291, "Pattern Snap" }, { 361, "Pattern Chain Snap64" }, { 362, "Pattern Snap Midi" },
    };
    for (const auto& [index, name] : expected)
        EXPECT_EQ (params[index]->getName (100), juce::String (name)) << index;
    EXPECT_TRUE (params[363]->getName (100).containsIgnoreCase ("bypass"));
}

TEST (HostedPlugin, RendersFiniteAtEveryRateAndBlockSize)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int block : { 1, 2, 17, 64, 256, 512, 1024, 4096 })
        {
            auto p = loadPlugin (rate, block);
            ASSERT_NE (p, nullptr);
            p->prepareToPlay (rate, block);
            EXPECT_TRUE (render (*p, block, juce::jmax (4, 8192 / block))) << rate << " Hz, block " << block;
            p->releaseResources();
        }
    }
}

TEST (HostedPlugin, StateChunkRestoresIntoAnotherInstance)
{
    auto a = loadPlugin();
    auto b = loadPlugin();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    auto& pa = a->getParameters();
    // Values on each parameter's grid, so the plug-in keeps them exactly.
    const std::pair<int, float> changes[] = { { 0, 7.0f / 35.0f }, { 80, 0.25f }, { 180, 0.8f }, { 218, 0.9f },
                                              { 287, 0.75f }, { 296, 1.0f }, { 330, 6.0f / 23.0f } };
    for (const auto& [index, v] : changes)
        pa[index]->setValueNotifyingHost (v);

    juce::MemoryBlock chunk;
    a->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 0u);
    b->setStateInformation (chunk.getData(), (int) chunk.getSize());

    auto& pb = b->getParameters();
    for (const auto& [index, v] : changes)
        EXPECT_NEAR (pb[index]->getValue(), pa[index]->getValue(), 1e-4) << index;
    EXPECT_NEAR (pb[1]->getValue(), pa[1]->getValue(), 1e-6);
}

TEST (HostedPlugin, SurvivesAStrictHost)
{
    auto p = loadPlugin (44100.0, 512);
    ASSERT_NE (p, nullptr);

    // Repeated prepare and release, at every rate a host may choose.
    for (int round = 0; round < 3; ++round)
        for (const double rate : { 22050.0, 44100.0, 88200.0, 192000.0 })
        {
            p->prepareToPlay (rate, 512);
            EXPECT_TRUE (render (*p, 512, 4)) << rate;
            p->releaseResources();
        }

    // Block sizes that change from call to call, up to the prepared maximum.
    p->prepareToPlay (48000.0, 1024);
    juce::Random rng (7);
    juce::AudioBuffer<float> buffer (2, 1024);
    for (int n = 0; n < 300; ++n)
    {
        const auto size = rng.nextInt ({ 0, 1025 });
        buffer.setSize (2, size, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "block " << size;
    }

    // State set while idle, then while another thread processes.
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());

    std::atomic<bool> running { true }, sawBad { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 256);
        while (running)
        {
            b.clear();
            juce::MidiBuffer midi;
            p->processBlock (b, midi);
            if (! allFinite (b))
                sawBad = true;
        }
    });
    for (int n = 0; n < 20; ++n)
    {
        p->setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock again;
        p->getStateInformation (again);
        EXPECT_GT (again.getSize(), 0u);
    }
    running = false;
    audio.join();
    EXPECT_FALSE (sawBad.load());

    // Garbage as a state chunk is refused without harm.
    const char garbage[] = "not a state chunk at all";
    p->setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_TRUE (render (*p, 256, 4));
    p->releaseResources();
}

namespace
{
// A host's plug-in window: the hosted editor in a desktop window, so the plug-in's view is attached to a
// real X window as in a host.
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Vandra", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (editor, true);
        setResizable (true, false);
        setVisible (true);
    }
};

void runLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

TEST (HostedPlugin, EditorOpensResizesAndClosesWhileAudioRuns)
{
    auto p = loadPlugin (48000.0, 256);
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    p->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true }, sawBad { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 256);
        int n = 0;
        while (running)
        {
            b.clear();
            juce::MidiBuffer midi;
            if (++n % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p->processBlock (b, midi);
            if (! allFinite (b))
                sawBad = true;
            ++blocks;
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        auto* editor = p->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr) << round;
        // The plug-in opens at its base size times the stored scale: never empty, never absurd.
        EXPECT_GE (editor->getWidth(), 470) << round;
        EXPECT_GE (editor->getHeight(), 295) << round;
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1176.0 / 738.0, 0.01) << round;
        auto window = std::make_unique<HostWindow> (editor);
        runLoop (30);

        // A host resizes the view; the plug-in follows within its limits.
        const int width = 600 + 40 * round;
        editor->setSize (width, (int) ((float) width / 1.5934959f));
        runLoop (30);
        EXPECT_GT (editor->getWidth(), 0);

        // JUCE's own X embedding (the host side, not the plug-in) answers a resize with an asynchronous call
        // that holds no guard, so the test host lets the view settle and hides it before deleting it.
        runLoop (30);
        window->setVisible (false);
        runLoop (30);
        window.reset();
        runLoop (10);
        EXPECT_EQ (p->getActiveEditor(), nullptr) << round;
    }

    running = false;
    audio.join();
    EXPECT_FALSE (sawBad.load());
    EXPECT_GT (blocks.load(), 20);
    p->releaseResources();
}

namespace
{
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setTimeInSamples ((juce::int64) std::llround (ppq * 0.5 * 48000.0));
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
    bool playing = false;
    double ppq = 0.0;
};


// Renders silent blocks with the transport stopped, then one bar from position 0. The plug-in loads the sample and
// rebuilds its voices on its own message thread, which a loaded machine may hold back: the bar is played again until
// its first step sounds, for a bounded time (a fault never gets there, and the checks then fail on the silence).
std::vector<float> playOneBar (juce::AudioPluginInstance& p, HostTransport& transport)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    do
    {
        transport.playing = false;
        for (int i = 0; i < 20; ++i)
        {
            p.processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        out.clear();
        transport.playing = true;
        transport.ppq = 0.0;
        for (int b = 0; b < 96000 / 512 + 1; ++b)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                out.push_back (buffer.getSample (0, i));
            transport.ppq += 512.0 * 2.0 / 48000.0;
        }
    } while (std::abs (out[3000]) < 0.05f && juce::Time::getMillisecondCounter() < deadline);
    return out;
}

void expectFourSlices (const std::vector<float>& out)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (out[(size_t) (k * 6000 + 3000)], 0.1f * (float) (k + 1), 1e-4) << "step " << k + 1;
    EXPECT_NEAR (out[(size_t) (8 * 6000 + 3000)], 0.0f, 1e-6);
}

juce::File makeTempFolder (const juce::String& prefix)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random().nextInt64()), "", false);
    dir.createDirectory();
    return dir;
}

// 2 s of 48 kHz mono: four quarters at 0.1, 0.2, 0.3 and 0.4, so the level tells which slice plays.
bool writePlateaus (const juce::File& wav)
{
    juce::AudioBuffer<float> audio (1, 96000);
    for (int i = 0; i < 96000; ++i)
        audio.setSample (0, i, 0.1f * (float) (1 + i / 24000));
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (wav.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, 96000);
}

// Names `wav`, cut into its four quarters, steps 1 to 4 on in mono mode, each playing its own slice.
juce::XmlElement fourSliceState (const juce::File& wav)
{
    juce::XmlElement state ("VANDRA");
    state.setAttribute ("samplepath", wav.getFullPathName());
    for (int n = 1; n <= 4; ++n)
        state.setAttribute ("slice" + juce::String (n), (n - 1) * 0.25);
    state.setAttribute ("sliceEnd", 1.0);
    state.setAttribute ("monomode", 1.0);
    for (int n = 1; n <= 16; ++n)
    {
        state.setAttribute ("grid_onoffstep" + juce::String (n), n <= 4 ? 1.0 : 0.0);
        state.setAttribute ("grid_slicestep" + juce::String (n), (double) ((n - 1) % 4));
    }
    return state;
}

// An instance at 48 kHz playing from `transport`, with `chunk` loaded as a host loads a project.
std::unique_ptr<juce::AudioPluginInstance> loadWithState (const juce::MemoryBlock& chunk, HostTransport& transport)
{
    auto p = loadPlugin (48000.0, 512);
    if (p == nullptr)
        return p;
    p->setPlayHead (&transport);
    p->prepareToPlay (48000.0, 512);
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
    return p;
}
} // namespace

TEST (HostedPlugin, StateNamingASamplePlaysItsSlicesAndTravels)
{
    const auto dir = makeTempFolder ("vandra-host-");
    const auto wav = dir.getChildFile ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav));
    const auto state = fourSliceState (wav);

    HostTransport transport;
    auto a = loadWithState (hostChunkFor (state), transport);
    ASSERT_NE (a, nullptr);
    expectFourSlices (playOneBar (*a, transport));

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    HostTransport transportB;
    auto b = loadWithState (saved, transportB);
    ASSERT_NE (b, nullptr);
    expectFourSlices (playOneBar (*b, transportB));

    a->releaseResources();
    b->releaseResources();
    dir.deleteRecursively();
}

// A project whose state of this plug-in was damaged into 30,000 nested elements under its own root: the host
// hands it over and the instance must neither crash the host nor stop playing what it played.
TEST (HostedPlugin, DeeplyNestedStateLeavesTheInstancePlaying)
{
    const auto dir = makeTempFolder ("vandra-host-");
    const auto wav = dir.getChildFile ("plateaus.wav");
    ASSERT_TRUE (writePlateaus (wav));
    const auto state = fourSliceState (wav);

    HostTransport transport;
    auto p = loadWithState (hostChunkFor (state), transport);
    ASSERT_NE (p, nullptr);
    expectFourSlices (playOneBar (*p, transport));

    // The plug-in's chunk written by hand (an XmlElement this deep could not even be written out), wrapped as
    // the host wraps it.
    juce::MemoryBlock component;
    {
        juce::MemoryOutputStream out (component, false);
        const auto text = "<VANDRA presetName=\"Hostile\" grid_onoffstep1=\"0.0\">" + juce::String::repeatedString ("<a>", 30000)
                          + juce::String::repeatedString ("</a>", 30000) + "</VANDRA>";
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock deep;
    juce::AudioProcessor::copyXmlToBinary (host, deep);
    p->setStateInformation (deep.getData(), (int) deep.getSize());
    expectFourSlices (playOneBar (*p, transport));

    p->releaseResources();
    dir.deleteRecursively();
}

//==============================================================================
// What pluginval's "Plugin state restoration" does at strictness 10, twenty times: read the state, set every
// parameter to a random value through the host's parameter interface (from another thread, as pluginval's
// test thread does), restore the state on the message thread, and read every parameter. They must equal
// the state's values at once, and stay so while the plug-in's timers run and audio is processed.
TEST (HostedPlugin, StateRestorationWinsOverEarlierParameterChanges)
{
    auto p = loadPlugin (44100.0, 512);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (44100.0, 512);
    auto& params = p->getParameters();

    for (int run = 0; run < 20; ++run)
    {
        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        std::vector<float> original;
        for (auto* param : params)
            original.push_back (param->getValue());

        std::thread host ([&params, run] {
            juce::Random r (1000 + run);
            for (auto* param : params)
                if (param->isAutomatable() && ! param->getName (100).containsIgnoreCase ("bypass"))
                    param->setValue (r.nextFloat());
        });
        host.join();
        if (run % 2 == 1)
        {
            // The host hands the changes over in its next process call too (as automation, on the audio
            // thread), which leaves deferred work in the plug-in.
            std::thread audio ([&p] {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                p->processBlock (buffer, midi);
            });
            audio.join();
        }
        // Let some of the host's parameter hand-over and the plug-in's own timers run, as they would.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (run % 4 < 2 ? 0 : 3 * (run % 4));

        p->setStateInformation (saved.getData(), (int) saved.getSize());

        auto expectRestored = [&] (const char* when) {
            int wrong = 0;
            for (int i = 0; i < params.size(); ++i)
                if (std::abs (params[i]->getValue() - original[(size_t) i]) > 0.1f && ++wrong <= 5)
                    ADD_FAILURE() << "run " << run << " " << when << ": " << params[i]->getName (100) << " is "
                                  << params[i]->getValue() << ", the state has " << original[(size_t) i];
            return wrong == 0;
        };
        EXPECT_TRUE (expectRestored ("at once"));

        for (int b = 0; b < 6; ++b)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
            std::thread audio ([&p] {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                p->processBlock (buffer, midi);
            });
            audio.join();
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_TRUE (expectRestored ("later"));
    }
    p->releaseResources();
}

//==============================================================================
namespace
{
// A host transport at any tempo and rate; the test sets the position before each block.
struct GridTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setTimeInSamples ((juce::int64) std::llround (ppq * 60.0 / bpm * rate));
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
    double bpm = 120.0, rate = 48000.0, ppq = 0.0;
    bool playing = false;
};

void runHostLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }


// Renders `samples` from the transport's current state in blocks of `block`, moving the transport while it
// plays; returns the left channel.
std::vector<float> renderHosted (juce::AudioPluginInstance& p, GridTransport& t, int samples, int block)
{
    std::vector<float> out;
    out.reserve ((size_t) samples);
    juce::AudioBuffer<float> buffer (2, block);
    const double start = t.ppq;
    for (int done = 0; done < samples; done += block)
    {
        const int n = juce::jmin (block, samples - done);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        if (t.playing)
            t.ppq = start + done * t.bpm / (60.0 * t.rate);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}

// Stops the transport and lets every note and the look-ahead run out.
void stopAndSettle (juce::AudioPluginInstance& p, GridTransport& t)
{
    t.playing = false;
    renderHosted (p, t, (int) (0.2 * t.rate), 500);
}

// Plays one step at a time from the top until the plug-in sounds (it loads its sample on its own thread).
bool waitUntilSounding (juce::AudioPluginInstance& p, GridTransport& t)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        runHostLoop (20);
        t.playing = true;
        t.ppq = 0.0;
        const auto out = renderHosted (p, t, (int) (0.2 * t.rate), 500);
        stopAndSettle (p, t);
        for (auto x : out)
            if (x != 0.0f)
                return true;
    }
    return false;
}
} // namespace

// A host that compensates the latency the plug-in reports hears every step on its grid position: at two rates
// (the second reached by a rate change of the same instance), two tempos and three block sizes (64 to 4096), with the
// limiter off and on (its look-ahead delays the output either way).
TEST (HostedPlugin, ReportedLatencyPutsEveryStepOnTheGrid)
{
    const auto dir = makeTempFolder ("vandra-grid-");
    const auto wav = dir.getChildFile ("dc.wav");
    {
        // A constant level: each note is a linear attack ramp from 0, so its start can be read off exactly.
        juce::AudioBuffer<float> audio (1, 96000);
        juce::FloatVectorOperations::fill (audio.getWritePointer (0), 0.5f, 96000);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (wav.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 96000);
    }

    juce::XmlElement state ("VANDRA");
    state.setAttribute ("samplepath", wav.getFullPathName());
    // Away from the file's ends, where resampling to the other rate leaves the level unsettled.
    for (int n = 1; n <= 4; ++n)
        state.setAttribute ("slice" + juce::String (n), 0.1 + (n - 1) * 0.2);
    state.setAttribute ("sliceEnd", 0.9);
    for (int n = 1; n <= 16; ++n)
    {
        state.setAttribute ("grid_onoffstep" + juce::String (n), 1.0);
        state.setAttribute ("grid_slicestep" + juce::String (n), (double) ((n - 1) % 4));
        state.setAttribute ("grid_decstep" + juce::String (n), 0.0); // the shortest gate: silence before the next step
    }

    GridTransport transport;
    auto p = loadPlugin (44100.0, 4096);
    ASSERT_NE (p, nullptr);
    p->setPlayHead (&transport);
    auto* limiter = p->getParameters()[289];
    ASSERT_EQ (limiter->getName (100), "Out Limiter");

    bool loaded = false;
    for (const auto& [rate, lookAhead] : { std::pair { 44100.0, 44 }, std::pair { 48000.0, 48 } })
    {
        transport.rate = rate;
        p->prepareToPlay (rate, 4096);
        if (! loaded)
        {
            const auto chunk = hostChunkFor (state);
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            loaded = true;
        }
        // A change after the host's setup reaches it as a restart request, through the message loops.
        for (int i = 0; i < 200 && p->getLatencySamples() != lookAhead; ++i)
            runHostLoop (10);
        ASSERT_EQ (p->getLatencySamples(), lookAhead) << rate;
        ASSERT_TRUE (waitUntilSounding (*p, transport)) << rate;

        for (const double bpm : { 97.3, 174.0 })
        {
            for (const int block : { 64, 1000, 4096 })
            {
                const bool limiterOn = block == 1000;
                limiter->setValue (limiterOn ? 1.0f : 0.0f);
                stopAndSettle (*p, transport);
                runHostLoop (20);
                EXPECT_EQ (p->getLatencySamples(), lookAhead) << "the limiter " << (limiterOn ? "on" : "off");

                const double stepLength = rate * 60.0 / bpm / 4.0;
                transport.bpm = bpm;
                transport.ppq = 0.0;
                transport.playing = true;
                const auto out = renderHosted (*p, transport, (int) (16 * stepLength) + 1000, block);
                stopAndSettle (*p, transport);

                const auto latency = p->getLatencySamples();
                for (int k = 0; k < 16; ++k)
                {
                    const double grid = k * stepLength;
                    // The previous step is silent by then (the shortest gate, a short release), the next one far.
                    const auto from = (size_t) juce::jmax (0.0, grid - 2.0);
                    const auto to = (size_t) (grid + stepLength / 2);
                    size_t first = from;
                    while (first + 1 < to && out[first] == 0.0f)
                        ++first;
                    ASSERT_TRUE (first > from && first + 1 < to) << rate << " Hz, " << bpm << " bpm, block " << block
                                                                 << ": step " << k + 1 << " is silent or not alone";
                    // Where the attack ramp starts from 0: the first changed sample less one ramp step.
                    const double rampStep = out[first + 1] - out[first];
                    ASSERT_GT (rampStep, 0.0f);
                    const double onset = (double) first - out[first] / rampStep;
                    EXPECT_NEAR (onset - latency, grid, 1.0)
                        << rate << " Hz, " << bpm << " bpm, block " << block << ", limiter " << (limiterOn ? "on" : "off")
                        << ": step " << k + 1 << " starts at " << onset << " with a reported latency of " << latency;
                }
            }
        }
    }
    p->releaseResources();
    dir.deleteRecursively();
}

// What pluginval's restoration check does with the order that failed: the host automates the pattern in a
// process call and saves at once, from its own thread (not the plug-in's message thread). The state must hold
// what the host reads after the save, nothing may change by itself afterwards, and a load of the state must
// give those values back.
// A save right after the host chose another pattern holds that pattern's index and steps, and once the switch
// has landed the host reads what the state holds; loading the state back changes nothing it reads.
TEST (HostedPlugin, SaveRightAfterAPatternChangeHoldsWhatTheHostReads)
{
    // Patterns whose steps all differ, so a switch shows in the step parameters.
    juce::XmlElement state ("VANDRA");
    for (int k = 0; k < 24; ++k)
    {
        auto* pattern = state.createNewChildElement ("snapstate");
        for (int n = 1; n <= 16; ++n)
        {
            pattern->setAttribute ("grid_slicestep" + juce::String (n), (k * 5 + n * 3) % 32);
            pattern->setAttribute ("grid_pitchstep" + juce::String (n), 20 + (k * 7 + n) % 60);
            pattern->setAttribute ("grid_volstep" + juce::String (n), 0.05 * ((k + n) % 40));
        }
    }

    auto p = loadPlugin (44100.0, 512);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (44100.0, 512);
    const auto initial = hostChunkFor (state);
    p->setStateInformation (initial.getData(), (int) initial.getSize());
    auto& params = p->getParameters();
    ASSERT_EQ (params[291]->getName (100), "Pattern Snap");

    auto processOnAudioThread = [&p] {
        std::thread audio ([&p] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
        });
        audio.join();
    };
    auto readAll = [&params] {
        std::vector<float> v;
        for (auto* param : params)
            v.push_back (param->getValue());
        return v;
    };
    auto expectSame = [&params] (const std::vector<float>& now, const std::vector<float>& expected, int run, const char* what) {
        int wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::abs (now[i] - expected[i]) > 1e-4f && ++wrong <= 3)
                ADD_FAILURE() << "run " << run << ", " << what << ": " << params[(int) i]->getName (100) << " is "
                              << now[i] << " instead of " << expected[i];
        return wrong == 0;
    };

    auto settle = [&] {
        runHostLoop (60);
        processOnAudioThread();
        runHostLoop (60);
    };

    runHostLoop (100);
    int failedRuns = 0;
    for (int run = 0; run < 24; ++run)
    {
        // The host first delivers what it still holds from the last run (the values it re-read after the
        // load), so the only change in flight is the pattern.
        processOnAudioThread();
        runHostLoop (20);

        const int pattern = (run * 7 + 3) % 24;
        params[291]->setValue ((float) pattern / 23.0f);
        processOnAudioThread();

        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        const auto atOnce = readAll();

        const auto doc = pluginStateIn (saved);
        ASSERT_NE (doc, nullptr);
        EXPECT_EQ (doc->getIntAttribute ("ptrn_snap"), pattern) << run;

        // Whatever was still waiting in the plug-in lands now: its message thread (the switch, which tells the
        // host the new pattern's steps), the host's hand-overs, audio. The host then reads what the state holds;
        // a loaded machine may take a few rounds of it.
        auto readsTheState = [&] {
            const auto now = readAll();
            for (int n = 0; n < 16; ++n)
                if (std::abs (now[(size_t) n] - (float) doc->getDoubleAttribute ("grid_slicestep" + juce::String (n + 1)) / 35.0f) > 1e-4f)
                    return false;
            return true;
        };
        settle();
        for (int round = 0; round < 80 && ! readsTheState(); ++round)
            settle();
        const auto later = readAll();
        bool ok = true;
        for (int n = 0; n < 16; ++n)
        {
            const auto saved = (float) doc->getDoubleAttribute ("grid_slicestep" + juce::String (n + 1)) / 35.0f;
            if (std::abs (later[(size_t) n] - saved) > 1e-4f)
            {
                ok = false;
                ADD_FAILURE() << "run " << run << ": the host reads " << params[n]->getName (100) << " "
                              << later[(size_t) n] << " once the switch has landed, the state holds " << saved;
            }
        }
        (void) atOnce;

        std::thread host ([&params, run] {
            juce::Random r (500 + run);
            for (auto* param : params)
                if (param->isAutomatable() && ! param->getName (100).containsIgnoreCase ("bypass"))
                    param->setValue (r.nextFloat());
        });
        host.join();
        p->setStateInformation (saved.getData(), (int) saved.getSize());
        ok = expectSame (readAll(), later, run, "after loading the saved state") && ok;
        failedRuns += ok ? 0 : 1;
    }
    EXPECT_EQ (failedRuns, 0);
    p->releaseResources();
}

// Saving and loading from a host thread while the plug-in's message thread (the host's UI thread once the
// editor is open) is busy with the editor and timers, or is even held by the host for the whole call: every
// call returns, none waits for ever.
TEST (HostedPlugin, SavingAndLoadingFromAnotherThreadNeverDeadlocksWithTheEditorOpen)
{
    auto p = loadPlugin (48000.0, 256);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 256);
    auto& params = p->getParameters();

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 256);
        while (running)
        {
            b.clear();
            juce::MidiBuffer midi;
            p->processBlock (b, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    auto* editor = p->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<HostWindow> (editor);
    runHostLoop (100);

    constexpr int saves = 8;
    std::atomic<int> done { 0 }, empty { 0 }, loadsRefused { 0 };
    std::thread saver ([&] {
        for (int i = 0; i < saves; ++i)
        {
            // A pattern change automated just before, so the save has a switch to settle.
            params[291]->setValue ((float) ((i * 5 + 1) % 24) / 23.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            juce::MemoryBlock m;
            if (i % 2 == 0)
                m = hosted::saveWithoutHostLock (*p); // the UI thread stays free
            else
                p->getStateInformation (m); // JUCE's host holds its UI thread for the whole save
            empty += m.isEmpty() ? 1 : 0;
            // And loaded back both ways.
            if (i % 2 == 0)
                loadsRefused += hosted::loadWithoutHostLock (*p, m) ? 0 : 1;
            else
            {
                juce::MemoryBlock hostState;
                p->getStateInformation (hostState);
                p->setStateInformation (hostState.getData(), (int) hostState.getSize());
            }
            ++done;
        }
    });

    // A save that never returns leaves this thread parked inside the host's lock: only another thread can tell.
    std::atomic<bool> finished { false };
    std::thread watchdog ([&] {
        for (int i = 0; i < 600 && ! finished; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (! finished)
        {
            std::fprintf (stderr, "HostedPlugin.SavingAndLoadingFromAnotherThreadNeverDeadlocksWithTheEditorOpen: a "
                                  "save or load from another thread deadlocked after %d of %d rounds\n", done.load(), saves);
            std::fflush (stderr);
            std::_Exit (1);
        }
    });

    int frame = 0;
    while (done < saves)
    {
        editor->setSize (700 + 10 * (frame % 8), 440 + 6 * (frame % 8));
        editor->repaint();
        ++frame;
        runHostLoop (15);
    }
    saver.join();
    finished = true;
    watchdog.join();
    EXPECT_EQ (empty.load(), 0);
    EXPECT_EQ (loadsRefused.load(), 0);

    running = false;
    audio.join();
    runHostLoop (30);
    window->setVisible (false);
    runHostLoop (30);
    window.reset();
    runHostLoop (30);
    p->releaseResources();
}

namespace
{
// Runs `work` on the host's message thread (this test's main thread) from another thread and waits for it,
// as pluginval's test thread does for every state call.
void onHostMessageThread (const std::function<void()>& work)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        work();
        done.signal();
    });
    done.wait();
}
} // namespace

// pluginval's "Editor Automation" followed at once by its "Plugin state restoration", in its order: with the
// editor open, another thread sets every parameter (the pattern choice among them) to random values round after
// round; the editor closes; then, from that thread, the state is read on the message thread, and
// for each parameter in turn a random value is set and the state loaded at once, with no process call and
// no pause in between. Every parameter must read back the state's value straight after the load. (What the
// host read before the save may still lag the pattern switch its last round asked for, which the plug-in
// reports from its own message thread, or hold a value the host's queue delivered after that switch.)
TEST (HostedPlugin, StateRestorationStraightAfterEditorAutomation)
{
    auto p = loadPlugin (44100.0, 512);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (44100.0, 512);
    auto& params = p->getParameters();
    std::vector<juce::AudioProcessorParameter*> checked;
    for (auto* param : params)
        if (param->isAutomatable() && param != p->getBypassParameter())
            checked.push_back (param);

    int failures = 0;
    for (int repetition = 0; repetition < 8; ++repetition)
    {
        auto* editor = p->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<HostWindow> (editor);

        std::atomic<bool> finished { false };
        std::thread test ([&] {
            juce::Random r (4000 + repetition);
            for (int round = 0; round < 200; ++round)
            {
                for (auto* param : params)
                    param->setValue (r.nextFloat());
                juce::Thread::sleep (10);
            }
            // The editor closes on the message thread, as pluginval's scoped editor does.
            onHostMessageThread ([&] {
                window->setVisible (false);
                window.reset();
            });

            juce::MemoryBlock original;
            onHostMessageThread ([&] { p->getStateInformation (original); });
            // What the state holds for each parameter, as the host reads it (the parameters are written in
            // table order after the 64 attributes that come first).
            const auto doc = pluginStateIn (original);
            ASSERT_NE (doc, nullptr);
            for (int i = 0; i < (int) checked.size(); ++i)
            {
                auto* param = checked[(size_t) i];
                const auto saved = param->getValueForText (doc->getAttributeValue (64 + i));
                param->setValue (r.nextFloat());
                onHostMessageThread ([&] { p->setStateInformation (original.getData(), (int) original.getSize()); });
                const auto after = param->getValue();
                if (std::abs (after - saved) > 0.01f && ++failures <= 5)
                    ADD_FAILURE() << "repetition " << repetition << ": " << param->getName (100) << " reads " << after
                                  << " after the load, the state has " << saved << " ("
                                  << doc->getAttributeName (64 + i) << " " << doc->getAttributeValue (64 + i) << ")";
            }
            finished = true;
        });
        while (! finished)
            runHostLoop (5);
        test.join();
        runHostLoop (50);
    }
    EXPECT_EQ (failures, 0);
    p->releaseResources();
}

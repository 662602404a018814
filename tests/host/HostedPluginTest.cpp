// Hosts the built bundle through juce::VST3PluginFormat and checks what a host sees and does.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <thread>

namespace
{
juce::String bundlePath;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 44100.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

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
    format.findAllTypesForFile (found, bundlePath);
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

// The plug-in's own state document, wrapped the way JUCE's VST3 host stores a component state.
juce::MemoryBlock hostChunkFor (const juce::XmlElement& pluginState)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (pluginState, component);
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (host, chunk);
    return chunk;
}

// Renders silent blocks with the transport stopped until the sample is in, then one bar from position 0.
std::vector<float> playOneBar (juce::AudioPluginInstance& p, HostTransport& transport)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    transport.playing = false;
    for (int i = 0; i < 100; ++i) // the plug-in loads and rebuilds its voices on its own message thread
    {
        p.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    std::vector<float> out;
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
    return out;
}

void expectFourSlices (const std::vector<float>& out)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (out[(size_t) (k * 6000 + 3000)], 0.1f * (float) (k + 1), 1e-4) << "step " << k + 1;
    EXPECT_NEAR (out[(size_t) (8 * 6000 + 3000)], 0.0f, 1e-6);
}
} // namespace

TEST (HostedPlugin, StateNamingASamplePlaysItsSlicesAndTravels)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vandra-host-" + juce::String::toHexString (juce::Random().nextInt64()), "", false);
    dir.createDirectory();
    const auto wav = dir.getChildFile ("plateaus.wav");
    {
        juce::AudioBuffer<float> audio (1, 96000);
        for (int i = 0; i < 96000; ++i)
            audio.setSample (0, i, 0.1f * (float) (1 + i / 24000));
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (wav.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 96000);
    }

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

    HostTransport transport;
    auto a = loadPlugin (48000.0, 512);
    ASSERT_NE (a, nullptr);
    a->setPlayHead (&transport);
    a->prepareToPlay (48000.0, 512);
    const auto chunk = hostChunkFor (state);
    a->setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectFourSlices (playOneBar (*a, transport));

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    auto b = loadPlugin (48000.0, 512);
    ASSERT_NE (b, nullptr);
    HostTransport transportB;
    b->setPlayHead (&transportB);
    b->prepareToPlay (48000.0, 512);
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    expectFourSlices (playOneBar (*b, transportB));

    a->releaseResources();
    b->releaseResources();
    dir.deleteRecursively();
}

// A project whose state of this plug-in was damaged into 30,000 nested elements under its own root: the host
// hands it over and the instance must neither crash the host nor stop playing what it played.
TEST (HostedPlugin, DeeplyNestedStateLeavesTheInstancePlaying)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vandra-host-" + juce::String::toHexString (juce::Random().nextInt64()), "", false);
    dir.createDirectory();
    const auto wav = dir.getChildFile ("plateaus.wav");
    {
        juce::AudioBuffer<float> audio (1, 96000);
        for (int i = 0; i < 96000; ++i)
            audio.setSample (0, i, 0.1f * (float) (1 + i / 24000));
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (wav.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 96000);
    }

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

    HostTransport transport;
    auto p = loadPlugin (48000.0, 512);
    ASSERT_NE (p, nullptr);
    p->setPlayHead (&transport);
    p->prepareToPlay (48000.0, 512);
    const auto chunk = hostChunkFor (state);
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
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
// Runs inside a JUCE application, as JUCE sets up its X11 handling only for applications.
class HostTestApp : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "VandraHostTests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void shutdown() override {}

    void initialise (const juce::String&) override
    {
        auto args = juce::JUCEApplicationBase::getCommandLineParameterArray();
        std::vector<std::string> storage { "vandra_host_tests" };
        for (auto& a : args)
        {
            if (a.startsWith ("--gtest"))
                storage.push_back (a.toStdString());
            else
                bundlePath = a;
        }
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        int argc = (int) argv.size();
        // GoogleTest shifts the array over the flags it takes, up to the terminating null, as with main's argv.
        argv.push_back (nullptr);
        ::testing::InitGoogleTest (&argc, argv.data());

        if (bundlePath.isEmpty() || ! juce::File (bundlePath).exists())
        {
            std::fprintf (stderr, "usage: vandra_host_tests <path to Vandra.vst3>\n");
            setApplicationReturnValue (2);
        }
        else
        {
            setApplicationReturnValue (RUN_ALL_TESTS());
        }
        quit();
    }
};

START_JUCE_APPLICATION (HostTestApp)

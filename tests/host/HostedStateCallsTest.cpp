// Saves and loads of the built bundle, hosted through juce::VST3PluginFormat, from the host's UI thread and from
// its worker threads while audio runs and patterns switch: every state holds one pattern's index with that
// pattern's steps, every call returns whatever the host's threads and locks do, and a save tells the host nothing.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "HostedHelpers.h"
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using hosted::bundlePath;
using hosted::loadWithoutHostLock;
using hosted::saveWithoutHostLock;

constexpr int numPatterns = 24, numSteps = 16, maxSliceValue = 35, firstPatternNote = 24;
// How long a save on a host thread gives a waiting pattern choice to be shown first, at most.
constexpr double waitingChoiceBoundMs = 50.0;



void runHostLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Longer under sanitizers, where every call is slower and races need more chances.
double soakSeconds()
{
    if (const char* text = std::getenv ("VANDRA_HOSTED_SOAK_SECONDS"))
        if (const auto s = juce::String (text).getDoubleValue(); s > 0.0)
            return s;
    return 8.0;
}

//==============================================================================
// The parameters the tests drive, found by the VST3 id JUCE's client makes of a parameter id: its hash, made
// positive for Studio One.
juce::AudioProcessorParameter* findParam (juce::AudioPluginInstance& p, const juce::String& id)
{
    const auto vstId = (juce::uint32) id.hashCode() & 0x7fffffffu;
    for (auto* param : p.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            if ((juce::uint32) hosted->getParameterID().getLargeIntValue() == vstId)
                return param;
    return nullptr;
}

struct Controls
{
    explicit Controls (juce::AudioPluginInstance& p)
    {
        for (int n = 1; n <= numSteps; ++n)
            slice[(size_t) n - 1] = findParam (p, "grid_slicestep" + juce::String (n));
        snap = findParam (p, "ptrn_snap");
        snapByMidi = findParam (p, "ptrn_snapmidi");
        outGain = findParam (p, "out_gain");
        chainOn = findParam (p, "ptrn_chn_onoff");
        chainStart = findParam (p, "ptrn_chn_strt");
        chainSize = findParam (p, "ptrn_chn_size");
        chainSlot1 = findParam (p, "ptrn_chn_stpsnap1");
    }

    bool complete() const
    {
        for (auto* s : slice)
            if (s == nullptr)
                return false;
        return snap != nullptr && snapByMidi != nullptr && outGain != nullptr && chainOn != nullptr
               && chainStart != nullptr && chainSize != nullptr && chainSlot1 != nullptr
               && snap->getName (100) == "Pattern Snap" && slice[0]->getName (100) == "Slice Step01";
    }

    static float patternValue (int k) { return (float) k / (float) (numPatterns - 1); }
    static float sliceValue (int v) { return (float) v / (float) maxSliceValue; }

    std::array<juce::AudioProcessorParameter*, numSteps> slice {};
    juce::AudioProcessorParameter *snap = nullptr, *snapByMidi = nullptr, *outGain = nullptr, *chainOn = nullptr,
                                  *chainStart = nullptr, *chainSize = nullptr, *chainSlot1 = nullptr;
};

//==============================================================================
// The plug-in's state document, and what the tests read of it.
using Steps = std::array<int, numSteps>;

std::optional<Steps> sliceSteps (const juce::XmlElement& e)
{
    Steps s {};
    for (int n = 1; n <= numSteps; ++n)
    {
        const auto key = "grid_slicestep" + juce::String (n);
        if (! e.hasAttribute (key))
            return std::nullopt;
        s[(size_t) n - 1] = juce::roundToInt (e.getDoubleAttribute (key));
    }
    return s;
}

juce::String describe (const std::optional<Steps>& s)
{
    if (! s.has_value())
        return "(missing)";
    juce::StringArray parts;
    for (auto v : *s)
        parts.add (juce::String (v));
    return parts.joinIntoString (",");
}

// The slice steps as the host's own controls hold them.
Steps hostSliceSteps (const Controls& c)
{
    Steps host {};
    for (int st = 0; st < numSteps; ++st)
        host[(size_t) st] = juce::roundToInt (c.slice[(size_t) st]->getValue() * maxSliceValue);
    return host;
}

int namedPattern (const juce::XmlElement& state) { return juce::roundToInt (state.getDoubleAttribute ("ptrn_snap", -1.0)); }

// Empty when the state is whole: the steps it holds are the stored steps of the pattern it names.
juce::String wholenessProblem (const juce::XmlElement& state)
{
    const int k = namedPattern (state);
    if (! juce::isPositiveAndBelow (k, numPatterns))
        return "names no pattern (ptrn_snap " + state.getStringAttribute ("ptrn_snap") + ")";
    const auto* child = state.getChildElement (k);
    if (child == nullptr)
        return "names pattern " + juce::String (k) + " but has no child for it";
    const auto steps = sliceSteps (state), stored = sliceSteps (*child);
    if (! steps.has_value() || steps != stored)
        return "names pattern " + juce::String (k) + " with steps " + describe (steps) + " but pattern " + juce::String (k)
               + " holds " + describe (stored);
    return {};
}

std::vector<std::optional<Steps>> storedPatterns (const juce::XmlElement& state)
{
    std::vector<std::optional<Steps>> v;
    for (int k = 0; k < numPatterns; ++k)
        v.push_back (state.getChildElement (k) != nullptr ? sliceSteps (*state.getChildElement (k)) : std::nullopt);
    return v;
}

// Every pattern its own slice steps, so a step value tells which pattern it came from.
int sliceOf (int k, int s) { return (k * 5 + s * 3) % 32; }

juce::XmlElement distinctPatterns()
{
    juce::XmlElement state ("VANDRA");
    state.setAttribute ("ptrn_snap", 0);
    for (int s = 1; s <= numSteps; ++s)
        state.setAttribute ("grid_slicestep" + juce::String (s), sliceOf (0, s));
    for (int k = 0; k < numPatterns; ++k)
    {
        auto* pattern = state.createNewChildElement ("snapstate");
        for (int s = 1; s <= numSteps; ++s)
            pattern->setAttribute ("grid_slicestep" + juce::String (s), sliceOf (k, s));
    }
    return state;
}

std::vector<std::optional<Steps>> distinctPatternSteps() { return storedPatterns (distinctPatterns()); }

//==============================================================================
// The two shapes a saved state comes in. JUCE's host wraps the component's chunk in its own XML
// (hosted::pluginStateIn); the component itself writes the plug-in's binary XML, followed by JUCE's private
// data, which the reader ignores.
//
// A preset file as the component save returns it: "VST3", a version, a 32-byte class id and the offset of the
// chunk list; the list is "List", a count and per chunk its id, offset and size (little-endian). The
// component's chunk is "Comp".
std::unique_ptr<juce::XmlElement> stateInPreset (const juce::MemoryBlock& preset)
{
    constexpr size_t headerSize = 48;
    if (preset.getSize() < headerSize || std::memcmp (preset.getData(), "VST3", 4) != 0)
        return nullptr;
    juce::MemoryInputStream in (preset, false);
    in.setPosition (40);
    const auto listAt = in.readInt64();
    if (listAt < (juce::int64) headerSize || ! in.setPosition (listAt))
        return nullptr;
    char id[4] {};
    if (in.read (id, 4) != 4 || std::memcmp (id, "List", 4) != 0)
        return nullptr;
    for (int count = in.readInt(); count > 0 && ! in.isExhausted(); --count)
    {
        in.read (id, 4);
        const auto offset = in.readInt64(), size = in.readInt64();
        if (std::memcmp (id, "Comp", 4) == 0 && offset >= 0 && size > 0 && (size_t) (offset + size) <= preset.getSize())
            return juce::AudioProcessor::getXmlFromBinary (preset.begin() + offset, (int) size);
    }
    return nullptr;
}


//==============================================================================
// The host's audio thread: blocks of 256 at 48 kHz near real time, the transport rolling unless stopped.
// Automation and notes queued by the test go into the next block, the automation set from this thread just
// before it. While the transport rolls, JUCE's VST3 client hands the host's parameter changes to the plug-in
// only in process calls; while it stands, at once on the host's call on its UI thread.
class HostAudio final : public juce::AudioPlayHead
{
public:
    static constexpr double rate = 48000.0, bpm = 120.0;
    static constexpr int blockSize = 256;

    explicit HostAudio (juce::AudioPluginInstance& p) : plugin (p)
    {
        plugin.setPlayHead (this);
        plugin.prepareToPlay (rate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~HostAudio() override
    {
        stop();
        plugin.releaseResources();
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    juce::uint64 automate (juce::AudioProcessorParameter& param, float value) { return queue ({ &param, value, -1 }); }
    juce::uint64 playNote (int note) { return queue ({ nullptr, 0.0f, note }); }
    juce::uint64 nextBlock() { return queue ({ nullptr, 0.0f, -1 }); }

    // Returns once a block with the transport so has ended.
    bool setPlaying (bool shouldPlay)
    {
        playing = shouldPlay;
        return waitForHandOver (nextBlock());
    }

    // Waits without running the message loop, so only the audio thread can hand the change over.
    bool waitForHandOver (juce::uint64 ticket) const
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (handedOver.load() >= ticket)
                return true;
            std::this_thread::sleep_for (1ms);
        }
        return false;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing.load());
        info.setPpqPosition (ppq.load());
        info.setTimeInSamples ((juce::int64) std::llround (ppq.load() * 60.0 / bpm * rate));
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

private:
    struct Pending
    {
        juce::AudioProcessorParameter* param;
        float value;
        int note;
    };

    juce::uint64 queue (const Pending& p)
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        pending.push_back (p);
        return ++queued;
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        while (running)
        {
            juce::MidiBuffer midi;
            juce::uint64 taken = 0;
            {
                const std::lock_guard<std::mutex> lock (queueLock);
                for (const auto& p : pending)
                {
                    if (p.param != nullptr)
                        p.param->setValue (p.value);
                    else if (p.note >= 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, p.note, (juce::uint8) 100), 0);
                }
                pending.clear();
                taken = queued;
            }
            buffer.clear();
            plugin.processBlock (buffer, midi);
            if (playing)
                ppq = ppq.load() + blockSize * bpm / (60.0 * rate);
            handedOver = taken;
            std::this_thread::sleep_for (3ms);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::thread thread;
    std::atomic<bool> running { true }, playing { true };
    std::atomic<double> ppq { 0.0 };
    std::mutex queueLock;
    std::vector<Pending> pending;
    juce::uint64 queued = 0;
    std::atomic<juce::uint64> handedOver { 0 };
};

// A host's plug-in window around the hosted editor, closed the way the host does it.
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Vandra", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (editor, true);
        setVisible (true);
    }
};

std::unique_ptr<HostWindow> openEditor (juce::AudioPluginInstance& p)
{
    auto* editor = p.createEditorIfNeeded();
    if (editor == nullptr)
        return nullptr;
    auto window = std::make_unique<HostWindow> (editor);
    runHostLoop (100);
    return window;
}

void closeEditor (std::unique_ptr<HostWindow>& window)
{
    if (window == nullptr)
        return;
    // JUCE's X embedding answers a view change asynchronously without a guard: the view settles hidden first.
    runHostLoop (30);
    window->setVisible (false);
    runHostLoop (30);
    window.reset();
    runHostLoop (30);
}

// What the host hears from the plug-in: JUCE's host turns the plug-in's performEdit and beginEdit into these
// calls. `onCall` runs inside each call, as a host's own callback code would.
struct HostEars final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { heard (edits, index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { heard (gestures, index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (onCall)
            onCall (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void reset()
    {
        edits = gestures = 0;
        lastIndex = -1;
    }

    std::function<void (int parameterIndex)> onCall;
    std::atomic<int> edits { 0 }, gestures { 0 }, lastIndex { -1 };

private:
    void heard (std::atomic<int>& count, int index)
    {
        ++count;
        lastIndex = index;
        if (onCall)
            onCall (index);
    }
};

struct ScopedEars
{
    ScopedEars (juce::AudioPluginInstance& p, HostEars& e) : plugin (p), ears (e) { plugin.addListener (&ears); }
    ~ScopedEars() { plugin.removeListener (&ears); }
    juce::AudioPluginInstance& plugin;
    HostEars& ears;
};

// Runs the host's message loop until `f` is ready; false (and a failure) when that took longer than `limit`.
// The loop then keeps running, so a call waiting for this thread can still return; one that never does ends
// the program with a message rather than hanging it.
template <typename T>
bool awaitWithLoopRunning (std::future<T>& f, std::chrono::seconds limit, const std::string& what)
{
    const auto start = std::chrono::steady_clock::now();
    while (f.wait_for (0s) != std::future_status::ready)
    {
        if (std::chrono::steady_clock::now() - start > limit)
        {
            ADD_FAILURE() << what << " did not return within " << limit.count() << " s: a deadlock";
            for (int i = 0; i < 6000 && f.wait_for (0s) != std::future_status::ready; ++i)
                runHostLoop (10);
            if (f.wait_for (0s) != std::future_status::ready)
            {
                std::fprintf (stderr, "%s never returned; ending the program\n", what.c_str());
                std::fflush (stderr);
                std::_Exit (1);
            }
            return false;
        }
        runHostLoop (2);
    }
    return true;
}

// Failures seen on other threads, reported on the test's thread.
struct Problems
{
    void add (const juce::String& s)
    {
        const std::lock_guard<std::mutex> lock (m);
        list.push_back (s.toStdString());
    }
    void report (const char* what)
    {
        const std::lock_guard<std::mutex> lock (m);
        for (size_t i = 0; i < list.size() && i < 8; ++i)
            ADD_FAILURE() << what << ": " << list[i];
        EXPECT_TRUE (list.empty()) << list.size() << " " << what << " in all";
    }
    std::mutex m;
    std::vector<std::string> list;
};

// Loads the distinct patterns on the UI thread as a host opens a project, and checks they are in.
::testing::AssertionResult loadDistinctPatterns (juce::AudioPluginInstance& p)
{
    const auto chunk = hosted::hostChunkFor (distinctPatterns());
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    runHostLoop (100);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto state = hosted::pluginStateIn (saved);
    if (state == nullptr)
        return ::testing::AssertionFailure() << "no state after loading the patterns";
    if (storedPatterns (*state) != distinctPatternSteps() || namedPattern (*state) != 0)
        return ::testing::AssertionFailure() << "the loaded patterns did not come back";
    return ::testing::AssertionSuccess();
}

// One hosted instance with audio running and the distinct patterns loaded.
struct Session
{
    Session() : plugin (hosted::loadPlugin (48000.0, 256))
    {
        if (plugin == nullptr)
            return;
        controls = std::make_unique<Controls> (*plugin);
        audio = std::make_unique<HostAudio> (*plugin);
    }

    ::testing::AssertionResult ready() const
    {
        if (plugin == nullptr)
            return ::testing::AssertionFailure() << "the bundle did not load";
        if (! controls->complete())
            return ::testing::AssertionFailure() << "a parameter the tests drive is missing";
        return loadDistinctPatterns (*plugin);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<HostAudio> audio;
};

// JUCE's VST3 client on Linux runs the plug-in's message thread on a thread of its own until a view is attached
// to the host's run loop; from then on it is the host's UI thread. Both are tested where it matters.
const char* editorName (bool open) { return open ? "editor open (the host's UI thread is the plug-in's message thread)"
                                                 : "editor closed (the plug-in's message thread is its own)"; }
} // namespace

//==============================================================================
// The host's UI thread runs host code for 110-170 ms at a time, then forwards step and pattern changes (handed
// over in the next block while the transport rolls, at once while it stands); a worker saves and loads the
// whole time without the host's lock. Every save is whole, and saves go on while the UI thread is away: a
// save waits for it no longer than its bound for a waiting choice.
TEST (HostedStateCalls, WorkerSavesAndLoadsWhileTheUiThreadPausesAndForwardsChanges)
{
    Session s;
    ASSERT_TRUE (s.ready());
    auto& p = *s.plugin;
    const auto& c = *s.controls;
    auto window = openEditor (p);
    ASSERT_NE (window, nullptr);

    std::atomic<bool> uiDone { false }, uiPaused { false };
    std::atomic<int> pauseSerial { 0 }, saves { 0 }, savesWithinAPause { 0 }, loads { 0 }, loadsRefused { 0 };
    std::atomic<juce::uint32> patternsNamed { 0 };
    Problems problems;

    auto worker = std::async (std::launch::async, [&] {
        juce::Random r (11);
        while (! uiDone)
        {
            const int pauseBefore = pauseSerial;
            const bool pausedBefore = uiPaused;
            const auto saved = saveWithoutHostLock (p);
            const int n = ++saves;
            if (pausedBefore && uiPaused && pauseSerial == pauseBefore)
                ++savesWithinAPause;
            const auto state = stateInPreset (saved);
            if (state == nullptr)
            {
                problems.add ("save " + juce::String (n) + " holds no state");
                continue;
            }
            if (const auto why = wholenessProblem (*state); why.isNotEmpty())
                problems.add ("save " + juce::String (n) + " " + why);
            else
                patternsNamed |= 1u << namedPattern (*state);
            if (r.nextBool())
            {
                ++loads;
                loadsRefused += loadWithoutHostLock (p, saved) ? 0 : 1;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (r.nextInt (3000)));
        }
    });

    juce::Random r (12);
    int rounds = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (soakSeconds());
    while (std::chrono::steady_clock::now() < end && worker.wait_for (0s) != std::future_status::ready)
    {
        const bool rolling = r.nextBool();
        ++pauseSerial;
        uiPaused = true;
        s.audio->setPlaying (rolling);
        juce::Thread::sleep (r.nextInt ({ 110, 171 }));
        uiPaused = false;

        // Steps and the pattern in either order, so a switch meets step changes before and after it.
        const bool patternFirst = r.nextBool();
        if (patternFirst)
            c.snap->setValue (Controls::patternValue (r.nextInt (numPatterns)));
        for (int i = r.nextInt ({ 1, 7 }); --i >= 0;)
            c.slice[(size_t) r.nextInt (numSteps)]->setValue (Controls::sliceValue (r.nextInt (maxSliceValue + 1)));
        if (! patternFirst)
            c.snap->setValue (Controls::patternValue (r.nextInt (numPatterns)));
        window->getContentComponent()->repaint();
        runHostLoop (r.nextInt ({ 5, 40 }));
        ++rounds;
    }
    uiDone = true;
    awaitWithLoopRunning (worker, 20s, "the worker's save or load");

    problems.report ("states not whole");
    EXPECT_EQ (loadsRefused.load(), 0) << "of " << loads.load() << " loads";
    EXPECT_GT (saves.load(), rounds) << "saves in " << rounds << " rounds";
    EXPECT_GE (savesWithinAPause.load(), rounds / 2) << "saves begun and ended within one of " << rounds
                                                     << " pauses of the UI thread";
    EXPECT_GE (juce::BigInteger ((juce::int64) patternsNamed.load()).countNumberOfSetBits(), 3)
        << "patterns the saves named: the switches did not land";
    closeEditor (window);
}

//==============================================================================
namespace
{
// A host lock: held by the host's worker across a save and a load, and taken by the host's parameter callback.
// A callback that cannot get it in 20 s records a deadlock and goes on, so the test can report it.
struct HostLock
{
    void takeInCallback (const juce::String& parameter)
    {
        if (holder.load() == std::this_thread::get_id())
        {
            note (reentered, "inside the worker's own save or load, for " + parameter);
            return;
        }
        if (lock.try_lock())
        {
            lock.unlock();
            return;
        }
        ++waited;
        // Polled rather than a timed lock, which ThreadSanitizer does not follow.
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        bool taken = false;
        while (! (taken = lock.try_lock()) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (1ms);
        if (! taken)
        {
            const bool ui = juce::MessageManager::getInstance()->isThisTheMessageThread();
            note (deadlocks, juce::String ("on ") + (ui ? "the host's UI thread" : "a thread of the plug-in's") + ", for "
                                 + parameter + ", while the worker " + workerStep.load());
            return;
        }
        lock.unlock();
    }

    std::mutex lock;
    std::atomic<std::thread::id> holder {};
    std::atomic<const char*> workerStep { "" };
    std::atomic<int> reentered { 0 }, waited { 0 }, deadlocks { 0 };
    juce::String firstReport;

private:
    void note (std::atomic<int>& count, const juce::String& what)
    {
        if (++count == 1)
            firstReport = what;
    }
};

struct SwitchCase
{
    bool byMidiNote, editorOpen;
};
} // namespace

// A pattern switch waits in the plug-in when the host's worker takes its lock and saves, holds the lock a while
// (0, 15 or 60 ms), loads the save back and saves again; the switch tells the host, whose callback takes the
// same lock. Every call returns, and both saves name the chosen pattern with its steps.
TEST (HostedStateCalls, ASaveNeverDeadlocksOnAHostLockHeldAcrossIt)
{
    for (const auto sc : { SwitchCase { false, false }, SwitchCase { false, true }, SwitchCase { true, false }, SwitchCase { true, true } })
    {
        const auto caseName = std::string (sc.byMidiNote ? "by MIDI note, " : "by automation, ") + editorName (sc.editorOpen);
        SCOPED_TRACE (caseName);
        Session s;
        ASSERT_TRUE (s.ready());
        auto& p = *s.plugin;
        const auto& c = *s.controls;
        auto& audio = *s.audio;
        std::unique_ptr<HostWindow> window;
        if (sc.editorOpen)
            ASSERT_NE (window = openEditor (p), nullptr);
        if (sc.byMidiNote)
            ASSERT_TRUE (audio.waitForHandOver (audio.automate (*c.snapByMidi, 1.0f)));
        runHostLoop (50);

        HostLock hostLock;
        HostEars ears;
        ears.onCall = [&hostLock, &p] (int index) {
            hostLock.takeInCallback (juce::isPositiveAndBelow (index, p.getParameters().size()) ? p.getParameters()[index]->getName (100) : "?");
        };
        const ScopedEars listening (p, ears);

        int pattern = 0;
        for (int round = 0; round < 9 && hostLock.deadlocks == 0; ++round)
        {
            pattern = (pattern + 5 + round) % numPatterns;
            const int holdMs = std::array<int, 3> { 0, 15, 60 }[(size_t) round % 3];
            // Handed over in the next block, so the plug-in has the choice when the save begins.
            ASSERT_TRUE (audio.waitForHandOver (sc.byMidiNote ? audio.playNote (firstPatternNote + pattern)
                                                              : audio.automate (*c.snap, Controls::patternValue (pattern))));

            struct Result
            {
                juce::MemoryBlock first, second;
                bool loaded = false;
            };
            auto worker = std::async (std::launch::async, [&] {
                const std::lock_guard<std::mutex> held (hostLock.lock);
                hostLock.holder = std::this_thread::get_id();
                Result result;
                hostLock.workerStep = "saved";
                result.first = saveWithoutHostLock (p);
                hostLock.workerStep = "held the lock after its save";
                std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
                hostLock.workerStep = "loaded";
                result.loaded = loadWithoutHostLock (p, result.first);
                hostLock.workerStep = "saved after its load";
                result.second = saveWithoutHostLock (p);
                hostLock.holder = std::thread::id();
                return result;
            });
            const auto what = "round " + std::to_string (round) + " (hold " + std::to_string (holdMs) + " ms): the save and load under the host's lock";
            if (! awaitWithLoopRunning (worker, 20s, what))
                continue;
            const auto result = worker.get();
            EXPECT_TRUE (result.loaded) << "round " << round;
            for (const auto* saved : { &result.first, &result.second })
            {
                const auto state = stateInPreset (*saved);
                ASSERT_NE (state, nullptr) << "round " << round;
                EXPECT_EQ (wholenessProblem (*state), juce::String()) << "round " << round;
                EXPECT_EQ (namedPattern (*state), pattern) << "round " << round;
            }
            runHostLoop (80);
        }
        EXPECT_EQ (hostLock.deadlocks.load(), 0) << "host callbacks that waited 20 s for the lock the worker held: the first "
                                                 << hostLock.firstReport;
        EXPECT_EQ (hostLock.reentered.load(), 0) << "host callbacks made " << hostLock.firstReport;
        // The situation under test happened: a callback from the plug-in met the lock held by the saving worker.
        EXPECT_GT (hostLock.waited.load(), 0);
        closeEditor (window);
    }
}

//==============================================================================
namespace
{
enum class Way
{
    automationInABlock,   // set from the audio thread just before its block, as host automation
    automationOnUiThread, // set on the UI thread with the transport standing, so handed over there at once
    midiNote,             // a note 24 + k in the next block
    chainer               // one chain slot naming the pattern, the chain on
};

const char* nameOf (Way w)
{
    switch (w)
    {
        case Way::automationInABlock: return "automation in a block";
        case Way::automationOnUiThread: return "automation on the UI thread";
        case Way::midiNote: return "MIDI note";
        case Way::chainer: return "chainer";
    }
    return "";
}

// A save from the UI thread (JUCE's host call) or from a worker (the component, no host lock) after `delayMs`,
// the UI thread running its loop meanwhile either way; the plug-in's state, or null.
std::unique_ptr<juce::XmlElement> saveAfter (juce::AudioPluginInstance& p, bool fromWorker, int delayMs, juce::MemoryBlock& saved)
{
    if (! fromWorker)
    {
        runHostLoop (delayMs);
        p.getStateInformation (saved);
        return hosted::pluginStateIn (saved);
    }
    auto worker = std::async (std::launch::async, [&p, delayMs] {
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        return saveWithoutHostLock (p);
    });
    if (! awaitWithLoopRunning (worker, 20s, "a worker's save"))
        return nullptr;
    saved = worker.get();
    return stateInPreset (saved);
}

bool loadBack (juce::AudioPluginInstance& p, bool fromWorker, const juce::MemoryBlock& saved)
{
    if (! fromWorker)
    {
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        return true;
    }
    auto worker = std::async (std::launch::async, [&p, &saved] { return loadWithoutHostLock (p, saved); });
    return awaitWithLoopRunning (worker, 20s, "a worker's load") && worker.get();
}
} // namespace

// Pattern choices, each by one of four ways, each followed after 0-50 ms by a save from the UI thread or a
// worker, half of them with the editor open: every state names one pattern with its steps (the one chosen, or
// for the chainer, which only picks what plays, the one named before), holds every pattern as stored, and loads
// back without changing another pattern.
TEST (HostedStateCalls, EveryStateHoldsOnePatternsIndexAndItsSteps)
{
    Session s;
    ASSERT_TRUE (s.ready());
    auto& p = *s.plugin;
    const auto& c = *s.controls;
    auto& audio = *s.audio;
    using Change = std::pair<juce::AudioProcessorParameter*, float>;
    for (const auto& [param, value] : { Change { c.snapByMidi, 1.0f }, Change { c.chainStart, 0.0f }, Change { c.chainSize, 0.0f } })
        audio.automate (*param, value); // MIDI choice on, a chain of one slot
    ASSERT_TRUE (audio.waitForHandOver (audio.nextBlock()));
    runHostLoop (100);

    const auto stored = distinctPatternSteps();
    juce::Random r (31);
    int named = 0, failed = 0, made = 0;
    bool chainOn = false;
    std::array<int, 4> used {};
    std::unique_ptr<HostWindow> window;
    constexpr int choices = 320;
    for (int i = 0; i < choices && failed < 5; ++i, ++made)
    {
        if (i == choices / 2)
            ASSERT_NE (window = openEditor (p), nullptr);
        const auto way = (Way) r.nextInt (4);
        bool racing = false;
        juce::uint64 raceTicket = 0;
        ++used[(size_t) way];
        const int k = way == Way::chainer ? r.nextInt (numPatterns) : (named + 1 + r.nextInt (numPatterns - 1)) % numPatterns;
        if (chainOn != (way == Way::chainer))
        {
            chainOn = way == Way::chainer;
            audio.automate (*c.chainOn, chainOn ? 1.0f : 0.0f);
        }
        switch (way)
        {
            case Way::automationInABlock:
            {
                // Now and then the save starts before the block hands the choice over, so the choice reaches
                // the plug-in while it saves.
                raceTicket = audio.automate (*c.snap, Controls::patternValue (k));
                racing = r.nextInt (4) == 0;
                if (! racing)
                    ASSERT_TRUE (audio.waitForHandOver (raceTicket));
                break;
            }
            case Way::automationOnUiThread:
                ASSERT_TRUE (audio.setPlaying (false));
                c.snap->setValue (Controls::patternValue (k));
                audio.setPlaying (true);
                break;
            case Way::midiNote:
                ASSERT_TRUE (audio.waitForHandOver (audio.playNote (firstPatternNote + k)));
                break;
            case Way::chainer:
                ASSERT_TRUE (audio.waitForHandOver (audio.automate (*c.chainSlot1, Controls::patternValue (k))));
                break;
        }
        const int expected = way == Way::chainer ? named : k;
        const int previous = named;

        const bool fromWorker = r.nextBool();
        const int drawnDelay = r.nextInt (51);
        const int delayMs = racing ? 0 : drawnDelay;
        const auto where = "choice " + std::to_string (i) + " (" + nameOf (way) + ", pattern " + std::to_string (k) + ", saved after "
                           + std::to_string (delayMs) + " ms " + (fromWorker ? "by a worker" : "on the UI thread") + ", "
                           + editorName (window != nullptr) + ")";
        SCOPED_TRACE (where);

        juce::MemoryBlock saved;
        const auto state = saveAfter (p, fromWorker, delayMs, saved);
        ASSERT_NE (state, nullptr);
        bool ok = true;
        auto check = [&ok] (bool good, const juce::String& message) {
            if (! good)
            {
                ok = false;
                ADD_FAILURE() << message;
            }
        };
        check (wholenessProblem (*state).isEmpty(), "the state " + wholenessProblem (*state));
        check (namedPattern (*state) == expected || (racing && namedPattern (*state) == previous),
               "the state names pattern " + juce::String (namedPattern (*state)) + "; the host holds "
                   + juce::String (juce::roundToInt (c.snap->getValue() * (numPatterns - 1))));
        const auto patterns = storedPatterns (*state);
        for (int j = 0; j < numPatterns; ++j)
            check (patterns[(size_t) j] == stored[(size_t) j], "pattern " + juce::String (j) + " holds " + describe (patterns[(size_t) j]));
        named = namedPattern (*state);
        // The choice has reached the plug-in before the state is loaded back (a load wins over what came before).
        if (racing)
        {
            ASSERT_TRUE (audio.waitForHandOver (raceTicket));
            runHostLoop (60);
        }

        // Loaded back and saved again at once: the same pattern named, every other pattern as the state has it.
        ASSERT_TRUE (loadBack (p, fromWorker, saved));
        juce::MemoryBlock again;
        const auto fresh = saveAfter (p, fromWorker, 0, again);
        ASSERT_NE (fresh, nullptr);
        check (wholenessProblem (*fresh).isEmpty(), "after the load, the state " + wholenessProblem (*fresh));
        check (namedPattern (*fresh) == named, "after the load, the state names pattern " + juce::String (namedPattern (*fresh)));
        const auto freshPatterns = storedPatterns (*fresh);
        for (int j = 0; j < numPatterns; ++j)
            if (j != named)
                check (freshPatterns[(size_t) j] == patterns[(size_t) j],
                       "after the load, pattern " + juce::String (j) + " holds " + describe (freshPatterns[(size_t) j]));
        failed += ok ? 0 : 1;
        // The next choice may follow a load at once, or once the plug-in has taken the load in.
        runHostLoop (r.nextInt (21));
    }
    EXPECT_EQ (failed, 0) << "choices whose state was wrong, of " << made << " made";
    if (made == choices)
        for (int w = 0; w < 4; ++w)
            EXPECT_GT (used[(size_t) w], choices / 8) << nameOf ((Way) w);
    closeEditor (window);
}

//==============================================================================
// After the host automated steps, the pattern and the output gain (in audio blocks, or on its UI thread with the
// transport standing), and the plug-in's switch told the host its steps, a save from the UI thread and one from
// a worker each tell the host nothing, then or in the 100 ms after.
TEST (HostedStateCalls, ASaveSendsTheHostNothing)
{
    for (const bool editorOpen : { false, true })
    {
        SCOPED_TRACE (editorName (editorOpen));
        Session s;
        ASSERT_TRUE (s.ready());
        auto& p = *s.plugin;
        const auto& c = *s.controls;
        auto& audio = *s.audio;
        std::unique_ptr<HostWindow> window;
        if (editorOpen)
            ASSERT_NE (window = openEditor (p), nullptr);
        HostEars ears;
        const ScopedEars listening (p, ears);

        juce::Random r (41);
        const int patterns[] = { 7, 13, 2, 19, 5, 22 };
        for (int round = 0; round < (int) std::size (patterns); ++round)
        {
            const int k = patterns[round];
            const bool inBlocks = round % 2 == 0;
            SCOPED_TRACE ("round " + std::to_string (round) + ", pattern " + std::to_string (k)
                          + (inBlocks ? ", automated in audio blocks" : ", automated on the UI thread"));

            // Steps first, so they land in the pattern shown before the switch.
            std::vector<std::pair<juce::AudioProcessorParameter*, float>> changes;
            for (int i = 0; i < 3; ++i)
                changes.emplace_back (c.slice[(size_t) r.nextInt (numSteps)], Controls::sliceValue (r.nextInt (maxSliceValue + 1)));
            changes.emplace_back (c.outGain, r.nextFloat());
            changes.emplace_back (c.snap, Controls::patternValue (k));
            ears.reset();
            if (inBlocks)
            {
                juce::uint64 ticket = 0;
                for (const auto& [param, value] : changes)
                    ticket = audio.automate (*param, value);
                ASSERT_TRUE (audio.waitForHandOver (ticket));
            }
            else
            {
                ASSERT_TRUE (audio.setPlaying (false));
                for (const auto& [param, value] : changes)
                    param->setValue (value);
            }
            // The switch tells the host (a slow build takes longer), then everything it started settles.
            for (int waited = 0; waited < 5000 && ears.edits.load() == 0; waited += 20)
                runHostLoop (20);
            runHostLoop (200);
            audio.setPlaying (true);
            // The switch told the host: otherwise the counts below would prove nothing.
            ASSERT_GT (ears.edits.load(), 0);
            ASSERT_EQ (juce::roundToInt (c.snap->getValue() * (numPatterns - 1)), k);

            for (const bool fromWorker : { false, true })
            {
                SCOPED_TRACE (fromWorker ? "a worker's save" : "a save on the UI thread");
                ears.reset();
                juce::MemoryBlock saved;
                const auto state = saveAfter (p, fromWorker, 0, saved);
                const int editsDuring = ears.edits, gesturesDuring = ears.gestures, lastDuring = ears.lastIndex;
                runHostLoop (100);
                ASSERT_NE (state, nullptr);
                EXPECT_EQ (namedPattern (*state), k);
                EXPECT_EQ (editsDuring, 0) << "the last of parameter " << lastDuring;
                EXPECT_EQ (gesturesDuring, 0) << "the last of parameter " << lastDuring;
                EXPECT_EQ (ears.edits.load() - editsDuring, 0) << "in the 100 ms after the save; the last of parameter "
                                                               << ears.lastIndex.load();
                EXPECT_EQ (ears.gestures.load() - gesturesDuring, 0) << "in the 100 ms after the save";
            }
        }
        closeEditor (window);
    }
}

//==============================================================================
namespace
{
// Two documents that differ in everything a save holds: name, effect order, pattern index, parameters and
// every pattern's steps.
struct Document
{
    juce::String name, fxOrder;
    int pattern, shift;
    float width;

    int slice (int k, int s) const { return (sliceOf (k, s) + shift) % 32; }

    juce::XmlElement state() const
    {
        juce::XmlElement e ("VANDRA");
        e.setAttribute ("presetName", name);
        e.setAttribute ("fxorder", fxOrder);
        e.setAttribute ("ptrn_snap", pattern);
        e.setAttribute ("out_width", (double) width);
        for (int s = 1; s <= numSteps; ++s)
            e.setAttribute ("grid_slicestep" + juce::String (s), slice (pattern, s));
        for (int k = 0; k < numPatterns; ++k)
        {
            auto* child = e.createNewChildElement ("snapstate");
            for (int s = 1; s <= numSteps; ++s)
                child->setAttribute ("grid_slicestep" + juce::String (s), slice (k, s));
        }
        return e;
    }

    // Empty when `saved` is this document through and through.
    juce::String mismatch (const juce::XmlElement& saved) const
    {
        juce::StringArray wrong;
        if (saved.getStringAttribute ("fxorder") != fxOrder)
            wrong.add ("effect order " + saved.getStringAttribute ("fxorder"));
        if (namedPattern (saved) != pattern)
            wrong.add ("pattern " + juce::String (namedPattern (saved)));
        if (std::abs (saved.getDoubleAttribute ("out_width") - width) > 1e-3)
            wrong.add ("width " + saved.getStringAttribute ("out_width"));
        for (int k = 0; k < numPatterns; ++k)
        {
            const auto* child = saved.getChildElement (k);
            const auto steps = child != nullptr ? sliceSteps (*child) : std::nullopt;
            bool same = steps.has_value();
            for (int s = 1; same && s <= numSteps; ++s)
                same = (*steps)[(size_t) s - 1] == slice (k, s);
            if (! same)
                wrong.add ("pattern " + juce::String (k) + " holds " + describe (steps));
        }
        if (const auto why = wholenessProblem (saved); why.isNotEmpty())
            wrong.add (why);
        return wrong.joinIntoString ("; ");
    }
};
} // namespace

// With the editor open, the host's UI thread loads two documents in turn (the plug-in's message thread loads
// them), setting the output gain 30-50 ms before each load; a worker saves without pause. Every save is one
// document through and through, and one made while a load runs holds the gain the host had set before it.
TEST (HostedStateCalls, SavesWhileTheUiThreadLoadsHoldOneDocumentAndTheHostsLastValues)
{
    Session s;
    ASSERT_TRUE (s.ready());
    auto& p = *s.plugin;
    const auto& c = *s.controls;
    ASSERT_TRUE (s.audio->setPlaying (false)); // the host's values reach the plug-in at once
    auto window = openEditor (p);
    ASSERT_NE (window, nullptr);

    const std::array<Document, 2> docs { Document { "Document A", "TB:1 2 3 4 5 6 7", 3, 0, 0.25f },
                                         Document { "Document B", "TB:7 6 5 4 3 2 1", 11, 9, 0.75f } };
    std::array<juce::MemoryBlock, 2> chunks { hosted::hostChunkFor (docs[0].state()), hosted::hostChunkFor (docs[1].state()) };
    // The first document is in before the worker begins.
    p.setStateInformation (chunks[1].getData(), (int) chunks[1].getSize());
    runHostLoop (50);

    constexpr double maxGain = 12.0; // the output gain's range starts at 0
    // Odd while a load runs; the gain the host set last, with the load it came before.
    std::atomic<juce::uint32> loadPhase { 0 };
    std::atomic<float> hostGain { -1.0f };
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, duringLoads { 0 };
    Problems mixed, lost;
    auto worker = std::async (std::launch::async, [&] {
        while (! done)
        {
            const auto phaseBefore = loadPhase.load();
            const auto gainBefore = hostGain.load();
            const auto saved = saveWithoutHostLock (p);
            const auto phaseAfter = loadPhase.load();
            const int n = ++saves;
            const auto state = stateInPreset (saved);
            if (state == nullptr)
            {
                mixed.add ("save " + juce::String (n) + " holds no state");
                continue;
            }
            // The host's gain edits the document loaded, whose name takes the edited mark 300 ms later: on a loaded
            // machine the next load may come after that (and JUCE's timer thread can fire a timer early).
            const auto name = state->getStringAttribute ("presetName");
            const auto unmarked = name.endsWithChar ('*') ? name.dropLastCharacters (1) : name;
            const Document* doc = unmarked == docs[0].name ? &docs[0] : unmarked == docs[1].name ? &docs[1] : nullptr;
            if (doc == nullptr)
            {
                mixed.add ("save " + juce::String (n) + " is named " + name);
                continue;
            }
            if (const auto why = doc->mismatch (*state); why.isNotEmpty())
                mixed.add ("save " + juce::String (n) + " (" + name + "): " + why);
            // Begun and ended within one load (the host set its gain before that load): the document the load
            // replaces holds that gain, the one it brings its own.
            if ((phaseBefore & 1u) != 0 && phaseAfter == phaseBefore && gainBefore >= 0.0f)
            {
                ++duringLoads;
                const auto incoming = &docs[(size_t) ((phaseBefore / 2) % 2)];
                const auto expected = gainBefore * maxGain;
                if (doc != incoming && std::abs (state->getDoubleAttribute ("out_gain") - expected) > 1e-3)
                    lost.add ("save " + juce::String (n) + " (" + name + ", during a load): gain " + state->getStringAttribute ("out_gain")
                              + ", the host's " + juce::String (expected));
            }
        }
    });

    juce::Random r (23);
    int loads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (std::max (20.0, soakSeconds()));
    while (std::chrono::steady_clock::now() < end && worker.wait_for (0s) != std::future_status::ready)
    {
        // Each document's own gain is 0, so the host's value tells itself apart.
        const float gain = 0.3f + 0.6f * r.nextFloat();
        c.outGain->setValue (gain);
        hostGain = gain;
        runHostLoop (r.nextInt ({ 30, 51 }));
        const auto& chunk = chunks[(size_t) (loads % 2)];
        ++loadPhase;
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ++loadPhase;
        hostGain = -1.0f;
        ++loads;
        runHostLoop (r.nextInt ({ 5, 30 }));
    }
    done = true;
    awaitWithLoopRunning (worker, 20s, "the worker's save");

    mixed.report ("saves that mix the two documents");
    lost.report ("saves during a load that lost the host's gain");
    EXPECT_GT (loads, 20);
    EXPECT_GT (saves.load(), loads);
    EXPECT_GT (duringLoads.load(), 0) << "no save fell inside a load: the test proved nothing";
    closeEditor (window);
}

// With the editor closed (the plug-in's message thread is its own), the host chooses a pattern on its own thread
// (at once with the transport standing, or in an audio block) and saves straight away or a little later: once the
// save has returned, the host's own values of the steps are those the state holds, because the save gave the
// choice its chance to be shown first, waiting or already being shown.
TEST (HostedStateCalls, ASaveStraightAfterAChoiceLeavesTheHostHoldingTheSavedSteps)
{
    Session s;
    ASSERT_TRUE (s.ready());
    auto& p = *s.plugin;
    const auto& c = *s.controls;
    auto& audio = *s.audio;
    runHostLoop (50);

    int named = 0, wrong = 0;
    juce::Random r (53);
    constexpr int rounds = 48;
    for (int round = 0; round < rounds; ++round)
    {
        const int k = (named + 1 + r.nextInt (numPatterns - 1)) % numPatterns;
        const bool inABlock = round % 2 == 1;
        SCOPED_TRACE ("round " + std::to_string (round) + ", pattern " + std::to_string (k)
                      + (inABlock ? ", chosen in an audio block" : ", chosen at once on the host's thread"));
        if (inABlock)
        {
            ASSERT_TRUE (audio.setPlaying (true));
            ASSERT_TRUE (audio.waitForHandOver (audio.automate (*c.snap, Controls::patternValue (k))));
        }
        else
        {
            ASSERT_TRUE (audio.setPlaying (false));
            c.snap->setValue (Controls::patternValue (k));
        }
        // Now and then a little later, when the switch may be under way.
        if (round % 4 >= 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (r.nextInt (40)));
        juce::MemoryBlock saved;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        p.getStateInformation (saved);
        const auto saveMs = juce::Time::getMillisecondCounterHiRes() - started;
        const auto host = hostSliceSteps (c);

        const auto state = hosted::pluginStateIn (saved);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (wholenessProblem (*state), juce::String());
        EXPECT_EQ (namedPattern (*state), k);
        const auto steps = sliceSteps (*state);
        // The save gives the choice at most the plug-in's bound (50 ms): on a loaded machine its message thread may
        // not show it in that time, and the host hears the steps after the save.
        if (steps != std::optional<Steps> (host) && saveMs < waitingChoiceBoundMs)
        {
            ++wrong;
            ADD_FAILURE() << "the state holds " << describe (steps) << ", the host " << describe (host) << ", after a save of "
                          << saveMs << " ms";
        }
        named = k;
        runHostLoop (r.nextInt ({ 20, 60 }));
    }
    EXPECT_EQ (wrong, 0) << "saves after which the host held other steps than the state, of " << rounds;
}

// The host sends two pattern choices 0 to 20 ms apart, as a quick drag of its Pattern Snap control does, with the
// transport rolling (each handed over in an audio block) or standing (at once, on the host's thread), so the
// second often lands while the plug-in switches to the first. The second holds in every round: the plug-in saves it
// with its steps, and the host's own Pattern Snap and step controls end on it.
TEST (HostedStateCalls, TheLastOfTwoQuickPatternChoicesHolds)
{
    Session s;
    ASSERT_TRUE (s.ready());
    auto& p = *s.plugin;
    const auto& c = *s.controls;
    auto& audio = *s.audio;
    const auto stored = distinctPatternSteps();
    const auto hostPattern = [&c] { return juce::roundToInt (c.snap->getValue() * (numPatterns - 1)); };

    juce::Random r (71);
    int last = 0, lost = 0;
    constexpr int rounds = 160;
    for (int round = 0; round < rounds; ++round)
    {
        const int first = (last + 1 + r.nextInt (numPatterns - 1)) % numPatterns;
        const int second = (first + 1 + r.nextInt (numPatterns - 1)) % numPatterns;
        const bool rolling = round % 2 == 0;
        const int gapMs = r.nextInt (21);
        SCOPED_TRACE ("round " + std::to_string (round) + ": " + std::to_string (first) + " then " + std::to_string (second)
                      + " " + std::to_string (gapMs) + " ms later, " + (rolling ? "transport rolling" : "transport standing"));
        ASSERT_TRUE (audio.setPlaying (rolling));
        const auto choose = [&] (int k) {
            if (rolling)
                audio.automate (*c.snap, Controls::patternValue (k));
            else
                c.snap->setValue (Controls::patternValue (k));
        };
        choose (first);
        std::this_thread::sleep_for (std::chrono::milliseconds (gapMs));
        choose (second);

        // Until the plug-in has shown the second choice to the host and saves it; bounded.
        std::unique_ptr<juce::XmlElement> state;
        const auto holds = [&] {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            state = hosted::pluginStateIn (saved);
            return state != nullptr && namedPattern (*state) == second && sliceSteps (*state) == stored[(size_t) second]
                   && hostPattern() == second && std::optional<Steps> (hostSliceSteps (c)) == stored[(size_t) second];
        };
        const auto until = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (! holds() && juce::Time::getMillisecondCounterHiRes() < until)
            runHostLoop (10);
        if (! holds())
        {
            ++lost;
            ADD_FAILURE() << "the state names pattern " << (state != nullptr ? namedPattern (*state) : -1) << " with steps "
                          << describe (state != nullptr ? sliceSteps (*state) : std::nullopt) << ", the host holds pattern "
                          << hostPattern() << " with steps " << describe (hostSliceSteps (c));
        }
        last = second;
    }
    EXPECT_EQ (lost, 0) << "rounds whose last choice did not hold, of " << rounds;
}

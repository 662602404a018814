#pragma once

// A headless harness for the editor: a prepared processor with its editor at a given size, child lookup by
// component ID or type, the message loop, synthetic mouse events and the replaceable Shift query and process
// launcher. It needs no GoogleTest, so the PNG tool uses it too.

#include "core/PluginProcessor.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/Vandra_MainPanel.h"
#include "gui/editor/Vandra_UnitPanel.h"
#include "gui/editor/VxEditorHooks.h"
#include "gui/editor/VxProcessLauncher.h"
#include "MessagePump.h"
#include "TestFiles.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace vxed
{
// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder, once per process, so the settings file, the
// bookmarks and the preset folders of the tests never touch the real home or another test process.
inline const juce::File& useTemporaryHome()
{
    static const juce::File home = []
    {
        auto dir = uniqueTempFolder ("vandra-editor-home");
        dir.getChildFile (".config").createDirectory();
        ::setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", dir.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        std::atexit ([] { juce::File (juce::String (std::getenv ("HOME"))).deleteRecursively(); });
        return dir;
    }();
    return home;
}

// Every component below `root` (depth first, root included) that is a T.
template <typename T>
std::vector<T*> findAll (juce::Component& root)
{
    std::vector<T*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* t = dynamic_cast<T*> (&c))
            found.push_back (t);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return found;
}

template <typename T>
T* find (juce::Component& root)
{
    auto all = findAll<T> (root);
    return all.empty() ? nullptr : all.front();
}

// The first component below `root` with this component ID (as a T), or null.
template <typename T = juce::Component>
T* findById (juce::Component& root, const juce::String& id)
{
    for (auto* c : findAll<juce::Component> (root))
        if (c->getComponentID() == id)
            if (auto* t = dynamic_cast<T*> (c))
                return t;
    return nullptr;
}

// A mouse event on `target` at a position in its own coordinates.
inline juce::MouseEvent mouseEventOn (juce::Component& target, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                      int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             pos, now, clicks, dragged);
}

// Sends down, optional drags and up to a component that handles the mouse itself. Code that reads
// ModifierKeys::currentModifiers sees `mods` while the press lasts.
inline void clickOn (juce::Component& target, juce::Point<float> pos, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    target.mouseDown (mouseEventOn (target, pos, mods));
    target.mouseUp (mouseEventOn (target, pos, mods.withoutMouseButtons()));
    juce::ModifierKeys::currentModifiers = saved;
}

inline void dragOn (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 4,
                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    target.mouseDown (mouseEventOn (target, from, mods));
    for (int i = 1; i <= steps; ++i)
        target.mouseDrag (mouseEventOn (target, from + (to - from) * ((float) i / (float) steps), mods, 1, true));
    target.mouseUp (mouseEventOn (target, to, mods.withoutMouseButtons(), 1, true));
    juce::ModifierKeys::currentModifiers = saved;
}

// Holds Shift down (or up) for the real-time Shift query while it lives.
struct ScopedShift
{
    explicit ScopedShift (bool down = true) { VxEditorHooks::shiftQuery() = [down] { return down; }; }
    ~ScopedShift() { VxEditorHooks::shiftQuery() = nullptr; }
};

// Records the programs the editor would start, and starts none.
struct RecordingLauncher
{
    std::vector<juce::StringArray> calls;
    VxProcessLauncher::ScopedRunner runner { [this] (const juce::StringArray& args)
                                             {
                                                 calls.push_back (args);
                                                 return true;
                                             } };
};

// A processor prepared as a host prepares it, and its editor.
struct EditorHarness
{
    explicit EditorHarness (bool openNow = true, int width = VandraAudioProcessorEditor::baseWidth,
                            int height = VandraAudioProcessorEditor::baseHeight, double rate = 44100.0, int block = 512)
    {
        useTemporaryHome();
        // Each harness starts from the default settings, whatever an earlier one stored.
        PluginSettingState::getSettingsFileLocation().deleteFile();
        processor = std::make_unique<VandraAudioProcessor>();
        processor->prepareToPlay (rate, block);
        if (openNow)
            open (width, height);
    }

    ~EditorHarness()
    {
        close();
        processor.reset();
    }

    // Creates the editor as the host does; a size of 0 keeps the size the editor chose itself.
    VandraAudioProcessorEditor& open (int width = VandraAudioProcessorEditor::baseWidth,
                                      int height = VandraAudioProcessorEditor::baseHeight)
    {
        editor.reset (dynamic_cast<VandraAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        if (width > 0 && height > 0)
            editor->setSize (width, height);
        return *editor;
    }

    void close() { editor.reset(); }

    // The first state load within a second of construction is treated as the host's first one.
    void passFirstLoadWindow() { pumpUntil ([this] { return ! processor->firstLoad.load(); }); }

    void pump (int ms) { pumpMessages (ms); }

    // Clicks a button as a user would (the click arrives on the next message-loop turn).
    void click (juce::Button& b, int ms = 20)
    {
        b.triggerClick();
        pumpMessages (ms);
    }

    VandraAudioProcessorEditor& ed() { return *editor; }
    VandraAudioProcessor& proc() { return *processor; }
    Vandra_MainPanel& mainPanel() { return *editor->getMainPanel(); }
    Vandra_UnitPanel& slicerPage() { return *editor->getMainPanel()->getSlicerPage(); }

    template <typename T = juce::Component>
    T* byId (const juce::String& id) { return findById<T> (*editor, id); }
    template <typename T>
    T* first() { return find<T> (*editor); }

    void showTab (int index)
    {
        mainPanel().getTabs().setCurrentTabIndex (index, true);
        pumpMessages (10);
    }

    // The whole window as pixels (no display needed).
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    std::unique_ptr<VandraAudioProcessor> processor;
    std::unique_ptr<VandraAudioProcessorEditor> editor;
};
} // namespace vxed

inline bool vxtestPixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    const auto c = image.getPixelAt (x, y);
    return std::abs (c.getRed() - expected.getRed()) <= tolerance && std::abs (c.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (c.getBlue() - expected.getBlue()) <= tolerance;
}

/*
 * Builds and runs the sample browser panel. It shows a tree of one root folder's folders and
 * files, a header row with Menu, the root's name and Up, a bar naming the selected sample, and a
 * bottom row with Preview, Stop, a preview volume knob, Auto Prev and Load. Selections and clicks
 * end in calls on the enclosing VandraAudioProcessorEditor, found each time by searching up the
 * parent components; without such a parent they do nothing. The root folder is written back to a
 * shared juce::Value, and bookmarks are kept as bookmark<n> properties of a ValueTree, which are
 * read again into bookmarkPaths before each use. resize_guiBounds computes every rectangle and
 * resized applies them, while paint draws the panels behind the children.
 */
#include "gui/editor/VxFileBrowser.h"
#include "gui/editor/PluginEditor.h"
#include "core/PluginProcessor.h"

namespace
{
// Truncates toward zero like a cast; the layout sizes below are truncated this way, not rounded.
int trunc (float v) { return (int) v; }
// Keeps widths and heights from going negative when the browser is very small.
int nonNegative (int v) { return juce::jmax (0, v); }

// Extensions are compared including the dot and without regard to case; a file with no extension
// matches none of them.
const char* const audioExtensions[] = { ".wav", ".aiff", ".aif", ".mp3", ".flac", ".ogg" };

// A stored path as a file; anything not absolute (a damaged settings file) is no file.
juce::File fileOfPath (const juce::String& path)
{
    // A relative path gives an empty File, which fails every isDirectory check, so setRoot ignores
    // it and a bookmark stored with it shows an empty name.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// The number of a key "bookmark<n>", or -1.
int bookmarkNumber (const juce::Identifier& key)
{
    // bookmark12 gives 12, while bookmark, bookmark7a and any key with another prefix give -1.
    const auto name = key.toString();
    if (! name.startsWith ("bookmark"))
        return -1;
    const auto digits = name.substring (8);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") ? digits.getIntValue() : -1;
}
} // namespace

bool VxFileBrowser::isAudioFile (const juce::File& file)
{
    // getFileExtension includes the dot, so KICK.WAV yields .WAV, which matches .wav.
    const auto ext = file.getFileExtension();
    for (auto* e : audioExtensions)
        if (ext.equalsIgnoreCase (e))
            return true;
    return false;
}

VxFileBrowser::VxFileBrowser (float prevVol, juce::ValueTree& bookmarkTree, juce::Value root, bool autoPreview)
    : bookmarks (bookmarkTree)
{
    const auto* c = colours->colours;

    scanThread.startThread (juce::Thread::Priority::normal);
    rootFolder.referTo (root);

    contents.setFileFilter (&filter);
    addAndMakeVisible (tree);
    tree.setLookAndFeel (&treeLook.get());
    tree.setColour (juce::ScrollBar::thumbColourId, c[0]);
    tree.setColour (juce::DirectoryContentsDisplayComponent::textColourId, c[1]);
    tree.setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, c[2]);
    tree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, c[3]);
    tree.setColour (juce::TreeView::linesColourId, c[4]);
    // The browser paints the tree's panel itself.
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);

    // An empty stored root opens the home folder, and a stored absolute path opens only if it is
    // still a folder. A relative path or a folder that no longer exists opens no folder here.
    const auto start = rootFolder.toString();
    if (start.isEmpty())
        showFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    else if (juce::File::isAbsolutePath (start) && juce::File (start).isDirectory())
        showFolder (juce::File (start));

    tree.addListener (this);

    struct Flat
    {
        juce::TextButton& button;
        int action;
        const char* tooltip;
    };
    // Actions 0, 1 and 2 are preview, load and stop, the codes PrevLoadButtonClicked switches on.
    // All three buttons start disabled until a sample is selected.
    for (const auto& f : { Flat { previewButton, 0, "File Preview  :  preview sample file" },
                           Flat { loadButton, 1, "File Load  :  load the selected audio file" },
                           Flat { stopButton, 2, "File Preview Cancel  :  cancel file preview" } })
    {
        addAndMakeVisible (f.button);
        f.button.setLookAndFeel (&flatButtonLook.get());
        f.button.setColour (juce::TextButton::buttonColourId, c[6]);
        f.button.setColour (juce::TextButton::buttonOnColourId, c[6]);
        f.button.setColour (juce::TextButton::textColourOffId, c[7]);
        f.button.setColour (juce::TextButton::textColourOnId, c[1]);
        f.button.setTooltip (f.tooltip);
        f.button.onClick = [this, action = f.action] { PrevLoadButtonClicked (action); };
        f.button.setEnabled (false);
    }

    addAndMakeVisible (autoPrevButton);
    autoPrevButton.setLookAndFeel (&autoPrevLook.get());
    autoPrevButton.setTooltip ("Auto Preview  :  turn on this, sample file will be previewed automatically");
    autoPrevButton.setClickingTogglesState (true);
    autoPrevButton.setColour (juce::TextButton::buttonColourId, c[6]);
    autoPrevButton.setColour (juce::TextButton::buttonOnColourId, c[10]);
    autoPrevButton.setColour (juce::TextButton::textColourOffId, c[10]);
    autoPrevButton.setColour (juce::TextButton::textColourOnId, c[1]);
    autoPrevButton.onClick = [this] { autoPreviewToggled(); };

    for (auto* b : { &upButton, &menuButton })
    {
        addAndMakeVisible (*b);
        b->setLookAndFeel (&changeRootLook.get());
        b->setColour (juce::TextButton::buttonColourId, c[10]);
        b->setColour (juce::TextButton::buttonOnColourId, c[9]);
        b->setColour (juce::TextButton::textColourOffId, c[10]);
        b->setColour (juce::TextButton::textColourOnId, c[9]);
    }
    upButton.onClick = [this] { upClicked(); };
    // The menu opens asynchronously, so this call returns at once and the button is put back to
    // its normal state straight after the menu opens.
    menuButton.onClick = [this] {
        openBrowserMenu();
        menuButton.setState (juce::Button::buttonNormal);
    };

    addAndMakeVisible (volumeKnob);
    volumeKnob.setName ("Preview Vol");
    volumeKnob.setLookAndFeel (&volKnobLook.get());
    volumeKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    volumeKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // This rotary range matches the fixed arc that the knob's look draws.
    volumeKnob.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
    volumeKnob.setRange (0.0, 1.0, 0.001);
    volumeKnob.setColour (juce::Slider::rotarySliderOutlineColourId, c[9].darker (0.9f));
    volumeKnob.setColour (juce::Slider::trackColourId, c[10]);
    // Set without notification, so building the browser does not write the volume back to the
    // processor.
    volumeKnob.setValue (prevVol, juce::dontSendNotification);
    volumeKnob.onValueChange = [this] {
        if (auto* e = findEditor())
            e->getProcessor().setPrevVol ((float) volumeKnob.getValue());
    };

    addAndMakeVisible (rootLabel);
    // A placeholder until updateRootDisp finds a folder to name.
    rootLabel.setText ("--------", juce::dontSendNotification);
    rootLabel.setEditable (false);
    rootLabel.setLookAndFeel (&rootLabelLook.get());
    rootLabel.setColour (juce::Label::backgroundColourId, c[10].brighter (0.38f));
    rootLabel.setColour (juce::Label::textColourId, c[1].brighter (0.1f));
    rootLabel.setOpaque (true);
    rootLabel.setJustificationType (juce::Justification::centred);

    setOpaque (true);
    // false shows the root's name without writing it back to rootFolder.
    updateRootDisp (false);
    // Set silently, so the toggle's onClick handler does not run and save settings while the
    // browser is being built.
    autoPrevButton.setToggleState (autoPreview, juce::dontSendNotification);
}

VxFileBrowser::~VxFileBrowser()
{
    // Each child's look is cleared before the look members are destroyed, so no child is left
    // pointing at a destroyed look.
    for (auto* c : std::initializer_list<juce::Component*> { &tree, &previewButton, &loadButton, &stopButton, &upButton,
                                                             &menuButton, &autoPrevButton, &volumeKnob, &rootLabel })
        c->setLookAndFeel (nullptr);
    // Never killed: a thread killed in the host's process aborts it. It only waits between short slices.
    scanThread.stopThread (-1);
    tree.removeListener (this);
}

//==============================================================================
VandraAudioProcessorEditor* VxFileBrowser::findEditor() const
{
    // Returns null when the browser is not inside the plugin editor, which turns every action
    // below into a no-op.
    return findParentComponentOfClass<VandraAudioProcessorEditor>();
}

void VxFileBrowser::previewFile (const juce::File& file)
{
    if (auto* e = findEditor())
        e->previeAudioFile (file);
}

void VxFileBrowser::loadFile (const juce::File& file)
{
    if (auto* e = findEditor())
        e->loadAudioFile (file);
}

void VxFileBrowser::cancelPreview()
{
    if (auto* e = findEditor())
        e->cancelFilePreview();
}

void VxFileBrowser::autoPreviewToggled()
{
    // Without an editor there is no settings holder, so the toggle changes only the button itself.
    auto* e = findEditor();
    if (e == nullptr)
        return;
    // The settings file is rewritten only for a real change.
    auto& settings = e->getProcessor();
    const bool on = autoPrevButton.getToggleState();
    if (settings.autoPreview != on)
    {
        settings.autoPreview = on;
        settings.updateAndSaveSettingFile();
    }
}

//==============================================================================
void VxFileBrowser::setButtonsEnabled (bool enabled)
{
    previewButton.setEnabled (enabled);
    stopButton.setEnabled (enabled);
    loadButton.setEnabled (enabled);
}

void VxFileBrowser::selectionChanged()
{
    const auto file = tree.getSelectedFile();
    // No selection (an empty File), a folder, or a file without a sample extension disables all
    // three buttons and clears the name bar.
    if (file == juce::File() || file.isDirectory() || ! isAudioFile (file))
    {
        setButtonsEnabled (false);
        selectedName.clear();
    }
    else
    {
        setButtonsEnabled (true);
        selectedName = file.getFileName();
        // With Auto Prev on, each new sample selection starts a preview at once.
        if (autoPrevButton.getToggleState())
            previewFile (file);
    }
    // Repaints so the name bar shows the new selectedName.
    repaint();
}

void VxFileBrowser::PrevLoadButtonClicked (int action)
{
    const auto file = tree.getSelectedFile();
    // Stop needs no selection, so it is handled before the selection check.
    if (action == 2)
    {
        cancelPreview();
        return;
    }
    // Preview and load act only on a selected sample file, using the same test as
    // selectionChanged.
    if (file == juce::File() || file.isDirectory() || ! isAudioFile (file))
        return;
    if (action == 0)
        previewFile (file);
    else if (action == 1)
        loadFile (file);
}

void VxFileBrowser::fileDoubleClicked (const juce::File& file)
{
    // A folder becomes the new stored root. Any existing file goes straight to the editor's load,
    // without the extension check the buttons use.
    if (file.isDirectory())
        setRoot (file);
    else if (file.existsAsFile())
        loadFile (file);
}

juce::PopupMenu VxFileBrowser::getFileMenu (const juce::File& file) const
{
    juce::PopupMenu menu;
    // Folders offer only Add Bookmark and files offer Preview and Load. Anything else gives an
    // empty menu, which fileClicked then skips.
    if (file.isDirectory())
        menu.addItem (idAddBookmark, "Add Bookmark");
    else if (file.existsAsFile())
    {
        menu.addItem (idPreviewSample, "Preview Sample");
        menu.addItem (idLoadSample, "Load Sample");
    }
    return menu;
}

void VxFileBrowser::handleFileMenu (const juce::File& file, int itemId)
{
    // Add Bookmark goes through addBookmark, which takes its folder from the tree's selection
    // rather than from this file.
    if (itemId == idAddBookmark)
        handleBrowserMenu (idAddBookmark);
    else if (itemId == idPreviewSample)
        previewFile (file);
    else if (itemId == idLoadSample)
        loadFile (file);
}

void VxFileBrowser::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    // Only a right click or a Ctrl click opens the menu; a plain left click returns here and
    // leaves selection to the tree.
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (! mods.isRightButtonDown() && ! mods.isCtrlDown())
        return;

    auto menu = getFileMenu (file);
    if (menu.getNumItems() == 0)
        return;
    // The menu is at least 70% of the browser's width (never under 20 pixels), with items 4% of
    // its height (never under 10). A 300 by 600 browser gives 210 and 24.
    const auto options = juce::PopupMenu::Options()
                             .withMinimumWidth (juce::jmax (20, trunc (0.7f * (float) getWidth())))
                             .withStandardItemHeight (juce::jmax (10, trunc (0.04f * (float) getHeight())))
                             .withMaximumNumColumns (8)
                             .withMousePosition();
    // The SafePointer lets the callback skip a browser that was deleted while the menu was open.
    // An id of 0 means the menu was dismissed.
    juce::Component::SafePointer<VxFileBrowser> safe (this);
    menu.showMenuAsync (options, [safe, file] (int id) {
        if (safe != nullptr && id > 0)
            safe->handleFileMenu (file, id);
    });
}

//==============================================================================
void VxFileBrowser::setRoot (const juce::File& folder)
{
    // A non-folder is ignored, leaving both the tree and the stored root unchanged.
    if (! folder.isDirectory())
        return;
    showFolder (folder);
    updateRootDisp (true);
}

void VxFileBrowser::showFolder (const juce::File& folder)
{
    // With both flags true, the contents list shows both folders and files.
    contents.setDirectory (folder, true, true);
    // The tree's top item keeps the folder it was made with; a new root needs a new one.
    tree.refresh();
}

void VxFileBrowser::upClicked()
{
    const auto root = contents.getDirectory();
    if (root.isDirectory())
    {
        const auto parent = root.getParentDirectory();
        // At a filesystem root the parent is the folder itself, so the inequality test makes Up do
        // nothing there.
        if (parent.isDirectory() && parent != root)
            showFolder (parent);
    }
    // The button is reset to normal and the root is stored even when the folder did not change.
    upButton.setState (juce::Button::buttonNormal);
    updateRootDisp (true);
}

void VxFileBrowser::updateRootDisp (bool storeRoot)
{
    const auto root = contents.getDirectory();
    // With no folder shown, the label keeps its text and nothing is stored.
    if (! root.isDirectory())
        return;
    // getFileNameWithoutExtension drops everything from the last dot on, so a folder named
    // Drums.v2 shows as Drums.
    rootLabel.setText (root.getFileNameWithoutExtension(), juce::dontSendNotification);
    if (storeRoot)
        rootFolder.setValue (root.getFullPathName());
}

//==============================================================================
void VxFileBrowser::updateBookmarkPathList()
{
    bookmarkPaths.clear();
    // The copy is read in property order, so position i in bookmarkPaths matches property i of
    // bookmarks. The menu item ids rely on that match.
    const auto copy = bookmarks.createCopy();
    for (int i = 0; i < copy.getNumProperties(); ++i)
        bookmarkPaths.add (copy.getProperty (copy.getPropertyName (i)).toString());
}

juce::PopupMenu VxFileBrowser::getBrowserMenu()
{
    updateBookmarkPathList();
    juce::PopupMenu menu;
    // With no bookmarks, disabled placeholder items take the place of both submenus.
    if (bookmarkPaths.isEmpty())
        menu.addItem (idBookmarkNone, "Bookmark", false);
    else
    {
        juce::PopupMenu marks;
        for (int i = 0; i < bookmarkPaths.size(); ++i)
            marks.addItem (idBookmarkBase + i, fileOfPath (bookmarkPaths[i]).getFileName());
        menu.addSubMenu ("My Bookmark", marks);
    }
    menu.addItem (idAddBookmark, "Add Bookmark");
    menu.addSeparator();
    if (bookmarkPaths.isEmpty())
        menu.addItem (idBookmarkNone, "Delete Bookmark", false);
    else
    {
        juce::PopupMenu deletes;
        for (int i = 0; i < bookmarkPaths.size(); ++i)
            deletes.addItem (idDeleteBookmarkBase + i, fileOfPath (bookmarkPaths[i]).getFileName());
        menu.addSubMenu ("Delete Bookmark", deletes);
    }
    menu.addSeparator();
    menu.addItem (idChangeRoot, "Change Root");
    return menu;
}

void VxFileBrowser::openBrowserMenu()
{
    auto menu = getBrowserMenu();
    // Same sizing as the file menu, but anchored to the menu button instead of the mouse.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&menuButton)
                             .withMinimumWidth (juce::jmax (20, trunc (0.7f * (float) getWidth())))
                             .withStandardItemHeight (juce::jmax (10, trunc (0.04f * (float) getHeight())))
                             .withMaximumNumColumns (8);
    juce::Component::SafePointer<VxFileBrowser> safe (this);
    menu.showMenuAsync (options, [safe] (int id) {
        if (safe != nullptr && id > 0)
            safe->handleBrowserMenu (id);
    });
}

void VxFileBrowser::addBookmark()
{
    // Picks the selected item, or the shown root when nothing is selected. A selected file
    // bookmarks its folder.
    auto candidate = tree.getSelectedFile();
    if (candidate == juce::File())
        candidate = contents.getDirectory();
    if (candidate.existsAsFile())
        candidate = candidate.getParentDirectory();

    updateBookmarkPathList();
    const auto path = candidate.getFullPathName();
    // Empty paths and folders that are already bookmarked are skipped.
    if (path.isEmpty() || bookmarkPaths.contains (path))
        return;

    // One above the highest key in use (bookmark2 for the first), so no key is ever shared.
    int highest = 1;
    // With keys bookmark2 and bookmark5, the highest is 5 and the new key is bookmark6. Keys that
    // are not bookmark<n> give -1 and never beat the start value of 1.
    for (int i = 0; i < bookmarks.getNumProperties(); ++i)
        highest = juce::jmax (highest, bookmarkNumber (bookmarks.getPropertyName (i)));
    // No undo manager is passed, so adding a bookmark cannot be undone.
    bookmarks.setProperty ("bookmark" + juce::String (highest + 1), path, nullptr);
    updateBookmarkPathList();
}

void VxFileBrowser::handleBrowserMenu (int itemId)
{
    if (itemId == idChangeRoot)
    {
        // The chooser starts one folder above the desktop.
        const auto start = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getParentDirectory();
        // Kept as a member so the chooser outlives this call while its asynchronous dialog is
        // open; a new request replaces it.
        rootChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder", start);
        juce::Component::SafePointer<VxFileBrowser> safe (this);
        rootChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                  [safe] (const juce::FileChooser& chooser) {
                                      if (safe != nullptr)
                                          safe->rootFolderChosen (chooser.getResult());
                                  });
    }
    else if (itemId == idAddBookmark)
    {
        addBookmark();
    }
    else if (itemId >= idBookmarkBase && itemId < idDeleteBookmarkBase)
    {
        // The list is read again, so a bookmark removed since the menu was built is caught by the
        // index check. A stored path that is no longer a folder is dropped by setRoot.
        updateBookmarkPathList();
        const auto index = itemId - idBookmarkBase;
        if (index < bookmarkPaths.size())
            setRoot (fileOfPath (bookmarkPaths[index]));
    }
    else if (itemId >= idDeleteBookmarkBase)
    {
        // The index counts properties of bookmarks, the same order the delete submenu was built
        // from.
        const auto index = itemId - idDeleteBookmarkBase;
        if (index < bookmarks.getNumProperties())
            bookmarks.removeProperty (bookmarks.getPropertyName (index), nullptr);
        updateBookmarkPathList();
    }
}

void VxFileBrowser::rootFolderChosen (const juce::File& folder)
{
    // A cancelled chooser returns an empty File, which is ignored.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        setRoot (folder);
}

//==============================================================================
void VxFileBrowser::paint (juce::Graphics& g)
{
    const auto* c = colours->colours;
    // The background is painted first, then the tree's panel behind the transparent tree, then the
    // name bar.
    g.fillAll (c[9]);

    const auto panel = treePanelRect.toFloat();
    g.setColour (c[10]);
    g.fillRoundedRectangle (panel, 2.0f);
    g.setColour (c[10].darker (0.1f));
    g.drawRoundedRectangle (panel, 2.0f, 1.0f);

    g.setColour (c[11]);
    g.fillRoundedRectangle (nameBarRect.toFloat(), 2.0f);

    // The name is inset by 2% of the bar's width on each side and cut short with an ellipsis when
    // it is too long.
    const auto inset = trunc (0.02f * (float) nameBarRect.getWidth());
    g.setColour (c[12]);
    g.setFont (vxBoldFontAtPoints ("Medium", 0.6f * (float) nameBarRect.getHeight()));
    g.drawText (selectedName, nameBarRect.reduced (inset, 0), juce::Justification::centredLeft, true);
}

void VxFileBrowser::resize_guiBounds()
{
    // Worked example for a 300 by 600 browser: mx 8, my 4, the bottom band b 82 (never under 65),
    // h1 518 and w1 284.
    const int W = getWidth(), H = getHeight();
    const int mx = trunc (0.028f * (float) W), my = trunc (0.007f * (float) H);
    const int b = juce::jmax (65, trunc (0.138f * (float) H));
    const int h1 = nonNegative (H - b), w1 = nonNegative (W - 2 * mx);

    // t, 6.9% of h1, is the header above the tree panel; here it is 35, so the panel is at 8, 39,
    // 284 by 483, and the tree sits 4 pixels inside it at top and bottom.
    const int t = trunc (0.069f * (float) h1);
    treePanelRect = { mx, my + t, w1, nonNegative (h1 - t) };
    const int treeInset = trunc (0.01f * (float) treePanelRect.getHeight());
    treeRect = treePanelRect.withTrimmedTop (treeInset).withTrimmedBottom (treeInset);

    // The header row uses three quarters of t minus a 20% top gap: t2 is 27 and tt is 5, so the
    // row sits at y 9 and is 22 high.
    const int t2 = t - trunc (0.25f * (float) t), tt = trunc (0.2f * (float) t2);
    const int ty = my + tt, th = nonNegative (t2 - tt);
    const int pw = trunc (0.03f * (float) w1), xs = mx + pw, r = nonNegative (w1 - 2 * pw);
    // Within r, which is 268 wide from x 16, ub is 39. Menu gets 16..48, the root label 55..245
    // and Up 252..284, with u (7) as the gap before the label and before Up.
    const int ub = trunc (0.148f * (float) r), mw = juce::jmin (r - ub, ub), u = trunc (0.18f * (float) ub);
    menuRect = { xs, ty, nonNegative (mw - u), th };
    rootLabelRect = { xs + mw, ty, nonNegative (r - ub - mw), th };
    upRect = { xs + r - ub + u, ty, nonNegative (ub - u), th };

    // The name bar sits just below the tree area; at 300 by 600 it is at 8, 532, 284 by 23.
    const int yN = my + h1 + juce::jmax (3, trunc (0.02f * (float) h1));
    const int hN = juce::jmax (15, trunc (0.045f * (float) h1));
    nameBarRect = { mx, yN, w1, hN };

    const int yb = yN + hN, hb = nonNegative (H - yb);
    // The buttons fill the bottom band minus 20% above and below; the band is 555..600, so the row
    // is at y 564 and 27 high.
    const int gy = trunc (0.2f * (float) hb), hr = nonNegative (hb - 2 * gy), ry = yb + gy;
    const int gx = juce::jmax (3, trunc (0.025f * (float) W)), bw = trunc (0.265f * (float) W);
    bottomRowRect = { 0, yb, W, hb };
    previewRect = { gx, ry, bw, hr };
    // Load mirrors Preview at the right edge. With bw 79 they span 7..86 and 214..293, Stop spans
    // 93..119, and the knob, square at the row height, spans 125..152.
    loadRect = { W - gx - bw, ry, bw, hr };
    stopRect = { gx + bw + (int) (0.09 * (double) bw), ry, trunc (0.33f * (float) bw), hr };
    knobRect = { stopRect.getRight() + juce::jmax (1, trunc (0.08f * (float) bw)), ry, hr, hr };

    const int aw = trunc (0.7f * (float) bw);
    // Auto Prev ends one pixel left of Load: aw is 55 and x is 158, the width is trimmed to 52 and
    // then inset by 5 on every side, giving 163, 569, 42 by 17.
    const int ax = W - gx - bw - aw - 1;
    // Widths under 21 skip the 6% trim.
    const int awidth = aw >= 21 ? aw - trunc (0.06f * (float) aw) : aw;
    autoPrevRect = juce::Rectangle<int> (ax, ry, awidth, hr).reduced (trunc (0.2f * (float) hr));
}

void VxFileBrowser::resized()
{
    // The rectangles are computed first because each setBounds below reads them; the tree takes
    // treeRect, not its painted panel.
    resize_guiBounds();
    tree.setBounds (treeRect);
    menuButton.setBounds (menuRect);
    rootLabel.setBounds (rootLabelRect);
    upButton.setBounds (upRect);
    previewButton.setBounds (previewRect);
    loadButton.setBounds (loadRect);
    stopButton.setBounds (stopRect);
    volumeKnob.setBounds (knobRect);
    autoPrevButton.setBounds (autoPrevRect);
}

#pragma once

#include "gui/base/VxCLAF_Base.h"

#include <memory>

// The vector icons of the browser's looks, each in its own design box.
namespace VxBrowserIcons
{
juce::Path filmPlay();   // 980 x 700: a film frame with a play triangle cut out
juce::Path floppy();     // 512 x 512: a floppy disk outline, shutter at the top
juce::Path cancel();     // 1200 x 1200: a ring with a diagonal cross
juce::Path upArrow();    // 6 x 6
juce::Path menuBars();   // 700 x 500: three bars with rounded ends
juce::Path folder();     // 512 x 462: a filled folder, tab at the top left
} // namespace VxBrowserIcons

// The file tree's rows: highlight right of the icon column, own folder and document icons, name and, on wide
// file rows, size and date.
class VxCLAF_FileBrowserComp : public VxCLAF_Base
{
public:
    VxCLAF_FileBrowserComp() = default;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    const juce::Drawable* getDefaultFolderImage() override;
    const juce::Drawable* getDefaultDocumentFileImage() override;

private:
    std::unique_ptr<juce::Drawable> folderIcon, documentIcon;
    bool folderParsed = false, documentParsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_FileBrowserComp)
};

// "Preview", "Load", "Stop": a flat face with a dark lip, an icon and the text at the right.
class VxCLAF_BrowserFlatButton : public VxCLAF_Base
{
public:
    VxCLAF_BrowserFlatButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_BrowserFlatButton)
};

// "Up" and "Menu": icons only, a white wash under the mouse.
class VxCLAF_ChangeRootButton : public VxCLAF_Base
{
public:
    VxCLAF_ChangeRootButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_ChangeRootButton)
};

// The preview volume knob: a background arc and a value arc.
class VxCLAF_VolKnob : public VxCLAF_Base
{
public:
    VxCLAF_VolKnob() = default;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_VolKnob)
};

// The root label: a rounded face, a folder icon and the folder's name.
class VxCLAF_RootDirLabel : public VxCLAF_Base
{
public:
    VxCLAF_RootDirLabel() = default;
    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_RootDirLabel)
};

// "Auto Prev": an outlined toggle, filled while on; the text is always "Auto Prev".
class VxCLAF_AutoPrevButton : public VxCLAF_Base
{
public:
    VxCLAF_AutoPrevButton() = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool over,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_AutoPrevButton)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Base of every custom look. Maps typeface names to the embedded fonts and draws popup menus,
// alert windows, bubbles, call-out boxes and the lasso. It sets no colours of its own.
class VxCLAF_Base : public juce::LookAndFeel_V4
{
public:
    VxCLAF_Base() = default;
    ~VxCLAF_Base() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawLasso (juce::Graphics&, juce::Component& lasso) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;

    // Every menu window built with this look is reported to VxMenuTracker with where it came from.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                   juce::Image& cachedImage) override;

    // The buttons an alert gets: text, result and up to two shortcut keys (an invalid key is none).
    struct AlertButton
    {
        juce::String text;
        int result;
        juce::KeyPress key1, key2;
    };
    static std::vector<AlertButton> getAlertButtons (const juce::String& button1, const juce::String& button2,
                                                     const juce::String& button3, int numButtons);

    // The alert painting of drawAlertBox for a window of the given bounds; limitIconToText is true
    // when the window holds extra components or three or more buttons.
    static void paintAlertBox (juce::Graphics&, juce::Rectangle<int> windowBounds, juce::MessageBoxIconType,
                               bool limitIconToText, juce::Colour textColour, const juce::Rectangle<int>& textArea,
                               juce::TextLayout&);

    // Fills path with four corner brackets around r whose arms are proportion x r's height long.
    void drawForcusLinePath (juce::Path& path, juce::Rectangle<float> r, float proportion);

    // The embedded typefaces, each made once per process on first request.
    static juce::Typeface::Ptr getThinFont();
    static juce::Typeface::Ptr getLightFont();
    static juce::Typeface::Ptr getRegFont();
    static juce::Typeface::Ptr getMedFont();
    static juce::Typeface::Ptr getSemiBoldFont();
    static juce::Typeface::Ptr getBoldFont();
    static juce::Typeface::Ptr getBlackFont();
    static juce::Typeface::Ptr getLogoFont();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VxCLAF_Base)
};

// A font of the given typeface name, bold style, at the given point height.
inline juce::Font vxBoldFontAtPoints (const juce::String& typefaceName, float pointHeight)
{
    return juce::Font (typefaceName, 1.0f, juce::Font::bold).withPointHeight (pointHeight);
}

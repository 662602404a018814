#pragma once

#include <juce_graphics/juce_graphics.h>

// The file browser's own 13 colours; one instance shared by all browsers.
class VxFileBrowserTheme3
{
public:
    static constexpr int numColours = 13;

    VxFileBrowserTheme3()
    {
        using juce::Colour;
        colours[0] = Colour (0xff626a6au);                 // tree scroll bar thumb
        colours[1] = Colour (0xff473028u);                 // tree text, on-texts, root label text
        colours[2] = Colour (0xffffffffu);                 // tree highlighted text
        colours[3] = Colour (0xffdf5514u);                 // tree highlight
        colours[4] = Colour (0xfffd4d47u);                 // tree lines
        colours[5] = Colour (0xff626a6au).darker (0.3f);
        colours[6] = Colour (0xff626a6au).darker (0.3f);   // flat buttons, "Auto Prev" off
        colours[7] = Colour (0xffffffffu);                 // flat buttons' off-text
        colours[8] = Colour (0xffffffffu);
        colours[9] = Colour (0xff626a6au);                 // background, "Up"/"Menu" on, knob outline
        colours[10] = Colour (0xffe1e1d6u);                // tree panel, "Auto Prev" on, knob track
        colours[11] = Colour (0xffe1e1d6u).brighter (0.9f); // name bar
        colours[12] = Colour (0xff473028u);                // name bar text
    }

    juce::Colour colours[numColours];
};

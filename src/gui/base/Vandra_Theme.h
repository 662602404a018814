/*
 * Holds the editor palette as a plain array that the constructor fills once with fixed colours.
 * Under juce::SharedResourcePointer, that construction happens when the first holder appears, and
 * all holders then read the same entries by index.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's palette: 40 fixed colours read by index. One instance is shared by every
// holder of a juce::SharedResourcePointer<Vandra_Theme>.
class Vandra_Theme
{
public:
    static constexpr int numColours = 40;

    Vandra_Theme()
    {
        using juce::Colour;
        // Every slot is first set to transparent black, and index 11 is the only one left that
        // way.
        for (auto& c : colours)
            c = Colour (0x00000000u);

        colours[0] = Colour (0xffe1e1d6u);
        colours[1] = Colour (0xff272725u);
        // Entries 1 and 2 hold the same colour, as do 27 and 28, while 35 to 37 repeat 32 to 34.
        colours[2] = Colour (0xff272725u);
        colours[3] = Colour (0xffdbd3d1u);
        colours[4] = Colour (0xff273b3eu);
        colours[5] = Colour (0xff626a6au);
        colours[6] = Colour (0xff181820u);
        colours[7] = Colour (0xffe5dfd8u);
        colours[8] = Colour (0xff41a49eu);
        colours[9] = Colour (0xffe88565u);
        colours[10] = Colour (0xfff0b51fu);
        // 11 stays transparent black
        colours[12] = Colour (0xff736959u);
        colours[13] = Colour (0xff423f3fu);
        colours[14] = Colour (0xffea700bu);
        colours[15] = Colour (0xfffe741cu);
        colours[16] = Colour (0xffea4061u);
        colours[17] = Colour (0xfff97d75u);
        colours[18] = Colour (0xffffc30bu);
        colours[19] = Colour (0xff476c56u);
        colours[20] = Colour (0xffdca809u);
        colours[21] = Colour (0xffed7170u);
        colours[22] = Colour (0xff9e8ad8u);
        colours[23] = Colour (0xffffffffu);
        colours[24] = Colour (0xff249696u);
        colours[25] = Colour (0xffcf6648u);
        colours[26] = Colour (0xff5a7e55u);
        // darker() returns a copy with reduced brightness, here by 0.08; entries 29 and 31 use 0.2
        // and 0.1.
        colours[27] = Colour (0xff8d301eu).darker (0.08f);
        colours[28] = Colour (0xff8d301eu).darker (0.08f);
        colours[29] = Colour (0xffff3036u).darker (0.2f);
        colours[30] = Colour (0xfff55b1du);
        colours[31] = Colour (0xffd6a332u).darker (0.1f);
        colours[32] = Colour (0xff4e7496u);
        colours[33] = Colour (0xff2ea08du);
        colours[34] = Colour (0xff585858u);
        colours[35] = Colour (0xff4e7496u);
        colours[36] = Colour (0xff2ea08du);
        colours[37] = Colour (0xff585858u);
        colours[38] = Colour (0xff242021u);
        colours[39] = Colour (0xffeae8d3u);
    }

    // This is a plain C array with no bounds check, so an index must stay from 0 to numColours -
    // 1, that is 0 to 39.
    juce::Colour colours[numColours];
};

#pragma once

// Base kept for the settings object; nothing in the plug-in starts MIDI learn, so it adds no behaviour.
class VxMidiLearnHandler
{
public:
    virtual ~VxMidiLearnHandler() = default;
};

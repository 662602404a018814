#include "core/PluginSettingState.h"

PluginSettingState::PluginSettingState() = default;
PluginSettingState::~PluginSettingState() = default;

void PluginSettingState::getSettingFile() {}

void PluginSettingState::updateAndSaveSettingFile() {}

void PluginSettingState::presetIsTweaked()
{
    const auto name = presetName.toString();
    if (! name.endsWithChar ('*'))
        presetName.setValue (name + "*");
}

#include <gtest/gtest.h>
#include "gui/base/VxCLAF_Base.h"

namespace
{
// The panels' text is set in the embedded faces, which resolve through the default look.
class FxPageEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        look = std::make_unique<VxCLAF_Base>();
        juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look.reset();
    }

private:
    std::unique_ptr<VxCLAF_Base> look;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new FxPageEnvironment());
} // namespace

#include "GuiTestHelpers.h"
#include "gui/base/VxCLAF_Base.h"

namespace
{
// Text in these tests is set in the embedded faces: a plain base look is the default throughout,
// and the typeface cache starts empty so no font resolved earlier lingers.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        look = std::make_unique<VxCLAF_Base>();
        juce::LookAndFeel::setDefaultLookAndFeel (look.get());
        juce::Typeface::clearTypefaceCache();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look.reset();
    }

private:
    std::unique_ptr<VxCLAF_Base> look;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
} // namespace

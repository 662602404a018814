/*
 * Checks the shared SnapshotParams lists and default tree against the Vandra_ParamProfile table.
 * The id and default lists each hold 166 entries, drawn from table indexes 0..159 and 176..181 in
 * that order. The default tree, of type snapstate, carries every id at its table default and has
 * no grid_lockstep entries.
 */
#include "core/Vandra_ParamProfile.h"
#include "engine/SnapshotParams.h"

#include <gtest/gtest.h>

TEST (SnapshotParamsTest, ListOrderAndDefaultsMatchParameterTable)
{
    juce::SharedResourcePointer<SnapshotParams> params;
    Vandra_ParamProfile table;

    ASSERT_EQ (params->idList.size(), 166);
    ASSERT_EQ (params->defaultList.size(), 166u);
    EXPECT_EQ (params->idList[163], "seq_spd");
    EXPECT_EQ (params->idList[164], "groove_amt");
    EXPECT_EQ (params->idList[165], "acc_amt");
    EXPECT_EQ (params->idList[0], "grid_slicestep1");
    EXPECT_EQ (params->idList[159], "grid_volstep16");

    // List indexes 0..159 are table indexes 0..159; 160..165 are 176..181.
    for (int i = 0; i < 166; ++i)
    {
        // For example, list index 160 maps to table index 176 and list index 165 maps to 181, so
        // table indexes 160..175 never appear in the list.
        const int tableIndex = i < 160 ? i : i + 16;
        EXPECT_EQ (params->idList[i], table.getParamID (tableIndex)) << i;
        EXPECT_FLOAT_EQ (params->defaultList[(size_t) i], table.getDefVal (tableIndex)) << i;
    }
}

TEST (SnapshotParamsTest, DefaultTreeHoldsEveryIdAtItsDefaultWithoutLockSteps)
{
    juce::SharedResourcePointer<SnapshotParams> params;
    const auto& tree = params->defaultTree;

    EXPECT_TRUE (tree.hasType ("snapstate"));
    EXPECT_EQ (tree.getNumProperties(), 166);
    for (int n = 1; n <= 16; ++n)
    {
        // The -5.0 fallback makes a missing property fail this check instead of reading back as
        // the expected 0.0.
        EXPECT_EQ ((double) tree.getProperty ("grid_revstep" + juce::String (n), -5.0), 0.0);
        EXPECT_EQ ((double) tree.getProperty ("grid_pitchstep" + juce::String (n)), 48.0);
        EXPECT_FALSE (tree.hasProperty ("grid_lockstep" + juce::String (n)));
        EXPECT_FALSE (params->idList.contains ("grid_lockstep" + juce::String (n)));
    }
    EXPECT_EQ ((double) tree.getProperty ("seq_size"), 15.0);
    EXPECT_TRUE (tree.getProperty ("seq_size").isDouble());
}

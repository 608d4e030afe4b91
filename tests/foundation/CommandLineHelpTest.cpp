/*
 * Tests the command-line helpers through the TFoundationUnitsTest fixture, which sets the argument
 * list and starts the units. FindCmdLineSwitch matches a name only when an argument is a single
 * dash followed by exactly that name, in any position. The catalogue test checks the groups and
 * items registered at start-up and which of them are marked as set. The rename test shows that an
 * item keeps its first name and that its set flag is computed when a name is assigned, not when it
 * is read.
 */
#include "FoundationUnits.h"

namespace {

class CommandLineHelpTest : public TFoundationUnitsTest {};

TEST_F(CommandLineHelpTest, SwitchTest) {
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Name;
        bool Expected;
    };
    // Only "-portable" matches. A double dash, another leading sign, no sign, a different letter
    // case or a longer name all fail. A bare dash or an empty argument never matches "help".
    const TCase cases[] = {
        {{"-portable"}, "portable", true},
        {{"--portable"}, "portable", false},
        {{"-Portable"}, "portable", false},
        {{"/portable"}, "portable", false},
        {{"portable"}, "portable", false},
        {{"-portable2"}, "portable", false},
        {{"-verbose", "-verbose"}, "verbose", true},
        {{"x", "", "-silent"}, "silent", true},
        {{"-"}, "help", false},
        {{""}, "help", false},
    };
    for (const auto& c : cases) {
        SetCommandLine(c.Arguments);
        EXPECT_EQ(FindCmdLineSwitch(c.Name), c.Expected)
            << c.Name << " in " << ::testing::PrintToString(c.Arguments);
    }
    // The program path is not an argument.
    SetCommandLine(std::vector<std::string>{});
    // With an empty argument list, even an empty name finds nothing.
    EXPECT_FALSE(FindCmdLineSwitch(""));
}

TEST_F(CommandLineHelpTest, CatalogueAfterStartUp) {
    StartUnits({"-verbose", "-silent", "-Help"});
    Brelvo3Options();

    TCommandLineParameters* catalogue = CommandLineParameters();
    // Three groups, in registration order: Basic, Automation, and one with no name.
    ASSERT_EQ(catalogue->Count(), 3u);
    TCLPGroup* basic = catalogue->Items(0);
    TCLPGroup* automation = catalogue->Items(1);
    EXPECT_EQ(basic, CLPGroupBasic());
    EXPECT_EQ(automation, CLPGroupAuto());
    EXPECT_EQ(basic->GroupName(), "Basic");
    EXPECT_EQ(basic->Description(), "");
    EXPECT_EQ(automation->GroupName(), "Automation");
    EXPECT_EQ(automation->Description(), "Options to automate this program");
    EXPECT_EQ(basic->Necessity(), 2u);
    EXPECT_EQ(automation->Necessity(), 2u);
    // The debug logger's group: no name, no items.
    EXPECT_EQ(catalogue->Items(2)->GroupName(), "");
    EXPECT_EQ(catalogue->Items(2)->GetDisplayName(), "TCLPGroup");
    EXPECT_EQ(catalogue->Items(2)->Items()->Count(), 0u);

    struct TEntry {
        TCLPGroup* Group;
        const char* Name;
        const char* Description;
        bool IsSet;
    };
    const TEntry expected[] = {
        {basic, "help", "shows this page", false},
        {basic, "verbose", "displays more output", true},
        {basic, "accessibility",
         "Makes interface easier to see and navigate for visually impaired users.", false},
        {basic, "portable", "Program will not store settings on the system.", false},
        {automation, "silent", "avoid unnecessary output", true},
    };
    size_t basicIndex = 0, autoIndex = 0;
    for (const auto& e : expected) {
        // Items are indexed per group, so the expected list gives each group's items in that
        // group's own order. basicIndex and autoIndex end up as each group's item count.
        const size_t index = e.Group == basic ? basicIndex++ : autoIndex++;
        ASSERT_LT(index, e.Group->Items()->Count()) << e.Name;
        TCommandLineParameterItem* item = e.Group->Items()->Items(index);
        EXPECT_EQ(item->ParameterName(), e.Name);
        EXPECT_EQ(item->Description(), e.Description);
        EXPECT_EQ(item->IsSet(), e.IsSet) << e.Name;
    }
    EXPECT_EQ(basic->Items()->Count(), basicIndex);
    EXPECT_EQ(automation->Items()->Count(), autoIndex);
    // The accessors return the very objects the catalogue holds: verbose is second in Basic,
    // silent first in Automation.
    EXPECT_EQ(CLPAutomationVerbose(), basic->Items()->Items(1));
    EXPECT_EQ(CLPAutomationSilent(), automation->Items()->Items(0));
}

TEST_F(CommandLineHelpTest, RenamingKeepsInitialNameAndRetestsSwitch) {
    StartUnits({"-verbose"});
    TCommandLineParameterItem* item = CLPGroupBasic()->AddParameter("quiet", "");
    EXPECT_FALSE(item->IsSet());
    // Renaming to a switch that is present sets IsSet at once; InitialName still reports the name
    // given when the item was created.
    item->SetParameterName("verbose");
    EXPECT_EQ(item->InitialName(), "quiet");
    EXPECT_TRUE(item->IsSet());

    // The same name again only repeats the switch test.
    SetCommandLine(std::vector<std::string>{});
    item->SetParameterName("verbose");
    EXPECT_EQ(item->InitialName(), "quiet");
    EXPECT_FALSE(item->IsSet());
    // IsSet does not read the command line again.
    SetCommandLine({"-verbose"});
    EXPECT_FALSE(item->GetIsSet());
}

} // namespace

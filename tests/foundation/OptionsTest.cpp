/*
 * Tests the options returned by Brelvo3Options and the group-policy readers. The Portable option
 * is decided from a command-line switch, machine and user policy values, and a marker file beside
 * the executable. The other options are policy-backed and reread on each call. Logging policies
 * are read from the machine root only, and the portable log file name comes from portable.ini and
 * a Data folder. Each test writes policies with WritePolicy and brings the units up with
 * StartUnits. The table-driven test also calls StopUnits between rows.
 */
#include "FoundationUnits.h"

#include "Brelvo3.Configuration.GroupPolicies.h"
#include "Brelvo3.Configuration.Portable.h"

#include <cstdlib>

namespace {

class OptionsTest : public TFoundationUnitsTest {};

// A policy value: absent, an integer, or a text.
struct TPolicy {
    // Kind says whether and how the policy is written. Value is used only for Number.
    enum { None, Number, Text } Kind = None;
    int Value = 0;
};
constexpr TPolicy NoPolicy{};
constexpr TPolicy Int(int value) {
    return {TPolicy::Number, value};
}
// A text policy is written as the text "1". Its Value field is never written.
constexpr TPolicy Text1{TPolicy::Text, 1};

TEST_F(OptionsTest, PortableFromSwitchPoliciesAndMarkerFile) {
    struct TCase {
        const char* Name;
        const char* Switch; // nullptr: no argument
        TPolicy Machine, User;
        bool Marker;
        bool Expected;
    };
    // Rules shown by the rows: the switch must be exactly "-portable". A machine number, even 0,
    // overrides the user value. A machine text counts as absent, so the user value decides. The
    // switch or the marker file turns Portable on despite a machine 0. Any non-zero number counts
    // as on.
    const TCase cases[] = {
        {"nothing", nullptr, NoPolicy, NoPolicy, false, false},
        {"switch", "-portable", NoPolicy, NoPolicy, false, true},
        {"switch with capital", "-Portable", NoPolicy, NoPolicy, false, false},
        {"switch with two minus signs", "--portable", NoPolicy, NoPolicy, false, false},
        {"marker file", nullptr, NoPolicy, NoPolicy, true, true},
        {"machine policy", nullptr, Int(1), NoPolicy, false, true},
        {"user policy only", nullptr, NoPolicy, Int(1), false, true},
        {"machine decides", nullptr, Int(0), Int(1), false, false},
        {"machine decides, switch", "-portable", Int(0), Int(1), false, true},
        {"machine decides, marker", nullptr, Int(0), Int(1), true, true},
        {"text policy is not found", nullptr, Text1, NoPolicy, false, false},
        {"text policy falls back to user", nullptr, Text1, Int(1), false, true},
        {"non-zero counts", nullptr, Int(7), NoPolicy, false, true},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh registry store and program folder per row.
        const std::string dir = TempDir() + "row" + std::to_string(++row) + "/";
        // Points the registry store at a folder used only by this row. FlushCache makes TRegistry
        // drop what it read from the previous row's store.
        setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
        TRegistry::FlushCache();
        ForceDirectories(dir + "bin");
        // The marker location follows the executable path, so it becomes dir/bin/portable.ini.
        SetExecutablePathOverride(dir + "bin/Brelvo3Helmvane");
        // The marker is written before StartUnits, because the marker file is looked at only when
        // the option set is created.
        if (c.Marker)
            WriteTempFile("row" + std::to_string(row) + "/bin/portable.ini", "");
        // Writes the machine policy, then the user policy, skipping any left as NoPolicy.
        for (auto [root, policy] :
             {std::pair{HKEY_LOCAL_MACHINE, c.Machine}, std::pair{HKEY_CURRENT_USER, c.User}}) {
            if (policy.Kind == TPolicy::Number)
                WritePolicy(root, Brelvo3PoliciesKey, "PortableEdition", policy.Value);
            else if (policy.Kind == TPolicy::Text)
                WritePolicy(root, Brelvo3PoliciesKey, "PortableEdition", 0, "1");
        }
        // The switch, when present, is the only argument.
        StartUnits(c.Switch ? std::vector<std::string>{c.Switch} : std::vector<std::string>{});
        EXPECT_EQ(Brelvo3Options()->Portable->IsSet(), c.Expected);
        // StopUnits lets the next row's StartUnits create a new option set that sees its own
        // marker and policies.
        StopUnits();
    }
}

TEST_F(OptionsTest, DefaultsAndPolicies) {
    // Without policies or switch, Accessibility is off, Portable is off and Scheduling is on.
    StartUnits();
    TBrelvo3Options* options = Brelvo3Options();
    EXPECT_FALSE(options->Accessibility->IsSet());
    EXPECT_FALSE(options->Portable->IsSet());
    EXPECT_TRUE(options->Scheduling->IsSet());

    // Evaluated anew on every call.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3PoliciesKey, "EnableScheduling", 0);
    WritePolicy(HKEY_CURRENT_USER, Brelvo3PoliciesKey, "EnableAccessibility", 1);
    EXPECT_FALSE(options->Scheduling->IsSet());
    EXPECT_TRUE(options->Accessibility->IsSet());

    // The marker file is looked at once, when the option set is created.
    WriteTempFile("bin/portable.ini", "");
    EXPECT_FALSE(options->Portable->IsSet());

    // A value of another type is ignored without a report.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3PoliciesKey, "EnableScheduling", 0, "0");
    EXPECT_TRUE(options->Scheduling->IsSet());
    // A wrongly typed value here leaves no log file behind.
    EXPECT_FALSE(FileExists(Brelvo3Logger()->LogFileName()));
}

TEST_F(OptionsTest, RequiredInputMustBeSet) {
    // The command line holds "-a" but not "-b".
    StartUnits({"-a"});
    // An option with no inputs reads as not set.
    TOption option;
    EXPECT_FALSE(option.IsSet());
    option.AddCommandLineOption("a", "");
    EXPECT_TRUE(option.IsSet());
    TCustomOptionInput* required = option.AddCommandLineOption("b", "");
    // Marking the absent input "b" as required makes the whole option unset, even though "a" is
    // present.
    required->Kinds = OptionInputKinds(oikRequired);
    EXPECT_FALSE(option.IsSet());
}

TEST_F(OptionsTest, LoggingPolicies) {
    StartUnits();
    // Starts non-empty to show that GetGroupPolicyLogFileName clears the name when it returns
    // false.
    std::string name = "stale";
    EXPECT_TRUE(GetGroupPolicyAllowWriteToLogFile());
    EXPECT_TRUE(GetGroupPolicyAllowWriteToEventLog());
    EXPECT_FALSE(GetGroupPolicyLogFileName(name));
    EXPECT_EQ(name, "");

    // Only the machine root counts.
    WritePolicy(HKEY_CURRENT_USER, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 0);
    EXPECT_TRUE(GetGroupPolicyAllowWriteToLogFile());

    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "LogFilename", 0, "/x/my.log");
    EXPECT_FALSE(GetGroupPolicyLogFileName(name)); // no gate value
    // With the gate on, the machine file name is returned.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 1);
    EXPECT_TRUE(GetGroupPolicyLogFileName(name));
    EXPECT_EQ(name, "/x/my.log");

    // Turning the gate off again makes the name call fail and clear the name, and both log targets
    // report off.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToLogFile", 0);
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToEventLog", 0);
    EXPECT_FALSE(GetGroupPolicyAllowWriteToLogFile());
    EXPECT_FALSE(GetGroupPolicyAllowWriteToEventLog());
    EXPECT_FALSE(GetGroupPolicyLogFileName(name));
    EXPECT_EQ(name, "");
}

TEST_F(OptionsTest, LoggingPolicyOfWrongTypeIsReported) {
    StartUnits();
    // A text where a Boolean is expected makes the reader fall back to its default and write an
    // exception report.
    WritePolicy(HKEY_LOCAL_MACHINE, Brelvo3LoggingPoliciesKey, "EnableWriteToEventLog", 0, "0");
    EXPECT_TRUE(GetGroupPolicyAllowWriteToEventLog()); // the default
    const auto lines = Lines(ReadFile(Brelvo3Logger()->LogFileName()));
    // The report takes two lines. The first starts with the program tag and the exception class,
    // and both name the failing ReadRegBoolean call with its key and value name.
    ASSERT_EQ(lines.size(), 2u);
    const std::string context = "Brelvo3.Configuration.GroupPolicies.ReadRegBoolean(\"\\SOFTWARE\\"
                                "Policies\\Feldrane Ltd.\\Brelvo 3\\Logging\\\", "
                                "\"EnableWriteToEventLog\")";
    // rfind(..., 0) returning 0 means the line starts with this prefix.
    EXPECT_EQ(lines[0].rfind("{Brelvo3Helmvane} ! Platform.Registry.ERegistryException: ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("." + context + ": "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] [!] "), std::string::npos);
    EXPECT_NE(lines[1].find(": " + context), std::string::npos) << lines[1];
}

TEST_F(OptionsTest, PortableLogFileName) {
    const std::string bin = TempDir() + "bin/";
    // With no Data folder, the log file lies in the executable folder.
    EXPECT_EQ(PortableIniFileName(), bin + "portable.ini");
    EXPECT_EQ(GetBrelvo3PortableLogFileName(), bin + "Brelvo3.log");

    ForceDirectories(TempDir() + "Data");
    // Once a Data folder exists beside bin, it takes the log file.
    EXPECT_EQ(GetBrelvo3PortableLogFileName(), TempDir() + "Data/Brelvo3.log");

    // The key names a folder, with or without a final separator; other sections do not count.
    const std::string cases[][2] = {
        {"[Other]\nLogFilename=/elsewhere\n", TempDir() + "Data/Brelvo3.log"},
        {"[Logging]\nLogFilename=/var/tmp/logs\n", "/var/tmp/logs/Brelvo3.log"},
        {"[logging]\nLogFilename=/var/tmp/logs/\n", "/var/tmp/logs/Brelvo3.log"},
        {"[Logging]\nLogFilename=\n", TempDir() + "Data/Brelvo3.log"},
    };
    // Each row rewrites portable.ini. The [Logging] section matches in any case, and an empty
    // LogFilename falls back to the Data folder.
    for (const auto& c : cases) {
        WriteTempFile("bin/portable.ini", c[0]);
        EXPECT_EQ(GetBrelvo3PortableLogFileName(), c[1]) << c[0];
    }
}

} // namespace

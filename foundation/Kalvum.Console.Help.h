#pragma once
// The catalogue of command-line switches: every switch the program knows, grouped, each with a
// one-line description and whether it was given. Nothing prints it; it is the single place where
// a switch is declared and tested.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// True when an argument after the program path is "-" followed by exactly `name` (with case).
bool FindCmdLineSwitch(const std::string& name);

class TCommandLineParameterItems;
class TCommandLineParameters;

class TCommandLineParameterItem {
public:
    explicit TCommandLineParameterItem(TCommandLineParameterItems* owner) : FOwner(owner) {}

    TCommandLineParameterItems* Owner() const { return FOwner; }
    const std::string& ParameterName() const { return FParameterName; }
    // Keeps the first name as the initial name and tests the command line for the new one.
    void SetParameterName(const std::string& value);
    const std::string& InitialName() const { return FInitialName; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value) { FDescription = value; }
    // Whether the switch was given when the name was set; the command line is not read again.
    bool GetIsSet() const { return FIsSet; }
    bool IsSet() const { return FIsSet; }
    std::string GetDisplayName() const;
    // Copies owner, texts; not IsSet.
    void Assign(const TCommandLineParameterItem& source);

private:
    TCommandLineParameterItems* FOwner;
    std::string FParameterName;
    std::string FInitialName;
    std::string FDescription;
    bool FIsSet = false;
};

class TCommandLineParameterItems {
public:
    TCommandLineParameterItem* Add();
    size_t Count() const { return FItems.size(); }
    TCommandLineParameterItem* Items(size_t index) const { return FItems.at(index).get(); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TCommandLineParameterItem>> FItems;
};

using TCLPNecessity = uint32_t; // bit set; the program's groups use 2, nothing reads it

class TCLPGroup {
public:
    explicit TCLPGroup(TCommandLineParameters* owner)
        : FOwner(owner), FItems(std::make_unique<TCommandLineParameterItems>()) {}

    TCommandLineParameters* Owner() const { return FOwner; }
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& value) { FGroupName = value; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value) { FDescription = value; }
    TCLPNecessity Necessity() const { return FNecessity; }
    void SetNecessity(TCLPNecessity value) { FNecessity = value; }
    TCommandLineParameterItems* Items() const { return FItems.get(); }

    // Appends an item; the returned item is owned by the group.
    TCommandLineParameterItem* AddParameter(const std::string& name,
                                            const std::string& description);
    std::string GetDisplayName() const;
    // Copies owner, texts, necessity and the items.
    void Assign(const TCLPGroup& source);

private:
    TCommandLineParameters* FOwner;
    std::string FGroupName;
    std::string FDescription;
    TCLPNecessity FNecessity = 0;
    std::unique_ptr<TCommandLineParameterItems> FItems;
};

class TCommandLineParameters {
public:
    TCLPGroup* Add();
    size_t Count() const { return FGroups.size(); }
    TCLPGroup* Items(size_t index) const { return FGroups.at(index).get(); }

private:
    std::vector<std::unique_ptr<TCLPGroup>> FGroups;
};

// Process-wide catalogue and its two groups, created on first call and freed at finalisation.
TCommandLineParameters* CommandLineParameters();
TCLPGroup* CLPGroupBasic(); // "Basic"
TCLPGroup* CLPGroupAuto();  // "Automation"
// Items registered at initialisation (owned by their groups; null before it).
TCommandLineParameterItem* CLPAutomationVerbose();
TCommandLineParameterItem* CLPAutomationSilent();

void InitializeKalvumConsoleHelp();
void FinalizeKalvumConsoleHelp();

/*
 * Builds and holds the process-wide catalogue of command-line switches. A TCommandLineParameters
 * owns its TCLPGroup objects, each group owns a TCommandLineParameterItems list, and ownership
 * runs downward by unique_ptr while each child keeps a raw pointer back to its owner. Naming an
 * item tests the process arguments at that moment. The catalogue and its two standard groups are
 * created on first request and cached in file-level pointers. The verbose and silent accessors
 * return null until InitializeKalvumConsoleHelp has run, and FinalizeKalvumConsoleHelp clears
 * every cached pointer before freeing the catalogue.
 */
#include "Kalvum.Console.Help.h"

#include "Platform.Process.h"

namespace {

// Owns the whole catalogue. The group and item pointers below point into it and dangle once it is
// reset, so initialise and finalise clear them together with it.
std::unique_ptr<TCommandLineParameters> GParameters;
TCLPGroup* GGroupBasic = nullptr;
TCLPGroup* GGroupAuto = nullptr;
TCommandLineParameterItem* GVerbose = nullptr;
TCommandLineParameterItem* GSilent = nullptr;

} // namespace

bool FindCmdLineSwitch(const std::string& name) {
    // Compares everything after the leading '-' with name exactly. "-verbose" matches "verbose",
    // but "--verbose" and "-Verbose" do not, and a lone "-" matches only an empty name.
    for (const std::string& argument : ProcessArguments())
        if (!argument.empty() && argument[0] == '-' &&
            argument.compare(1, std::string::npos, name) == 0)
            return true;
    return false;
}

void TCommandLineParameterItem::SetParameterName(const std::string& value) {
    // Only the first name that differs from the current one is recorded. Setting "help" and then
    // "h" leaves InitialName as "help".
    if (value != FParameterName && FInitialName.empty())
        FInitialName = value;
    FParameterName = value;
    // The arguments are scanned again on every rename, so IsSet follows the latest name.
    FIsSet = FindCmdLineSwitch(FParameterName);
}

std::string TCommandLineParameterItem::GetDisplayName() const {
    return FParameterName.empty() ? std::string("TCommandLineParameterItem") : FParameterName;
}

void TCommandLineParameterItem::Assign(const TCommandLineParameterItem& source) {
    if (&source == this)
        return;
    // FIsSet is not copied. The target keeps the result of its own last name lookup even though it
    // now carries the source's name.
    FOwner = source.FOwner;
    FParameterName = source.FParameterName;
    FInitialName = source.FInitialName;
    FDescription = source.FDescription;
}

TCommandLineParameterItem* TCommandLineParameterItems::Add() {
    // The list owns each item through a unique_ptr. The returned pointer stays valid until Clear
    // or destruction, because growing the vector moves only the unique_ptrs, not the items.
    FItems.push_back(std::make_unique<TCommandLineParameterItem>(this));
    return FItems.back().get();
}

TCommandLineParameterItem* TCLPGroup::AddParameter(const std::string& name,
                                                   const std::string& description) {
    TCommandLineParameterItem* item = FItems->Add();
    item->SetParameterName(name);
    item->SetDescription(description);
    return item;
}

std::string TCLPGroup::GetDisplayName() const {
    return FGroupName.empty() ? std::string("TCLPGroup") : FGroupName;
}

void TCLPGroup::Assign(const TCLPGroup& source) {
    // Without this test, the Clear below would also empty the source, and nothing would be copied.
    if (&source == this)
        return;
    FOwner = source.FOwner;
    FGroupName = source.FGroupName;
    FDescription = source.FDescription;
    FNecessity = source.FNecessity;
    FItems->Clear();
    // Each copied item gets the source item's owner through item Assign, so these items report the
    // source list as their Owner.
    for (size_t i = 0; i < source.FItems->Count(); ++i)
        FItems->Add()->Assign(*source.FItems->Items(i));
}

TCLPGroup* TCommandLineParameters::Add() {
    FGroups.push_back(std::make_unique<TCLPGroup>(this));
    return FGroups.back().get();
}

TCommandLineParameters* CommandLineParameters() {
    if (!GParameters)
        GParameters = std::make_unique<TCommandLineParameters>();
    return GParameters.get();
}

TCLPGroup* CLPGroupBasic() {
    if (!GGroupBasic) {
        // Created once and cached. Called first, as in initialisation, this group becomes index 0
        // of the catalogue.
        GGroupBasic = CommandLineParameters()->Add();
        GGroupBasic->SetGroupName("Basic");
        GGroupBasic->SetNecessity(2);
    }
    return GGroupBasic;
}

TCLPGroup* CLPGroupAuto() {
    if (!GGroupAuto) {
        GGroupAuto = CommandLineParameters()->Add();
        GGroupAuto->SetGroupName("Automation");
        GGroupAuto->SetDescription("Options to automate this program");
        GGroupAuto->SetNecessity(2);
    }
    return GGroupAuto;
}

TCommandLineParameterItem* CLPAutomationVerbose() {
    return GVerbose;
}
TCommandLineParameterItem* CLPAutomationSilent() {
    return GSilent;
}

void InitializeKalvumConsoleHelp() {
    // Resetting first makes a repeated initialise start from an empty catalogue. The group
    // pointers must be cleared too, or the accessors would hand back pointers into the freed
    // catalogue instead of creating new groups.
    GParameters.reset();
    GGroupBasic = GGroupAuto = nullptr;
    CLPGroupBasic()->AddParameter("help", "shows this page");
    GVerbose = CLPGroupBasic()->AddParameter("verbose", "displays more output");
    GSilent = CLPGroupAuto()->AddParameter("silent", "avoid unnecessary output");
}

void FinalizeKalvumConsoleHelp() {
    // Every cached pointer is cleared before the reset, so no accessor returns a pointer into
    // freed memory.
    GVerbose = GSilent = nullptr;
    GGroupBasic = GGroupAuto = nullptr;
    GParameters.reset();
}

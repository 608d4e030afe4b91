/*
 * Builds the program's options from their inputs and evaluates them on demand. Each TOption owns
 * its inputs and asks every one of them in IsSet. Policy inputs read the registry on each call,
 * and command-line inputs ask their catalogue item. File inputs return what was seen at creation
 * or at the last Refresh. Brelvo3Options() builds the one TBrelvo3Options on first use, and the
 * logger reads its Portable option while choosing its file name.
 */
#include "Brelvo3.Options.h"

#include "Brelvo3.Configuration.GroupPolicies.h"
#include "Brelvo3.Configuration.Portable.h"
#include "Brelvo3.Logging.h"
#include "Kalvum.Console.Help.h"
#include "Platform.Files.h"
#include "Platform.Registry.h"

namespace {

std::unique_ptr<TBrelvo3Options> GOptions;

} // namespace

TOptionInputCommandLineParameter::TOptionInputCommandLineParameter(const std::string& switchName,
                                                                   const std::string& description)
    : Item(CLPGroupBasic()->AddParameter(switchName, description)) {}

bool TOptionInputCommandLineParameter::GetIsSet() {
    // An input whose catalogue item is null counts as unset.
    return Item && Item->GetIsSet();
}

bool TOptionInputGroupPolicy::ReadGroupPolicyFromRoot(int root, bool& result) {
    try {
        TRegistry reg(static_cast<TRegistryRoot>(root));
        bool found = false;
        if (reg.OpenKeyReadOnly(Key)) {
            // A value of another type, or none at all, leaves `result` alone and reports not
            // found, so the caller tries the other root.
            if (reg.GetDataType(PolicyValueName) == TRegDataType::rdInteger) {
                // Expected inverts the reading: with Expected false, a stored 0 makes the input
                // set and a 1 leaves it unset.
                result = (reg.ReadInteger(PolicyValueName) != 0) == Expected;
                found = true;
            }
            reg.CloseKey();
        }
        return found;
    } catch (const std::exception& e) {
        // While the logger is being created, this report meets the reporting guard and is dropped,
        // since the logger's file-name choice reads Portable.
        Brelvo3Logger()->LogException(e, "TOptionInputGroupPolicy.GetIsSet(" + Key +
                                             PolicyValueName + ")");
        return false;
    }
}

bool TOptionInputGroupPolicy::GetIsSet() {
    // PolicyDefault stands when neither root holds an integer or when RootOrder is neither 0 nor
    // 1, so Scheduling is set when no policy exists.
    bool result = PolicyDefault;
    if (RootOrder == 0) {
        if (!ReadGroupPolicyFromRoot(HKEY_LOCAL_MACHINE, result))
            ReadGroupPolicyFromRoot(HKEY_CURRENT_USER, result);
    } else if (RootOrder == 1) {
        if (!ReadGroupPolicyFromRoot(HKEY_CURRENT_USER, result))
            ReadGroupPolicyFromRoot(HKEY_LOCAL_MACHINE, result);
    }
    return result;
}

TOptionInputFileExists::TOptionInputFileExists(std::string fileName)
    : FileName(std::move(fileName)), Exists(::FileExists(FileName)) {}

void TOptionInputFileExists::Refresh() {
    TCustomOptionInput::Refresh();
    Exists = ::FileExists(FileName);
}

bool TOption::IsSet() {
    bool set = false;
    bool requiredMissing = false;
    for (const auto& input : FInputs) {
        const bool inputSet = input->GetIsSet();
        // Inputs are sufficient by default, so for Portable any one of the switch, the policy or
        // the marker file sets the option; an unset required input vetoes it.
        if (input->HasKind(oikSufficient) && inputSet)
            set = true;
        else if (input->HasKind(oikRequired) && !inputSet)
            requiredMissing = true;
    }
    return set && !requiredMissing;
}

TOptionInputCommandLineParameter* TOption::AddCommandLineOption(const std::string& switchName,
                                                                const std::string& description) {
    auto input = std::make_unique<TOptionInputCommandLineParameter>(switchName, description);
    auto* result = input.get();
    // The vector owns the input, and the returned pointer stays valid while the option lives,
    // because moving the unique_ptr does not move the object.
    FInputs.push_back(std::move(input));
    return result;
}

TOptionInputGroupPolicy* TOption::AddGroupPolicyOption(const std::string& key,
                                                       const std::string& valueName,
                                                       bool policyDefault, bool expected,
                                                       int32_t rootOrder) {
    auto input = std::make_unique<TOptionInputGroupPolicy>(key, valueName, policyDefault, expected,
                                                           rootOrder);
    auto* result = input.get();
    FInputs.push_back(std::move(input));
    return result;
}

TOptionInputFileExists* TOption::AddFileExistsOption(const std::string& fileName) {
    auto input = std::make_unique<TOptionInputFileExists>(fileName);
    auto* result = input.get();
    FInputs.push_back(std::move(input));
    return result;
}

TOption* TOptions::AddOption() {
    FOptions.push_back(std::make_unique<TOption>());
    return FOptions.back().get();
}

TBrelvo3Options::TBrelvo3Options() {
    Accessibility = AddOption();
    Accessibility->AddCommandLineOption(
        "accessibility", "Makes interface easier to see and navigate for visually impaired users.");
    // Accessibility asks the user root first (rootOrder 1), while Portable and Scheduling ask the
    // machine root first.
    Accessibility->AddGroupPolicyOption(Brelvo3PoliciesKey, "EnableAccessibility", false, true, 1);

    Portable = AddOption();
    Portable->AddCommandLineOption("portable", "Program will not store settings on the system.");
    Portable->AddGroupPolicyOption(Brelvo3PoliciesKey, "PortableEdition", false, true, 0);
    // Whether portable.ini exists is fixed here, on the first Brelvo3Options() call, until
    // Refresh.
    Portable->AddFileExistsOption(PortableIniFileName());

    Scheduling = AddOption();
    Scheduling->AddGroupPolicyOption(Brelvo3PoliciesKey, "EnableScheduling", true, true, 0);
}

TBrelvo3Options* Brelvo3Options() {
    if (!GOptions)
        GOptions = std::make_unique<TBrelvo3Options>();
    return GOptions.get();
}

void InitializeBrelvo3Options() {
    // Dropping the list makes the next Brelvo3Options() build it again, registering the switches
    // and checking portable.ini anew.
    GOptions.reset();
}

void FinalizeBrelvo3Options() {
    GOptions.reset();
}

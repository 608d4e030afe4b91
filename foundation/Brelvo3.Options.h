#pragma once
// Options: named yes/no switches of the program, each decided by several inputs (a command-line
// switch, a policy value in the registry store, a marker file). Only `Portable` is consulted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCommandLineParameterItem;

enum TOptionInputKind : uint32_t { oikSufficient = 0, oikRequired = 1 };
using TOptionInputKinds = uint32_t; // bit set of TOptionInputKind

constexpr TOptionInputKinds OptionInputKinds(TOptionInputKind kind) {
    return 1u << kind;
}

class TCustomOptionInput {
public:
    TCustomOptionInput() = default;
    virtual ~TCustomOptionInput() = default;
    TCustomOptionInput(const TCustomOptionInput&) = delete;
    TCustomOptionInput& operator=(const TCustomOptionInput&) = delete;

    virtual bool GetIsSet() = 0;
    // Re-evaluates what the input caches.
    virtual void Refresh() {}

    bool HasKind(TOptionInputKind kind) const { return (Kinds & OptionInputKinds(kind)) != 0; }

    TOptionInputKinds Kinds = OptionInputKinds(oikSufficient);
};

// A switch registered in the "Basic" group of the command-line catalogue.
class TOptionInputCommandLineParameter : public TCustomOptionInput {
public:
    TOptionInputCommandLineParameter(const std::string& switchName, const std::string& description);
    bool GetIsSet() override;

    TCommandLineParameterItem* Item; // owned by the catalogue
};

// A policy value, read anew on every call; the first root holding an integer decides.
class TOptionInputGroupPolicy : public TCustomOptionInput {
public:
    TOptionInputGroupPolicy(std::string key, std::string policyValueName, bool policyDefault,
                            bool expected, int32_t rootOrder)
        : Key(std::move(key)), PolicyValueName(std::move(policyValueName)),
          PolicyDefault(policyDefault), Expected(expected), RootOrder(rootOrder) {}
    bool GetIsSet() override;

    std::string Key; // ends in a backslash
    std::string PolicyValueName;
    bool PolicyDefault;
    bool Expected;
    int32_t RootOrder; // 0 = machine root first, 1 = user root first, else no root

private:
    bool ReadGroupPolicyFromRoot(int root, bool& result);
};

// A marker file, looked at when the input is created and on Refresh only.
class TOptionInputFileExists : public TCustomOptionInput {
public:
    explicit TOptionInputFileExists(std::string fileName);
    bool GetIsSet() override { return Exists; }
    void Refresh() override;

    std::string FileName;
    bool Exists = false;
};

class TOption {
public:
    // Set when at least one sufficient input is set and no required input is unset; every
    // input is asked on every call.
    bool IsSet();

    TOptionInputCommandLineParameter* AddCommandLineOption(const std::string& switchName,
                                                           const std::string& description);
    TOptionInputGroupPolicy* AddGroupPolicyOption(const std::string& key,
                                                  const std::string& valueName, bool policyDefault,
                                                  bool expected, int32_t rootOrder);
    TOptionInputFileExists* AddFileExistsOption(const std::string& fileName);

    size_t Count() const { return FInputs.size(); }
    TCustomOptionInput* Items(size_t index) const { return FInputs.at(index).get(); }

private:
    std::vector<std::unique_ptr<TCustomOptionInput>> FInputs;
};

class TOptions {
public:
    virtual ~TOptions() = default;
    TOption* AddOption();
    size_t Count() const { return FOptions.size(); }
    TOption* Items(size_t index) const { return FOptions.at(index).get(); }

private:
    std::vector<std::unique_ptr<TOption>> FOptions;
};

class TBrelvo3Options : public TOptions {
public:
    TBrelvo3Options();

    // Owned by the list.
    TOption* Accessibility;
    TOption* Portable;
    TOption* Scheduling;
};

// Created on first call (registering "accessibility" and "portable" and looking for
// "portable.ini" at that moment); freed at finalisation.
TBrelvo3Options* Brelvo3Options();

void InitializeBrelvo3Options();
void FinalizeBrelvo3Options();

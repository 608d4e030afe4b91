#pragma once
// What each of two store writers does on one store at the same time (its "copy" mode), and
// what the store holds after both ended.

#include <string>
#include <vector>

namespace SharedStore {

// Monitored by both copies from the start; each acknowledges its own half of its breaches.
inline const char* Shared = "shared@example.com";
inline constexpr int Rounds = 150;
inline const char* Copies[] = {"a", "b"};

inline int Half(const std::string& copy) {
    return copy == "a" ? 0 : 1;
}
// The shared account's breaches: two per round, "S<n>" (derived test data).
inline std::string BreachName(int n) {
    return "S" + std::to_string(n);
}
inline std::string SharedAnswer() {
    std::string body = "[";
    for (int n = 0; n < 2 * Rounds; ++n)
        body += std::string(n ? "," : "") + R"({"Name":")" + BreachName(n) +
                R"(","Title":"T","BreachDate":"2020-01-01","ModifiedDate":"2020-01-02T00:00:00Z",)"
                R"("PwnCount":10})";
    return body + "]";
}
inline std::string BreachKey(int n) {
    return std::string(Shared) + "-" + BreachName(n) + "-2020-01-02-00-00-00";
}

// Round i: the copy adds its account i and acknowledges breach 2i + its half. Then it removes
// its accounts of even rounds and the acknowledgements of rounds divisible by three, and adds
// an account the service fails for, which its end names as unanswered.
inline std::string Own(const std::string& copy, int round) {
    return copy + "-" + std::to_string(round) + "@example.com";
}
inline std::string Owed(const std::string& copy) {
    return copy + "-owed@example.com";
}
inline bool AccountKept(int round) {
    return round % 2 != 0;
}
inline bool AcknowledgementKept(int round) {
    return round % 3 != 0;
}

inline std::vector<std::string> ExpectedAccounts() {
    std::vector<std::string> accounts = {Shared};
    for (const std::string copy : Copies) {
        for (int i = 0; i < Rounds; ++i)
            if (AccountKept(i))
                accounts.push_back(Own(copy, i));
        accounts.push_back(Owed(copy));
    }
    return accounts;
}
inline std::vector<std::string> ExpectedKeys() {
    std::vector<std::string> keys;
    for (const std::string copy : Copies)
        for (int i = 0; i < Rounds; ++i)
            if (AcknowledgementKept(i))
                keys.push_back(BreachKey(2 * i + Half(copy)));
    return keys;
}
inline std::vector<std::string> ExpectedUnanswered() {
    std::vector<std::string> keys;
    for (const std::string copy : Copies)
        keys.push_back("email:" + Owed(copy));
    return keys;
}

} // namespace SharedStore

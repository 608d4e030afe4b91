#pragma once
// What the store writer saves in each round, and how a test tells a whole generation from a
// torn one.

#include <string>
#include <vector>

namespace StoreGenerations {

inline const char* Account = "kill@example.com";
inline const char* OlderList = "hibp/breaches_v2_2024-11-21.json";
inline const char* NewerList = "hibp/breaches_v2_2024-11-23.json";

inline constexpr int UsernameCount = 20;
inline constexpr int KeyCount = 1500; // makes reg.xml large enough that kills land mid-write

inline std::vector<std::string> Usernames(int generation) {
    std::vector<std::string> names;
    for (int i = 0; i < UsernameCount; ++i)
        names.push_back("user " + std::to_string(i) + " g" + std::to_string(generation));
    return names;
}

inline std::vector<std::string> Keys(int generation) {
    std::vector<std::string> keys;
    for (int i = 0; i < KeyCount; ++i)
        keys.push_back("someone@example.com-Breach" + std::to_string(i) + "-2024-11-21-00-00-0" +
                       std::to_string(generation % 10) + "-g" + std::to_string(generation));
    return keys;
}

// Between 1 and 7 breach records named "G<generation>-<n>" (derived test data).
inline int CacheRecordCount(int generation) {
    return generation % 7 + 1;
}
inline std::string CacheAnswer(int generation) {
    std::string body = "[";
    for (int i = 0; i < CacheRecordCount(generation); ++i)
        body += std::string(i ? "," : "") + R"({"Name":"G)" + std::to_string(generation) + "-" +
                std::to_string(i) +
                R"(","Title":"T","BreachDate":"2020-01-01","ModifiedDate":"2020-01-02T00:00:00Z",)"
                R"("PwnCount":10,"Description":")" +
                std::string(2000, 'x') + R"(","DataClasses":["Email addresses"]})";
    return body + "]";
}

} // namespace StoreGenerations

#pragma once
// Vocabulary of the debug logger and the process-wide registry of its handlers.
//
// The registry has no lock: handlers are registered and removed during unit initialisation and
// finalisation, when no other thread logs.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

enum TDebugDirection : uint8_t { dEnter, dLeave, dError, dMessage, dWarning };
enum TDebugType : uint8_t {
    dtNone,
    dtProcess,
    dtThread,
    dtMethod,
    dtUnitConstructor,
    dtUnitDestructor,
    dtVariable
};
// Higher means more important.
using TDebugLevel = uint8_t;

// Arguments of a debug record; always empty in this program.
using TDebugArguments = std::vector<std::string>;

// Receives each finished debug line (UTF-8).
using TDebugLogLineHandler = void (*)(const std::string& line);
// Receives the parts of each line; `object` is the exception the line is about, or null.
using TDebugLogDataHandler = void (*)(TDebugDirection direction, TDebugType kind,
                                      const std::exception* object, const std::string& text,
                                      const TDebugArguments& arguments);

// Appended without a test for duplicates.
void RegisterDebugLogLineHandler(TDebugLogLineHandler handler);
void RegisterDebugLogDataHandler(TDebugLogDataHandler handler);
// Remove every registration; the last handler moves into a freed place, so order may change.
void RemoveDebugLogLineHandler(TDebugLogLineHandler handler);
void RemoveDebugLogDataHandler(TDebugLogDataHandler handler);
// Call every handler in registration order.
void SendDebugLogLineToHandlers(const std::string& line);
void SendDebugLogDataToHandlers(TDebugDirection direction, TDebugType kind,
                                const std::exception* object, const std::string& text,
                                const TDebugArguments& arguments);

// Enabled debug outputs, a bit set; the log-file output is the only one.
constexpr uint8_t DebugOutputLogFile = 4;
uint8_t DebugOutputs();
void SetDebugOutputs(uint8_t value);

void InitializeKalvumDebugConsts();
void FinalizeKalvumDebugConsts();

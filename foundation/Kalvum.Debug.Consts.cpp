/*
 * Keeps the debug logger's two handler lists and the bit set of enabled outputs. Both lists live
 * in one heap block, created by the first register or remove call. The send functions never create
 * that block, so sending before any registration does nothing. Initialise and finalise both drop
 * the block and every registration in it.
 */
#include "Kalvum.Debug.Consts.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

struct THandlerData {
    std::vector<TDebugLogLineHandler> LineHandlers;
    std::vector<TDebugLogDataHandler> DataHandlers;
};

std::unique_ptr<THandlerData> GHandlerData;
// Atomic, so a reader on any thread sees a whole byte. Setting a bit still takes a separate load
// and store.
std::atomic<uint8_t> GDebugOutputs{0};

THandlerData& HandlerData() {
    if (!GHandlerData)
        GHandlerData = std::make_unique<THandlerData>();
    return *GHandlerData;
}

// Removes every occurrence, scanning from the end and moving the last entry into each gap.
template <typename T> void RemoveHandler(std::vector<T>& handlers, T handler) {
    // i-- > 0 walks from size-1 down to 0. Moving the back entry into slot i brings in only
    // entries already checked, so none is missed. For example, removing a from [a,b,a]: at i=2 it
    // pops, at i=1 b stays, and at i=0 b moves in, leaving [b].
    for (size_t i = handlers.size(); i-- > 0;) {
        if (handlers[i] != handler)
            continue;
        if (i != handlers.size() - 1)
            handlers[i] = handlers.back();
        handlers.pop_back();
    }
}

} // namespace

void RegisterDebugLogLineHandler(TDebugLogLineHandler handler) {
    HandlerData().LineHandlers.push_back(handler);
}

void RegisterDebugLogDataHandler(TDebugLogDataHandler handler) {
    HandlerData().DataHandlers.push_back(handler);
}

void RemoveDebugLogLineHandler(TDebugLogLineHandler handler) {
    RemoveHandler(HandlerData().LineHandlers, handler);
}

void RemoveDebugLogDataHandler(TDebugLogDataHandler handler) {
    RemoveHandler(HandlerData().DataHandlers, handler);
}

void SendDebugLogLineToHandlers(const std::string& line) {
    if (!GHandlerData)
        return;
    // Index, not iterator: a handler may register another one meanwhile.
    const auto& handlers = GHandlerData->LineHandlers;
    // size() is read on each pass, so a handler appended during the loop is also called in this
    // round.
    for (size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i])
            handlers[i](line);
}

void SendDebugLogDataToHandlers(TDebugDirection direction, TDebugType kind,
                                const std::exception* object, const std::string& text,
                                const TDebugArguments& arguments) {
    if (!GHandlerData)
        return;
    const auto& handlers = GHandlerData->DataHandlers;
    for (size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i])
            handlers[i](direction, kind, object, text, arguments);
}

uint8_t DebugOutputs() {
    return GDebugOutputs.load();
}
void SetDebugOutputs(uint8_t value) {
    GDebugOutputs.store(value);
}

void InitializeKalvumDebugConsts() {
    // Drops handlers left over from an earlier run and clears every output bit.
    GHandlerData.reset();
    GDebugOutputs.store(0);
}

void FinalizeKalvumDebugConsts() {
    GHandlerData.reset();
}

/*
 * Turns an account's look-up state into the texts shown for it: a count cell and a one-sentence
 * hint. The texts are translatable resource strings, each registered under its name prefixed with
 * "Helmvane.UI.AccountState." on first use.
 */
#include "Helmvane.UI.AccountState.h"

#include "Kalvum.ResourceStrings.h"

namespace {

// Each expansion defines a function whose static reference is set by its first call, so each
// string is registered lazily and once.
#define ACCOUNT_STATE_RS(name, text)                                                               \
    const TResourceString& name() {                                                                \
        static const TResourceString& s = ResourceString("Helmvane.UI.AccountState." #name, text); \
        return s;                                                                                  \
    }

ACCOUNT_STATE_RS(rsNotAvailable, "n/a")
ACCOUNT_STATE_RS(rsWaitingMark, "\u2026")
ACCOUNT_STATE_RS(rsWaiting, "Waiting for the breach service's answer.")
ACCOUNT_STATE_RS(rsRefreshing, "Asking the breach service for a newer answer.")
ACCOUNT_STATE_RS(rsFailed, "The last look-up failed: %0:s.")
ACCOUNT_STATE_RS(rsFailedShowingSaved,
                 "The last look-up failed: %0:s; the breaches shown are those of the last answer.")
ACCOUNT_STATE_RS(rsNotSaved, "The last answer could not be saved; it is asked for again at the "
                             "next start.")

#undef ACCOUNT_STATE_RS

} // namespace

std::string AccountCountText(const THelmvaneAccount& account, size_t count) {
    if (account.HasAnswer())
        return std::to_string(count);
    // Without an answer, a look-up under way shows the waiting mark and anything else shows the
    // not-available text.
    return account.LookingUp() ? rsWaitingMark().Text() : rsNotAvailable().Text();
}

std::string AccountStateHint(const THelmvaneAccount& account) {
    if (account.LookingUp())
        return account.HasAnswer() ? rsRefreshing().Text() : rsWaiting().Text();
    // With no recorded failure, the hint is empty unless the last save failed.
    if (account.LastFailure().Status == lasUnknown)
        return account.SaveFailed() ? rsNotSaved().Text() : std::string();
    // One sentence: what failed and why, and what is shown instead.
    return FormatResourceString(account.HasAnswer() ? rsFailedShowingSaved() : rsFailed(),
                                {DownloadFailureReason(account.LastFailure().Outcome)});
}

#pragma once
// How the screens tell what is known of an account: its count once the service answered (now
// or in an earlier run), "…" while its first answer is awaited, "n/a" when none came, and why.

#include "Helmvane.Controller.Direct.h"

#include <string>

// `count` when the account has an answer; else the waiting or the unknown mark.
std::string AccountCountText(const THelmvaneAccount& account, size_t count);
// A sentence for the account's tooltip: why its last look-up failed, that its answer is
// awaited, or that its answer could not be saved; empty when its answer is in and saved.
std::string AccountStateHint(const THelmvaneAccount& account);

#pragma once
// Opening a link in the default browser. The GUI installs the real opener; tests install their
// own to see which link would open.

#include <functional>
#include <string>

void SetOpenURLHook(std::function<bool(const std::string&)> hook);
// False when no opener is installed or it refused the link.
bool OpenURL(const std::string& url);

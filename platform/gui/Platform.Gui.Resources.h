#pragma once
// Embedded resources: a resource of type X named N is the Qt resource ":/X/N".

#include "Platform.Exceptions.h"

#include <QByteArray>
#include <string>

BRELVO_DECLARE_EXCEPTION(EResNotFound, Exception, "Platform.Gui.Resources");

bool ResourceExists(const std::string& type, const std::string& name);
// The resource's bytes; raises EResNotFound when it does not exist.
QByteArray LoadResourceData(const std::string& type, const std::string& name);

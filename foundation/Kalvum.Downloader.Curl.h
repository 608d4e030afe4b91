#pragma once
// libcurl, loaded when the first request needs it rather than with the program: its library and
// the thirty-odd libraries it pulls in (TLS, LDAP, SSH, Kerberos) would otherwise be mapped
// before the first window is painted. The curl_* functions the program calls are defined in this
// unit and forward to the library once it is loaded.

#include <string>

// Loads the library on the first call; empty when it is loaded, else why it could not be.
const std::string& CurlLibraryError();

#pragma once
// The program's settings as stored, read and written by the tests past the program's windows.
#include <gtest/gtest.h>

#include <string>

#include "foundation/MvRegistryTools.h"
#include "platform/Registry.h"

// A value of the program's settings as stored, "<missing>" where there is none.
inline std::string Stored(const char* section, const char* ident)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    return ini.ReadString(section, ident, "<missing>");
}

// Written as another instance of the program (or the user) writes it, past what this process
// remembers of the store.
inline void Store(const char* section, const char* ident, const std::string& value)
{
    ASSERT_TRUE(platform::RegistryKey(GetAppRegistryKey()).Write(section, ident, value));
}

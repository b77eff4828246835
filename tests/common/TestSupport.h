#pragma once
#include <filesystem>
#include <string>

namespace vt::test {

// The fresh folder this test process got for HOME, XDG_CONFIG_HOME and XDG_DATA_HOME.
const std::filesystem::path& TempRoot();

// A new empty folder below TempRoot().
std::filesystem::path MakeTempDir(const std::string& name);

// Whole file as bytes / write bytes.
std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

// Folder of the shipped data files in the source tree.
std::filesystem::path SourceDataDir();

// Sets up the environment; called by the test mains before anything else.
void InitTestEnvironment();
void CleanupTestEnvironment();

} // namespace vt::test

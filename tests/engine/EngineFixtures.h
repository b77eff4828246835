#pragma once
#include "engine/MvRefrig.h"

#include <filesystem>
#include <string>

namespace enginetest {

// One rdf section holding every field of the record (17 significant digits).
std::string RdfSection(const std::string& Name, const engine::TRefrigData& Data);

// A data file in a fresh folder: [R22] with the built-in record, then Extra appended.
std::filesystem::path WriteDataFile(const std::string& Folder, const std::string& Extra = "");

// Points the shared data folder at a fixture file with the full R22 record and opens the
// process-wide library on it.
engine::TRefrigLib& UseFixtureLibrary(const std::string& Extra = "");

} // namespace enginetest

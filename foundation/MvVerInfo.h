#pragma once
// Version information of a program file, served from the record compiled into the program.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/VersionRecord.h"

class EVerInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ENoVerInfoError : public EVerInfoError {
public:
    using EVerInfoError::EVerInfoError;
};
class eNoFixeVerInfo : public EVerInfoError {
public:
    using EVerInfoError::EVerInfoError;
};

enum TVerInfoKey {
    viCompanyName, viFileDescription, viFileVersion, viInternalName, viLegalCopyright,
    viLegalTrademarks, viOriginalFilename, viProductName, viProductVersion, viComments
};

class TVerInfoRes {
public:
    // Throws ENoVerInfoError "No Version Info Available." for a file without version info,
    // EVerInfoError "Cannot obtain version info." / "No language info." and eNoFixeVerInfo
    // "No fixed file info" for a damaged one.
    explicit TVerInfoRes(const std::string& FileName);

    void GetFileVersion(std::string& Text) const; // "major.minor.release.build"
    std::string FileVersion() const;
    void GetProductName(std::string& Text) const;
    std::string ProductName() const;
    // String value by key; empty when missing.
    void GetVersionString(TVerInfoKey Index, std::string& Value) const;
    const std::vector<std::string>& Flags() const { return FFlags; }
    const std::string& FileName() const { return FFileName; }

private:
    platform::VersionRecord FRecord;
    std::vector<std::string> FFlags;
    std::string FFileName;
};

const char* VerInfoKeyName(TVerInfoKey Index);

void GetFileVersionText(const std::string& FileName, std::string& Text);
void GetProductVersionText(const std::string& FileName, std::string& Text);
// The running program's "Vantrel 1.0.0.0" (product name, blank, file version).
std::string GetProductVersionText();

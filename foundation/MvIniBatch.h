#pragma once
// Settings and data files written key by key (TIniFile, TRegistryIniFile) are rewritten whole for
// every key; a batch gathers the writes of one moment into one rewrite of each file.
#include <memory>

namespace platform {
class ProfileWriteBatch;
}

// Gathers the writes of this thread to key-by-key files so that each file is rewritten once, at
// Commit, with every change (see platform::ProfileWriteBatch). Commit raises EIniFileException
// "Unable to write to %s" when a file could not be written. Left by an exception, it writes what
// it holds and raises nothing.
class TIniWriteBatch {
public:
    TIniWriteBatch();
    ~TIniWriteBatch();
    TIniWriteBatch(const TIniWriteBatch&) = delete;
    TIniWriteBatch& operator=(const TIniWriteBatch&) = delete;
    void Commit();

private:
    std::unique_ptr<platform::ProfileWriteBatch> FBatch;
};

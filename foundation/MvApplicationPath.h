#pragma once
// The program folder and the shared data folder, both with trailing '/'.
//  ApplicationDir: the executable's folder when it is writable; otherwise
//                  $XDG_DATA_HOME/Morvane/Vantrel/ (default ~/.local/share/...), seeded with the
//                  data files installed beside the executable.
//  SharedDataDir:  GetCommonFilesDir + "Morvane/", i.e. <bin>/../share/Morvane/.
// Worked out on first use; the setters fix them (tests, or a program that knows better).
#include <string>

const std::string& ApplicationDir();
const std::string& SharedDataDir();
void SetApplicationDir(const std::string& Dir); // a trailing '/' is added when missing
void SetSharedDataDir(const std::string& Dir);
// The program folder for an executable in ExeDir (with trailing '/'), seeding the user's copy
// when ExeDir is not writable.
std::string ApplicationDirFor(const std::string& ExeDir);
// Works both out again from the executable (forgets the setters).
void InitApplicationPaths();

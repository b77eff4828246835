#pragma once
// The file named on the program's command line.
#include <QStringList>
#include <string>

// "" without parameters; otherwise the parameters after the program's name joined with one
// blank each (a path with blanks that the shell split comes back whole), expanded to a full
// path from the current folder. The result is the file name's bytes as the file system takes them.
std::string GetCommandLineFileName(const QStringList& Arguments);
// The same for the running program's arguments.
std::string GetCommandLineFileName();

// The file named on the program's command line.
#include "inipad/MvCommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::string GetCommandLineFileName(const QStringList& Arguments)
{
    if (Arguments.size() < 2) return {};
    const QString joined = Arguments.mid(1).join(QLatin1Char(' '));
    if (joined.isEmpty()) return {};
    // A full path with "." and ".." folded away, without resolving links (the file may not exist).
    const QString full = QDir::cleanPath(QFileInfo(joined).absoluteFilePath());
    return QFile::encodeName(full).toStdString();
}

std::string GetCommandLineFileName() { return GetCommandLineFileName(QCoreApplication::arguments()); }

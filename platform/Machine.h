#pragma once
// Machine-wide values that the program once read from the local machine's registry
// and the shell: the registered user, the common files folder, file type descriptions,
// the running program's file. Tests may replace the machine values.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Full path of the running executable (from /proc/self/exe).
std::string ExecutablePath();
// Folder of the running executable, with trailing '/'.
std::string ExecutableDir();
// The user's home folder, with trailing '/': $HOME, else the one the password database gives the
// account; empty when neither names an absolute folder.
std::string HomeFolder();
// True when the user's files may be kept in dir: it is a folder the user owns (a link to one
// only when the link is the user's too), or it does not exist yet and the nearest folder above it
// that does is the user's. Folders of other accounts and shared ones such as /tmp are refused.
bool IsOwnFolder(const std::string& dir);
// True unless dir is a folder (or a link to one) that is not the user's own: also where a file
// stands in the way of it, as nothing can be written below a file (such writes fail by themselves).
bool IsNoForeignFolder(const std::string& dir);
// root + sub (a relative folder path with trailing '/') when root is the user's own (IsOwnFolder)
// and no folder below it down to root + sub is foreign (IsNoForeignFolder; one not made yet counts
// as the nearest one above it); else empty. A folder of one's own may hold a folder of another
// account, or a link into a folder everyone may write in: what is written there is not the user's.
std::string OwnSubFolder(const std::string& root, std::string_view sub);
// $<envName> when it names an absolute folder, else <home>/<underHome>, with trailing '/'; empty
// when there is no home folder or the folder is not the user's own (see IsOwnFolder).
std::string OwnUserFolder(const char* envName, std::string_view underHome);
// The user's data folder: $XDG_DATA_HOME (else <home>/.local/share), with trailing '/'; empty
// when there is no home folder or the folder is not the user's own (see IsOwnFolder).
std::string DataHome();

// A machine value by key path and name, e.g. ("Software\Microsoft\Windows NT\CurrentVersion",
// "RegisteredOwner"). The built-in answers:
//   ...Windows NT\CurrentVersion "RegisteredOwner": the account's full name (GECOS), else login name
//   ...Windows NT\CurrentVersion "RegisteredOrganization": none
//   ...Windows\CurrentVersion "CommonFilesDir": <bin>/../share (no trailing '/')
std::optional<std::string> MachineValue(std::string_view keyPath, std::string_view name);

using MachineValueProvider = std::function<std::optional<std::string>(std::string_view keyPath, std::string_view name)>;
// Replaces the built-in answers (tests); an empty function restores them.
void SetMachineValueProvider(MachineValueProvider provider);

// The account's full name from the password database, else the login name.
std::string AccountFullName();

// Description of a file type by extension (".ini"); empty when unknown.
std::string FileTypeDescription(std::string_view extension);

} // namespace platform

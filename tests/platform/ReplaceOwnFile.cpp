// Run by the machine tests in a copy of their own: replaces its own file, as an update or a
// rebuild does while a program runs, and prints the path the program then gives for itself.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/Machine.h"

int main()
{
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || std::remove(self.c_str()) != 0) {
        std::perror("cannot remove its own file");
        return 1;
    }
    std::ofstream(self) << "new build";
    std::printf("PATH=%s\n", platform::ExecutablePath().c_str());
    return 0;
}

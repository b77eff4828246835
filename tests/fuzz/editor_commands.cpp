// Feeds arbitrary bytes to the editor control as an edit script (options, then commands, moves,
// selections in every mode, pastes, cuts and clicks) and checks that every command that changed
// the text is undone exactly (text, caret, selection) and redone to the same text.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/editor/EditScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The editor measures fonts: it needs the application's GUI (offscreen is enough).
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "editor_commands";
        static char* argv[] = {name, nullptr};
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static auto* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    const std::string fault = edit_script::TScript(std::string_view(reinterpret_cast<const char*>(data), size)).Run();
    if (!fault.empty()) {
        std::fprintf(stderr, "edit script fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}

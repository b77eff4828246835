// The file name from the command line: parameters joined with blanks, a full path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>

#include "inipad/MvCommandLine.h"
#include "tests/common/TestSupport.h"

// Each case lists the parameters as the program receives them: the program's own name first, which
// is dropped, then the pieces that are joined with single blanks.
TEST(MvCommandLine, ParametersJoinedAndExpanded)
{
    // Relative names are expected to come back made absolute against this folder.
    const std::string cwd = QDir::currentPath().toStdString();
    struct Case {
        QStringList args;
        std::string name;
    };
    // The cases cover no parameters, an empty parameter, pieces joined with blanks, "." and ".."
    // steps and doubled slashes removed, and a non-ASCII name returned as UTF-8 bytes.
    const Case cases[] = {
        {{}, ""},
        {{"vantrel"}, ""},
        {{"vantrel", ""}, ""},
        {{"vantrel", "/data/Tubes.ini"}, "/data/Tubes.ini"},
        {{"vantrel", "/data/my", "tubes/Tubes.ini"}, "/data/my tubes/Tubes.ini"},
        {{"vantrel", "/a", "b", "c.ini"}, "/a b c.ini"},
        {{"vantrel", "Tubes.ini"}, cwd + "/Tubes.ini"},
        {{"vantrel", "sub/../Tubes.ini"}, cwd + "/Tubes.ini"},
        {{"vantrel", "/data/./x//Tubes.ini"}, "/data/x/Tubes.ini"},
        {{"vantrel", "/data/K\u00e4lte.ini"}, "/data/K\xC3\xA4lte.ini"},
    };
    for (const Case& c : cases) {
        // The pieces are joined with '|' so the trace shows where a blank lies inside a piece.
        SCOPED_TRACE(c.args.join('|').toStdString());
        EXPECT_EQ(GetCommandLineFileName(c.args), c.name);
    }
}

TEST(MvCommandLine, HalvesOfAPathWithABlankNameTheFile)
{
    const std::filesystem::path dir = vt::test::MakeTempDir("cmd") / "my tubes";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "Tubes file.ini";
    std::ofstream(file) << "[Set]\n";
    // The shell split the path at its blanks; the parameters are the pieces.
    const QString path = QString::fromStdString(file.string());
    QStringList args{"vantrel"};
    args += path.split(' ');
    // The program name plus three pieces; any blank in the temporary folder's own path would give
    // more pieces and stop the test here.
    ASSERT_EQ(args.size(), 4);
    const std::string name = GetCommandLineFileName(args);
    EXPECT_EQ(name, file.string());
    EXPECT_TRUE(std::filesystem::exists(name));
}

// The report preview on a high-density screen (scale factors 1.5 and 2): the page shown is as
// large as at scale 1 and drawn for the screen's pixel ratio, a margin dragged by the mouse lands
// where it lands at scale 1, and the GIF export is the same file. The scale is fixed when a
// program starts, so each scale runs in a child process of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/common/TestSupport.h"

namespace {

struct TPreviewAtScale {
    std::map<std::string, std::string> Facts;
    std::string Gif;
    QImage Grab, Shown;
};

TPreviewAtScale RunAt(const std::string& scale)
{
    TPreviewAtScale result;
    const std::filesystem::path dir = vt::test::MakeTempDir("scale-" + scale);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", QString::fromStdString(scale));
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" VT_PREVIEW_SCALE_SCREEN);
    child.setProcessEnvironment(env);
    child.start(VT_PREVIEW_SCALE_CHILD, {QString::fromStdString(dir.string()), VT_DATA_DIR});
    EXPECT_TRUE(child.waitForFinished(120000)) << "the child hangs";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    std::istringstream lines(vt::test::ReadFileBytes(dir / "facts.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos) result.Facts[line.substr(0, space)] = line.substr(space + 1);
    }
    result.Gif = vt::test::ReadFileBytes(dir / "Report.gif");
    result.Grab = QImage(QString::fromStdString((dir / "grab.png").string())).convertToFormat(QImage::Format_RGB32);
    result.Shown = QImage(QString::fromStdString((dir / "shown.png").string())).convertToFormat(QImage::Format_RGB32);
    return result;
}

std::string DeviceSize(const std::string& logical, double ratio)
{
    const auto x = logical.find('x');
    const int w = std::stoi(logical.substr(0, x)), h = std::stoi(logical.substr(x + 1));
    return std::to_string(static_cast<int>(std::ceil(w * ratio))) + "x" + std::to_string(static_cast<int>(std::ceil(h * ratio)));
}

} // namespace

TEST(PreviewOnAHighDensityScreen, ThePageIsAsLargeAsAtScaleOneSharpAndExportedAlike)
{
    const TPreviewAtScale one = RunAt("1");
    ASSERT_EQ(one.Facts.count("messages"), 1u) << "the child wrote its facts";
    ASSERT_FALSE(one.Gif.empty());
    for (const std::string scale : {"1.5", "2"}) {
        SCOPED_TRACE("scale " + scale);
        const TPreviewAtScale at = RunAt(scale);
        ASSERT_EQ(at.Facts.count("messages"), 1u) << "the child wrote its facts";
        const double ratio = std::stod(scale);
        ASSERT_EQ(at.Facts.at("ratio"), scale) << "the screen's pixel ratio";
        // The same page in the same (logical) pixels, at actual size and as a whole page.
        for (const char* key : {"page", "pixelsPerCm", "actualShown", "fullShown", "messages"})
            EXPECT_EQ(at.Facts.at(key), one.Facts.at(key)) << key;
        // Drawn for the screen: as many pixels as the screen has there, none scaled up.
        EXPECT_EQ(at.Facts.at("actualImageRatio"), scale);
        EXPECT_EQ(at.Facts.at("actualImage"), DeviceSize(at.Facts.at("actualShown"), ratio));
        EXPECT_EQ(at.Facts.at("fullImage"), DeviceSize(at.Facts.at("fullShown"), ratio));
        ASSERT_FALSE(at.Grab.isNull());
        EXPECT_EQ(at.Grab.size(), at.Shown.size());
        EXPECT_TRUE(at.Grab == at.Shown) << "the screen shows the picture one pixel to one";
        // The mouse drags a margin or stop by the same distance on the page.
        for (const char* key : {"leftMargin", "mX1", "topMargin"}) EXPECT_EQ(at.Facts.at(key), one.Facts.at(key)) << key;
        EXPECT_TRUE(at.Gif == one.Gif) << "the GIF export differs from the one at scale 1";
    }
}

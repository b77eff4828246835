// The program quits while the mail program still shows its compose window: the mail program is
// left running, and nothing is saved or shown as if the hand-over had failed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "platform/Mail.h"
#include "platform/Seams.h"
#include "tests/common/TestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

bool WaitForFile(const fs::path& file)
{
    QElapsedTimer t;
    t.start();
    while (!fs::exists(file) && t.elapsed() < 10000) QThread::msleep(20);
    return fs::exists(file);
}

} // namespace

TEST(MailQuit, QuittingLeavesTheMailProgramRunningAndSavesNothing)
{
    const fs::path dir = vt::test::MakeTempDir("mailer");
    // A mail program whose compose window stays open for a while, then closes normally.
    const fs::path script = dir / "mailer";
    vt::test::WriteFileBytes(script, "#!/bin/sh\ntouch '" + (dir / "started").string() + "'\nsleep 2\ntouch '" +
                                         (dir / "ended").string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    SetMailProgram(script.string());
    std::vector<std::string> messages;
    SetMessageHandler([&messages](const MessageRequest& r) {
        messages.push_back(r.text);
        return mrOK;
    });
    std::vector<int> results;
    {
        int argc = 1;
        char name[] = "vantrel";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        MailMessage m;
        m.subject = "Report...";
        m.noteText = "text";
        HandOverMail(m, true, [&results](int r) { results.push_back(r); });
        // Quit as File > Exit does, once the compose window is up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (fs::exists(dir / "started")) QCoreApplication::quit();
        });
        poll.start(20);
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
        QCoreApplication::exec();
        ASSERT_TRUE(fs::exists(dir / "started"));
    }
    EXPECT_TRUE(results.empty()) << results.front();
    EXPECT_TRUE(messages.empty()) << messages.front();
    std::error_code ec;
    EXPECT_FALSE(fs::exists(MailFolder(), ec) && !fs::is_empty(MailFolder(), ec)) << "a copy was saved";
    // The user's compose window is not taken away: the mail program ends on its own.
    EXPECT_TRUE(WaitForFile(dir / "ended"));
    SetMessageHandler(nullptr);
    SetMailProgram({});
}

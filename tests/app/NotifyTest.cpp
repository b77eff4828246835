// Exceptions never cross the event loop: the application object shows their text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppMain.h"
#include "platform/Seams.h"

namespace {
// Thrower throws from event() only for a user event and hands every other event to QObject, so the
// exception starts inside event delivery itself.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) throw std::runtime_error("List index out of bounds (7)");
        return QObject::event(e);
    }
};
} // namespace

TEST(VantrelApplication, ShowsTheTextOfAnEscapedException)
{
    int argc = 1;
    char name[] = "vantrel";
    char* argv[] = {name, nullptr};
    TVantrelApplication app(argc, argv);
    EXPECT_EQ(QCoreApplication::applicationName(), "Vantrel");
    std::vector<std::pair<std::string, std::string>> shown;
    // Each message's title and text are recorded and answered with OK, so no dialog waits for a
    // user.
    platform::SetMessageHandler([&shown](const platform::MessageRequest& r) {
        shown.emplace_back(r.title, r.text);
        return platform::mrOK;
    });
    Thrower target;
    QEvent sent(QEvent::User);
    // Sent directly, the event is delivered at once; the application object catches the exception,
    // so sendEvent reports it as not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &sent));
    // The posted copy goes through the event loop instead; processEvents delivers it, which makes
    // the second recorded message.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [title, text] : shown) {
        EXPECT_EQ(title, "Vantrel");
        EXPECT_EQ(text, "List index out of bounds (7)");
    }
    // Numbers keep "." whatever the user's locale.
    EXPECT_EQ(std::to_string(1.5).substr(0, 3), "1.5");
    // Clearing the handler keeps the lambda, which holds a reference to a local vector, from
    // running after the test ends.
    platform::SetMessageHandler(nullptr);
}

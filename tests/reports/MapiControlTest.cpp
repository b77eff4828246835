// The simple mail sender: the records it hands over and the event each outcome fires.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>

#include "platform/Mail.h"
#include "platform/Seams.h"
#include "reports/MapiControl.h"
#include "tests/common/TestSupport.h"

using namespace platform;

namespace {

// Takes the hand-over instead of the mail program and answers with `Result`.
class FakeMail : public ::testing::Test {
protected:
    // Installs a mail handler that records each message and its dialog flag. If Answer holds a
    // value, the completion callback runs at once with it. Otherwise the callback is kept in
    // Pending, so a test can deliver the outcome later.
    void SetUp() override
    {
        SetMailHandler([this](const MailMessage& m, bool showDialog, MailDone done) {
            Sent.push_back(m);
            Dialogs.push_back(showDialog);
            if (Answer) done(*Answer);
            else Pending = std::move(done);
        });
    }
    void TearDown() override
    {
        // Clears all three seams so that no handler, mail program path or message handler set by
        // one test carries over into the next.
        SetMailHandler(nullptr);
        SetMailProgram({});
        SetMessageHandler(nullptr);
    }

    // Counts the events of `c`.
    void Watch(TMapiControl& c)
    {
        // Each handler first checks that the sender passed back is the watched control. It then
        // records a string, so tests compare the exact sequence of events.
        c.OnSuccess = [this, &c](TMapiControl* s) {
            EXPECT_EQ(s, &c);
            Events.push_back("success");
        };
        c.OnUserAbort = [this, &c](TMapiControl* s) {
            EXPECT_EQ(s, &c);
            Events.push_back("abort");
        };
        // The error event text carries the code. For example, the cases below expect
        // mailAttachmentNotFound to give "error 11".
        c.OnMapiError = [this, &c](TMapiControl* s, int code) {
            EXPECT_EQ(s, &c);
            Events.push_back("error " + std::to_string(code));
        };
    }

    // Starts at mailSuccess, so by default every send completes within SendMail. Resetting it to
    // empty keeps the callback in Pending instead.
    std::optional<int> Answer = mailSuccess;
    // Holds only the latest deferred callback; each new send replaces it.
    MailDone Pending;
    std::vector<MailMessage> Sent;
    std::vector<bool> Dialogs;
    std::vector<std::string> Events;
};

} // namespace

TEST_F(FakeMail, RecipientsGoMainThenCopyThenBlindCopyEachInListOrder)
{
    TMapiControl c;
    c.Subject = "Vantrel";
    c.Body = "Text";
    c.FromName = "Me";
    c.FromAdress = "me@example.org";
    // The lists are set in the reverse of their expected order, so the order of the recipients
    // must come from their class and not from the order of assignment.
    c.BlindCopyTo = {"b1@example.org", "b2@example.org"};
    c.CopyTo = {"c1@example.org"};
    c.Recipients = {"r1@example.org", "r2@example.org"};
    c.SendMail();
    ASSERT_EQ(Sent.size(), 1u);
    const MailMessage& m = Sent[0];
    EXPECT_EQ(m.subject, "Vantrel");
    EXPECT_EQ(m.noteText, "Text");
    EXPECT_EQ(m.originator.recipClass, mailOrig);
    EXPECT_EQ(m.originator.name, "Me");
    EXPECT_EQ(m.originator.address, "me@example.org");
    const std::vector<std::pair<int, std::string>> expected = {{mailTo, "r1@example.org"},  {mailTo, "r2@example.org"},
                                                               {mailCc, "c1@example.org"},  {mailBcc, "b1@example.org"},
                                                               {mailBcc, "b2@example.org"}};
    ASSERT_EQ(m.recipients.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m.recipients[i].recipClass, expected[i].first) << i;
        EXPECT_EQ(m.recipients[i].name, expected[i].second) << i;
        // The name keeps the bare entry, while the address gets an "SMTP:" prefix.
        EXPECT_EQ(m.recipients[i].address, "SMTP:" + expected[i].second) << i;
    }
    EXPECT_FALSE(Dialogs[0]); // ShowDialog is off by default
}

TEST_F(FakeMail, AddressAlreadyCarryingThePrefixGetsItOnce)
{
    // The prefix counts as present only with its colon, in either case. "smtp:" is left as it is,
    // while "SMTPa@..." has no colon and still gets "SMTP:" added.
    const std::pair<const char*, const char*> cases[] = {{"a@example.org", "SMTP:a@example.org"},
                                                         {"SMTP:a@example.org", "SMTP:a@example.org"},
                                                         {"smtp:a@example.org", "smtp:a@example.org"},
                                                         {"SMTPa@example.org", "SMTP:SMTPa@example.org"}};
    for (const auto& [entry, address] : cases) {
        // A fresh control each time; Sent.back() is the message from this iteration.
        TMapiControl c;
        c.CopyTo = {entry};
        c.SendMail();
        ASSERT_EQ(Sent.back().recipients.size(), 1u);
        EXPECT_EQ(Sent.back().recipients[0].address, address) << entry;
        EXPECT_EQ(Sent.back().recipients[0].name, entry); // the entry itself, unchanged
    }
}

TEST_F(FakeMail, AttachmentsAreShownUnderTheirFileNamesAlone)
{
    TMapiControl c;
    c.ShowDialog = true;
    c.AttachedFiles = {"/home/user/Vantrel/page0.gif", "/home/user/Vantrel/page1.gif"};
    // A stale display list is replaced, not added to. After the send it holds just the base names
    // of AttachedFiles.
    c.DisplayFileName = {"stale.gif"};
    c.SendMail();
    ASSERT_EQ(Sent.size(), 1u);
    ASSERT_EQ(Sent[0].files.size(), 2u);
    EXPECT_EQ(Sent[0].files[0].pathName, "/home/user/Vantrel/page0.gif");
    EXPECT_EQ(Sent[0].files[0].fileName, "page0.gif");
    EXPECT_EQ(Sent[0].files[1].fileName, "page1.gif");
    EXPECT_EQ(c.DisplayFileName, (QStringList{"page0.gif", "page1.gif"}));
    EXPECT_TRUE(Dialogs[0]);
}

TEST_F(FakeMail, EachResultFiresItsOwnEventOnly)
{
    const std::pair<int, const char*> cases[] = {{mailSuccess, "success"},
                                                 {mailUserAbort, "abort"},
                                                 {mailFailure, "error 2"},
                                                 {mailAttachmentNotFound, "error 11"},
                                                 {mailAttachmentOpenFailure, "error 12"}};
    for (const auto& [result, event] : cases) {
        // Events is cleared and Answer set before each control is made, so each iteration sees
        // only its own event.
        Events.clear();
        Answer = result;
        TMapiControl c;
        Watch(c);
        c.SendMail();
        EXPECT_EQ(Events, std::vector<std::string>{event}) << result;
    }
}

TEST_F(FakeMail, UnassignedEventsAreSkipped)
{
    for (int result : {mailSuccess, mailUserAbort, mailFailure}) {
        Answer = result;
        TMapiControl c;
        c.SendMail(); // no handler assigned: nothing happens, nothing breaks
    }
    EXPECT_EQ(Sent.size(), 3u);
}

TEST_F(FakeMail, OutcomeThatArrivesLaterFiresThenAndNotAfterTheSenderIsGone)
{
    // With Answer empty, SendMail returns before any outcome and Pending holds the completion.
    Answer.reset();
    {
        TMapiControl c;
        Watch(c);
        c.SendMail();
        EXPECT_TRUE(Events.empty());
        // Calling the stored callback is what fires the event, and only now.
        Pending(mailSuccess);
        EXPECT_EQ(Events, std::vector<std::string>{"success"});
    }
    Events.clear();
    auto c = std::make_unique<TMapiControl>();
    Watch(*c);
    c->SendMail();
    // The control is destroyed before its outcome arrives. The late callback must then fire
    // nothing, so Events stays empty.
    c.reset();
    Pending(mailFailure); // the window that sent it has closed: nobody to tell
    EXPECT_TRUE(Events.empty());
}

TEST_F(FakeMail, WithoutMailProgramTheSendCountsAsUserAbort)
{
    // The real hand-off with no mail program: the message is saved and the user told where;
    // the sender hears result 1, as on a system without a mail interface.
    SetMailHandler(nullptr);
    // Points the mail program at a path that does not exist under the test's temporary root, so
    // the real hand-off finds no program.
    SetMailProgram((vt::test::TempRoot() / "no-such-mailer").string());
    std::vector<std::string> messages;
    // Records every message text and answers OK, so no dialog blocks the test.
    SetMessageHandler([&](const MessageRequest& r) {
        messages.push_back(r.text);
        return mrOK;
    });
    TMapiControl c;
    Watch(c);
    c.ShowDialog = true;
    c.Subject = "Vantrel";
    c.Body = "Suction\t-5.0\u00b0C";
    c.SendMail();
    // The outcome arrives through the event loop. The loop is pumped up to 500 times, 20 ms each
    // (about 10 s in all), until an event is recorded.
    for (int i = 0; i < 500 && Events.empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Events, std::vector<std::string>{"abort"});
    ASSERT_EQ(messages.size(), 1u);
    // The single message must name the folder where the unsent mail was saved.
    EXPECT_NE(messages[0].find(MailFolder()), std::string::npos) << messages[0];
}

TEST(MapiErrorText, NamesTheCodeAndTheReason)
{
    const std::pair<int, const char*> cases[] = {{mailFailure, "error 2"},
                                                 {mailAttachmentNotFound, "attachment was not found"},
                                                 {mailAttachmentOpenFailure, "could not be read"}};
    // Each code's text must contain its fragment: mailFailure's text shows its number, and the two
    // attachment codes give a reason.
    for (const auto& [code, part] : cases) EXPECT_NE(MapiErrorText(code).find(part), std::string::npos) << code;
}

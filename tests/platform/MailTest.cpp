// The mail hand-off: the composed message read back, the mail program's arguments, and what
// becomes of the message when the mail program is missing or fails (a fake program stands in).
#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <filesystem>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "platform/Mail.h"
#include "platform/Seams.h"
#include "tests/common/MailParse.h"
#include "tests/common/TestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Two small files that stand for report pages.
struct Pages {
    // Makes two files in a new temp folder, each the GIF87a signature followed by 300 bytes that
    // depend on the page index, so a decoded attachment can be matched to its page; contents holds
    // the bytes in the same order as paths.
    Pages()
    {
        const fs::path dir = vt::test::MakeTempDir("pages");
        for (int i = 0; i < 2; ++i) {
            paths.push_back(dir / ("page" + std::to_string(i) + ".gif"));
            std::string bytes = "GIF87a";
            // The & 0xFF keeps each byte in 0..255; for k = 1 the bytes are 7 for page 0 and 8 for
            // page 1, so the two files differ at every position after the signature.
            for (int k = 0; k < 300; ++k) bytes += static_cast<char>((k * 7 + i) & 0xFF);
            vt::test::WriteFileBytes(paths.back(), bytes);
            contents.push_back(bytes);
        }
    }
    std::vector<fs::path> paths;
    std::vector<std::string> contents;
};

MailMessage ReportMessage(const Pages& pages)
{
    MailMessage m;
    m.subject = "Report...";
    // The text mixes a CRLF with a bare LF and has non-ASCII degree signs, so the composed body
    // has to bring both line ends to CRLF and be encoded.
    m.noteText = "Suction line\t-5.0\u00b0C\r\nLiquid line\t40.0\u00b0C\nLast line";
    // To is used twice so the To header must join both addresses in their order, and each address
    // carries an SMTP: prefix that must not reach the headers.
    m.recipients = {{mailTo, "a@example.org", "SMTP:a@example.org"},
                    {mailCc, "c@example.org", "SMTP:c@example.org"},
                    {mailBcc, "b@example.org", "SMTP:b@example.org"},
                    {mailTo, "d@example.org", "SMTP:d@example.org"}};
    for (const fs::path& p : pages.paths) m.files.push_back({p.string(), p.filename().string()});
    return m;
}

// Runs the event loop until `done` holds or ten seconds have passed.
template <typename Pred>
bool WaitFor(Pred done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        // Without processing events here, a result delivered through the event loop would never
        // arrive and the wait would run out; the short sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // done() is asked once more so a condition met on the last pass still counts; false means the
    // ten seconds ran out.
    return done();
}

std::vector<fs::path> SavedCopies()
{
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code form gives an empty list when the mail folder does not exist yet, instead of
    // throwing.
    for (const auto& e : fs::directory_iterator(MailFolder(), ec)) files.push_back(e.path());
    return files;
}

} // namespace

TEST(MailCompose, MessageReadsBackWithSubjectTextAndPagesInOrder)
{
    const Pages pages;
    // A fixed date makes the Date header comparable.
    const std::string raw = ComposeMailMessage(ReportMessage(pages), "Mon, 01 Jan 2024 12:00:00 +0000");
    // Every line of the message ends with CRLF and none is longer than the limit.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n') {
            // Every LF must follow a CR; i > 0 guards the read before a LF at the very start.
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
        }
    std::size_t lineStart = 0;
    // Each CRLF-ended line is measured without its CRLF; text after the last CRLF is not measured.
    for (std::size_t eol; (eol = raw.find("\r\n", lineStart)) != std::string::npos; lineStart = eol + 2)
        EXPECT_LE(eol - lineStart, 998u);

    const vt::test::MailPart message = vt::test::ParseMailPart(raw);
    EXPECT_EQ(message.Header("mime-version"), "1.0");
    EXPECT_EQ(message.Header("subject"), "Report...");
    EXPECT_EQ(message.Header("date"), "Mon, 01 Jan 2024 12:00:00 +0000");
    EXPECT_EQ(message.Header("to"), "a@example.org, d@example.org");
    EXPECT_EQ(message.Header("cc"), "c@example.org");
    EXPECT_EQ(message.Header("bcc"), "b@example.org");
    EXPECT_EQ(message.headers.count("from"), 0u); // no sender given: the mail program puts its own
    const std::string type = message.Header("content-type");
    // rfind from position 0 tests for a prefix: it returns 0 only when the value starts with
    // multipart/mixed;.
    ASSERT_EQ(type.rfind("multipart/mixed;", 0), 0u) << type;
    const std::string boundary = vt::test::HeaderParameter(type, "boundary");
    ASSERT_FALSE(boundary.empty());

    // The first part is the text, followed by one part per page in the order of m.files.
    const auto parts = vt::test::ParseMultipart(message.body, boundary);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(vt::test::Lower(parts[0].Header("content-type")), "text/plain; charset=utf-8");
    EXPECT_EQ(parts[0].Header("content-transfer-encoding"), "base64");
    // The bare LF of the note comes back as CRLF, so line ends are made uniform before encoding.
    EXPECT_EQ(vt::test::DecodeBase64(parts[0].body),
              "Suction line\t-5.0\u00b0C\r\nLiquid line\t40.0\u00b0C\r\nLast line");
    for (int i = 0; i < 2; ++i) {
        const auto& part = parts[i + 1];
        const std::string name = "page" + std::to_string(i) + ".gif";
        EXPECT_EQ(part.Header("content-type"), "image/gif; name=\"" + name + "\"");
        EXPECT_EQ(part.Header("content-disposition"), "attachment; filename=\"" + name + "\"");
        EXPECT_EQ(vt::test::DecodeBase64(part.body), pages.contents[i]) << name;
    }
}

TEST(MailCompose, HeaderTextCannotStartHeadersOfItsOwn)
{
    MailMessage m;
    // CR and LF inside the subject or an address would end the header line early; the composer
    // must turn each into a space, so the subject reads back with two spaces and no Bcc or
    // X-Injected header appears.
    m.subject = "Report\r\nBcc: someone@example.org";
    m.recipients = {{mailTo, "x@example.org\r\nX-Injected: 1", "SMTP:x@example.org\r\nX-Injected: 1"}};
    const vt::test::MailPart message = vt::test::ParseMailPart(ComposeMailMessage(m));
    EXPECT_EQ(message.headers.count("bcc"), 0u);
    EXPECT_EQ(message.headers.count("x-injected"), 0u);
    EXPECT_EQ(message.Header("subject"), "Report  Bcc: someone@example.org");
}

TEST(MailCompose, NonAsciiSubjectNamesAndFileNamesAreEncoded)
{
    const fs::path dir = vt::test::MakeTempDir("names");
    // The name has spaces, umlauts and quotes, all of which must be percent-encoded in the
    // filename* parameter.
    const fs::path file = dir / "Bericht \u00fcber \"K\u00e4lte\".txt";
    vt::test::WriteFileBytes(file, "x");
    MailMessage m;
    // Sixty extra characters make the encoded subject long, yet it must decode to exactly the
    // original text.
    m.subject = std::string("K\u00e4ltemittel-Leitungen f\u00fcr 40 \u00b0C ") + std::string(60, 'x');
    m.originator = {mailOrig, "J\u00fcrgen M\u00fcller", "SMTP:jm@example.org"};
    m.recipients = {{mailTo, "Ann \"Q\" Lee", "SMTP:ann@example.org"}};
    m.files = {{file.string(), file.filename().string()}};
    const vt::test::MailPart message = vt::test::ParseMailPart(ComposeMailMessage(m));
    for (const auto& [name, value] : message.headers)
        for (unsigned char c : value) ASSERT_LT(c, 0x80) << name << ": " << value;
    EXPECT_EQ(vt::test::DecodeHeaderText(message.Header("subject")), m.subject);
    EXPECT_EQ(vt::test::DecodeHeaderText(message.Header("from")), "J\u00fcrgen M\u00fcller <jm@example.org>");
    // An ASCII display name with quotes is put in quotes with its inner quotes escaped rather than
    // encoded.
    EXPECT_EQ(message.Header("to"), "\"Ann \\\"Q\\\" Lee\" <ann@example.org>");
    const auto parts = vt::test::ParseMultipart(message.body,
                                                vt::test::HeaderParameter(message.Header("content-type"), "boundary"));
    ASSERT_EQ(parts.size(), 2u);
    // The form is charset, an empty language, then percent-encoded UTF-8: the space becomes %20
    // and ü becomes %C3%BC.
    EXPECT_EQ(parts[1].Header("content-disposition"),
              "attachment; filename*=UTF-8''Bericht%20%C3%BCber%20%22K%C3%A4lte%22.txt");
}

TEST(MailCompose, UnreadableAttachmentStopsTheMessageWithItsCode)
{
    MailMessage m;
    // A path that does not exist and, at 314, a folder must both raise EMailError with
    // mailAttachmentNotFound instead of yielding a message.
    m.files = {{(vt::test::TempRoot() / "missing.gif").string(), "missing.gif"}};
    try {
        ComposeMailMessage(m);
        // Reached only if ComposeMailMessage returns without throwing.
        FAIL() << "no error";
    } catch (const EMailError& e) {
        EXPECT_EQ(e.Code, mailAttachmentNotFound);
    }
    m.files = {{vt::test::TempRoot().string(), "folder"}}; // a folder is no file to attach
    try {
        ComposeMailMessage(m);
        FAIL() << "no error";
    } catch (const EMailError& e) {
        EXPECT_EQ(e.Code, mailAttachmentNotFound);
    }
}

TEST(MailProgram, ArgumentsCarrySubjectBodyRecipientsByClassAndFiles)
{
    MailMessage m;
    m.subject = "Vantrel";
    m.noteText = "line 1\r\nline 2";
    m.recipients = {{mailTo, "a", "SMTP:a@example.org"},
                    {mailCc, "c", "smtp:c@example.org"},
                    {mailBcc, "b", "b@example.org"},
                    {mailTo, "", "SMTP:"}}; // nothing to address: left out
    m.files = {{"/tmp/page0.gif", "page0.gif"}};
    // The expected order is --utf8, subject, then the body with CRLF turned into LF, then To, Cc
    // and Bcc each before its address, and one --attach per file with the full path rather than
    // the display name.
    const std::vector<std::string> expected = {"--utf8", "--subject", "Vantrel",       "--body",
                                               "line 1\nline 2", "--to", "a@example.org", "--cc",
                                               "c@example.org",  "--bcc", "b@example.org", "--attach",
                                               "/tmp/page0.gif"};
    EXPECT_EQ(MailProgramArguments(m), expected);
    // The program refuses an empty subject or body.
    EXPECT_EQ(MailProgramArguments(MailMessage{}), std::vector<std::string>{"--utf8"});
}

TEST(MailProgram, TransportPrefixIsDroppedInAnyCase)
{
    // Only one leading prefix is removed, matched in any case; a shorter string or an empty one
    // passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {{"SMTP:a@b.org", "a@b.org"},
                                                         {"smtp:a@b.org", "a@b.org"},
                                                         {"a@b.org", "a@b.org"},
                                                         {"SMTP:SMTP:a@b.org", "SMTP:a@b.org"},
                                                         {"SMT", "SMT"},
                                                         {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(PlainMailAddress(in), out) << in;
}

// The real hand-off with a stand-in for the desktop's mail program: a script that records its
// arguments and ends with a given code.
class MailHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = vt::test::MakeTempDir("mailer");
        // Each message text is recorded and answered with mrOK, so a hand-over never waits on a
        // user.
        platform::SetMessageHandler([this](const MessageRequest& r) {
            Messages.push_back(r.text);
            return mrOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be cleared before the fixture goes; the
        // mail program is cleared so later tests use the default.
        SetMailProgram({});
        platform::SetMessageHandler(nullptr);
    }

    void FakeMailProgram(int exitCode)
    {
        const fs::path script = Dir / "mailer";
        // The script writes each argument followed by a NUL, so arguments holding spaces or
        // newlines are recorded exactly, and then exits with the given code.
        vt::test::WriteFileBytes(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + (Dir / "args").string() +
                                             "'\nexit " + std::to_string(exitCode) + "\n");
        fs::permissions(script, fs::perms::owner_all);
        SetMailProgram(script.string());
    }

    std::vector<std::string> RecordedArguments() const
    {
        std::vector<std::string> args;
        if (!fs::exists(Dir / "args")) return args;
        const std::string all = vt::test::ReadFileBytes(Dir / "args");
        // Splits at each NUL; since the script ends every argument with one, no trailing piece is
        // lost and an empty argument still yields an empty string.
        for (std::size_t pos = 0, nul; (nul = all.find('\0', pos)) != std::string::npos; pos = nul + 1)
            args.push_back(all.substr(pos, nul - pos));
        return args;
    }

    // Hands the message over and waits for the result.
    std::optional<int> Send(const MailMessage& m)
    {
        std::optional<int> result;
        int calls = 0;
        // The callback may run during HandOverMail or later; counting its calls lets a second
        // answer show up as a failure.
        HandOverMail(m, true, [&](int r) {
            result = r;
            ++calls;
        });
        // If ten seconds pass without an answer, result stays empty and the caller's comparison
        // fails.
        WaitFor([&] { return result.has_value(); });
        QCoreApplication::processEvents(); // a second answer would come now
        EXPECT_LE(calls, 1);
        return result;
    }

    fs::path Dir;
    std::vector<std::string> Messages;
};

TEST_F(MailHandOver, OutcomeOfTheMailProgramMapsToResultAndSavedCopy)
{
    // Only exit code 0 counts as delivered; codes 1, 3 and 4 and a missing program each give
    // mailUserAbort, one saved copy and one message naming the reason, with code 3 read as no mail
    // program set up.
    const struct {
        int exitCode; // -1: no such program
        int result;
        bool saved;
        const char* says;
    } cases[] = {
        {0, mailSuccess, false, nullptr},
        {3, mailUserAbort, true, "No mail program is set up"},
        {4, mailUserAbort, true, "ended with code 4"},
        {1, mailUserAbort, true, "ended with code 1"},
        {-1, mailUserAbort, true, "No mail program was found"},
    };
    const Pages pages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        std::error_code ec;
        // Each case starts with no mail folder and no argument file, so the copies and the
        // recorded arguments belong to this case alone.
        fs::remove_all(MailFolder(), ec);
        fs::remove(Dir / "args", ec);
        Messages.clear();
        if (c.exitCode >= 0)
            FakeMailProgram(c.exitCode);
        else
            SetMailProgram((Dir / "no-such-mailer").string());
        const MailMessage m = ReportMessage(pages);
        EXPECT_EQ(Send(m), c.result);
        const auto copies = SavedCopies();
        ASSERT_EQ(copies.size(), c.saved ? 1u : 0u);
        if (c.exitCode >= 0) {
            // The script must see exactly the arguments that MailProgramArguments builds for the
            // same message.
            EXPECT_EQ(RecordedArguments(), MailProgramArguments(m));
        }
        if (!c.saved) {
            EXPECT_TRUE(Messages.empty());
            continue;
        }
        // The user is told once, with the reason and the full path of the copy.
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find(c.says), std::string::npos) << Messages[0];
        EXPECT_NE(Messages[0].find(copies[0].string()), std::string::npos) << Messages[0];
        // The copy is an .eml file that reads back with the original subject and an X-Unsent
        // header of 1.
        EXPECT_EQ(copies[0].extension(), ".eml");
        const vt::test::MailPart saved = vt::test::ParseMailPart(vt::test::ReadFileBytes(copies[0]));
        EXPECT_EQ(saved.Header("subject"), "Report...");
        EXPECT_EQ(saved.Header("x-unsent"), "1");
    }
}

TEST_F(MailHandOver, MissingAttachmentFailsAtOnceWithoutStartingTheProgram)
{
    FakeMailProgram(0);
    const Pages pages;
    MailMessage m = ReportMessage(pages);
    // page2.gif is never written, so the third attachment is missing.
    m.files.push_back({(Dir / "page2.gif").string(), "page2.gif"});
    std::optional<int> result;
    HandOverMail(m, true, [&](int r) { result = r; });
    EXPECT_EQ(result, mailAttachmentNotFound); // known before HandOverMail returned
    // No argument file means the script never ran.
    EXPECT_FALSE(fs::exists(Dir / "args"));
    EXPECT_TRUE(SavedCopies().empty());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MailHandOver, MessageThatCanNeitherGoNorBeSavedIsAFailure)
{
    SetMailProgram((Dir / "no-such-mailer").string());
    // A file where the mail folder's parent should be: nothing can be saved there.
    const fs::path blocked = vt::test::TempRoot() / "blocked";
    vt::test::WriteFileBytes(blocked, "");
    // The test relies on the mail folder lying under XDG_DATA_HOME; pointing that at a plain file
    // makes creating the folder fail.
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    const Pages pages;
    EXPECT_EQ(Send(ReportMessage(pages)), mailFailure);
    EXPECT_TRUE(Messages.empty()); // the caller reports the failure
    // Resets XDG_DATA_HOME to the data folder under the test root so later tests can save copies
    // again.
    setenv("XDG_DATA_HOME", (vt::test::TempRoot() / "data").c_str(), 1);
}

TEST_F(MailHandOver, SavedCopiesDoNotOverwriteEachOther)
{
    SetMailProgram((Dir / "no-such-mailer").string());
    MailMessage m;
    m.subject = "one";
    // Three identical messages in a row must leave three files, so copy names have to differ even
    // when the subject is the same.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(m), mailUserAbort);
    EXPECT_EQ(SavedCopies().size(), 3u);
    // A message is the user's own: others may not read the copies.
    for (const fs::path& f : SavedCopies()) {
        struct stat st{};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        // After masking the permission bits only owner read and write may remain.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
}

TEST_F(MailHandOver, TheMailProgramRunsApartWithEverySignalAtItsDefault)
{
    // What this process ignores or blocks for itself (the program takes the file-size signal
    // itself; a library may ignore SIGPIPE) is not the mail program's business, and Ctrl+C in
    // the program's terminal is not meant for it.
    struct sigaction ignore{}, xfsz{}, pipe{};
    // SIGXFSZ and SIGPIPE are set to ignored and SIGUSR2 is blocked; the old actions and the old
    // mask are kept and restored after the send.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &xfsz), 0);
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &pipe), 0);
    sigset_t blocked, mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &mask), 0);
    const fs::path script = Dir / "mailer";
    const fs::path status = Dir / "status";
    const fs::path session = Dir / "session";
    // The script records its pid and session id, which are fields 1 and 6 of its stat file, and
    // then execs grep in the same process, so /proc/self/status shows the mail program's own
    // blocked and ignored masks.
    vt::test::WriteFileBytes(script, "#!/bin/sh\nset -- $(cat /proc/$$/stat)\necho $1 $6 > '" + session.string() +
                                         "'\nexec grep -E '^Sig(Ign|Blk):' /proc/self/status > '" + status.string() +
                                         "'\n");
    fs::permissions(script, fs::perms::owner_all);
    SetMailProgram(script.string());
    MailMessage m;
    m.subject = "Signals";
    const std::optional<int> result = Send(m);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGXFSZ, &xfsz, nullptr);
    ::sigaction(SIGPIPE, &pipe, nullptr);
    EXPECT_EQ(result, mailSuccess);
    // Both masks are all zero: no signal is blocked or ignored in the mail program.
    EXPECT_EQ(vt::test::ReadFileBytes(status), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    // A session of its own: the one it leads.
    std::istringstream ids(vt::test::ReadFileBytes(session));
    pid_t pid = 0, sid = 0;
    ids >> pid >> sid;
    EXPECT_GT(pid, 0);
    // A session id equal to the pid means the program leads a new session, and one that differs
    // from this process's session means it runs apart from it.
    EXPECT_EQ(sid, pid);
    EXPECT_NE(sid, ::getsid(0));
}

TEST(MailSeam, HandlerTakesTheMessageAndCountsTheHandOver)
{
    // The count is read first because earlier tests may already have handed mail over.
    const int before = MailHandOverCount();
    std::vector<std::string> subjects;
    bool dialog = false;
    // The handler gets the message and the dialog flag and answers through done at once, so the
    // result is expected to be set by the time HandOverMail returns.
    SetMailHandler([&](const MailMessage& m, bool showDialog, MailDone done) {
        subjects.push_back(m.subject);
        dialog = showDialog;
        done(mailSuccess);
    });
    MailMessage m;
    m.subject = "Vantrel";
    int result = -1;
    HandOverMail(m, true, [&](int r) { result = r; });
    SetMailHandler(nullptr);
    EXPECT_EQ(MailHandOverCount(), before + 1);
    EXPECT_EQ(subjects, std::vector<std::string>{"Vantrel"});
    EXPECT_TRUE(dialog);
    EXPECT_EQ(result, mailSuccess);
}

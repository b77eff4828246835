// The simple mail sender over the platform's mail hand-off.
#include "reports/MapiControl.h"

#include <QFileInfo>
#include <QPointer>
#include <exception>

TMapiControl::TMapiControl(QObject* owner) : QObject(owner) {}

TMapiControl::~TMapiControl() = default;

std::string SmtpAddress(const QString& entry)
{
    // Case-insensitive: "smtp:a@b" is kept as it is, and "a@b" becomes "SMTP:a@b".
    if (entry.startsWith(QLatin1String("SMTP:"), Qt::CaseInsensitive)) return entry.toStdString();
    return "SMTP:" + entry.toStdString();
}

platform::MailMessage TMapiControl::BuildMessage()
{
    platform::MailMessage m;
    m.subject = Subject.toStdString();
    m.noteText = Body.toStdString();
    m.originator = {platform::mailOrig, FromName.toStdString(), FromAdress.toStdString()};
    // Lists are walked in the order To, Cc, Bcc; each entry serves as the display name and, once
    // prefixed, as the address.
    const std::pair<int, const QStringList*> lists[] = {
        {platform::mailTo, &Recipients}, {platform::mailCc, &CopyTo}, {platform::mailBcc, &BlindCopyTo}};
    for (const auto& [recipClass, list] : lists)
        for (const QString& entry : *list) m.recipients.push_back({recipClass, entry.toStdString(), SmtpAddress(entry)});
    // Refilled only when there are attachments; with none, DisplayFileName keeps the names from
    // the previous send.
    if (!AttachedFiles.isEmpty()) {
        DisplayFileName.clear();
        for (const QString& path : AttachedFiles) {
            DisplayFileName << QFileInfo(path).fileName();
            // The shown name is the last path component, so "/tmp/r.txt" is attached as "r.txt".
            m.files.push_back({path.toStdString(), DisplayFileName.back().toStdString()});
        }
    }
    return m;
}

void TMapiControl::SendMail()
{
    // The outcome may come after this sender is gone (its window closed): then nobody hears it.
    QPointer<TMapiControl> self(this);
    try {
        platform::HandOverMail(BuildMessage(), ShowDialog, [self](int result) {
            if (self) self->Finished(result);
        });
    } catch (const std::exception&) {
        // A throw from building or handing over is reported at once as mailFailure, through the
        // same events.
        Finished(platform::mailFailure);
    }
}

void TMapiControl::Finished(int result)
{
    // An unset event drops its outcome; every code other than success or user abort goes to
    // OnMapiError.
    if (result == platform::mailSuccess) {
        if (OnSuccess) OnSuccess(this);
    } else if (result == platform::mailUserAbort) {
        if (OnUserAbort) OnUserAbort(this);
    } else if (OnMapiError) {
        OnMapiError(this, result);
    }
}

std::string MapiErrorText(int ErrorCode)
{
    std::string why;
    // Only the two attachment codes get a reason of their own; every other code, unknown ones
    // included, gets the general one.
    switch (ErrorCode) {
    case platform::mailAttachmentNotFound: why = "An attachment was not found."; break;
    case platform::mailAttachmentOpenFailure: why = "An attachment could not be read."; break;
    default: why = "It could neither go to a mail program nor be saved."; break;
    }
    return "The e-mail was not sent (error " + std::to_string(ErrorCode) + ").\n" + why;
}

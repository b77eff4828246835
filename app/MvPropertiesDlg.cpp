// The project-properties dialog: project and user facts for the reports, kept as defaults on request.
#include "app/MvPropertiesDlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "foundation/MvRegistryToolsQt.h"
#include "app/FlatPageControl.h"
#include "entry/MvEntryKeys.h"

namespace {
// The settings section for the four kept fields; comments and date are never stored.
const char* const kSection = "File Properties";

// A cache of the registered owner and organization, built on the first call to Registered.
struct RegisteredUser {
    QString owner, organization;
    bool read = false;
};
RegisteredUser& Registered()
{
    static RegisteredUser r;
    return r;
}

// True only for data that exists and has at least one format.
bool HasData(const QMimeData* source) { return source && !source->formats().isEmpty(); }

// The comments memo. The platform's text control reads the first format of pasted data without
// looking whether there is one, so a paste from an empty clipboard (nothing copied yet, or
// copied from a program that has since quit) would crash the program; such a paste does nothing.
class TCommentsMemo : public QPlainTextEdit {
protected:
    // Empty data is refused before the base class looks at it.
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return HasData(source) && QPlainTextEdit::canInsertFromMimeData(source);
    }
    // Paste and drop data arrive here; empty data is dropped without effect.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (HasData(source)) QPlainTextEdit::insertFromMimeData(source);
    }
    // The Paste shortcut is caught before the base class reaches an empty clipboard. The key is
    // accepted so that nothing else acts on it.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Paste) && !HasData(QGuiApplication::clipboard()->mimeData())) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The middle button pastes the selection clipboard, which may be just as empty.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // Where there is no selection clipboard, the middle button goes to the base class
        // unchanged.
        if (e->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
            !HasData(clipboard->mimeData(QClipboard::Selection))) {
            e->accept();
            return;
        }
        QPlainTextEdit::mouseReleaseEvent(e);
    }
};
} // namespace

// The flag is set even when the lookup returns empty strings, so the registered user is read at
// most once per run.
void GetRegisteredDefaults(QString& owner, QString& organization)
{
    RegisteredUser& r = Registered();
    if (!r.read) {
        app::GetRegisteredUser(r.owner, r.organization);
        r.read = true;
    }
    owner = r.owner;
    organization = r.organization;
}

// A tool window of fixed size: a caption and a close box, nothing it cannot do.
TPropertiesForm::TPropertiesForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("PropertiesForm");
    setWindowTitle("Properties");
    KeepPlaceWhenShownAgain(*this);

    FlatPageControl1 = new TFlatPageControl(this);
    ProjectTab = new QWidget;
    UserTab = new QWidget;
    FlatPageControl1->addTab(ProjectTab, "Project");
    FlatPageControl1->addTab(UserTab, "User");

    edProjectName = new QLineEdit;
    edProjectNumber = new QLineEdit;
    edDescription = new TCommentsMemo;
    // Tab moves to the next field instead of putting a tab character into the comments.
    edDescription->setTabChangesFocus(true);
    edDescription->setFixedHeight(72);
    edDate = new QDateEdit;
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat("yyyy-MM-dd");
    auto* project = new QFormLayout(ProjectTab);
    project->addRow("Project Name:", edProjectName);
    project->addRow("Project Number:", edProjectNumber);
    project->addRow("Comments:", edDescription);
    project->addRow("Project Date:", edDate);

    edAuthor = new QLineEdit;
    edCompany = new QLineEdit;
    auto* user = new QFormLayout(UserTab);
    user->addRow("Registered User:", edAuthor);
    user->addRow("Registered Organization:", edCompany);

    KeepCheckBox = new QCheckBox("Keep as default");
    AcceptBtn = new QPushButton("Accept");
    CancelBtn = new QPushButton("Cancel");
    // Neither button reacts to Enter, which moves between the fields instead.
    AcceptBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(KeepCheckBox);
    buttons->addStretch(1);
    buttons->addWidget(AcceptBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(FlatPageControl1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The tab control plus the two 8-pixel margins come to at least 360 pixels.
    FlatPageControl1->setMinimumWidth(360 - 16);

    connect(AcceptBtn, &QPushButton::clicked, this, [this] { AcceptBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Only the project fields set the flag; editing the author or company does not.
    auto modified = [this] { FModified = true; };
    connect(edProjectName, &QLineEdit::textChanged, this, modified);
    connect(edProjectNumber, &QLineEdit::textChanged, this, modified);
    connect(edDescription, &QPlainTextEdit::textChanged, this, modified);
    connect(edDate, &QDateEdit::dateChanged, this, modified);

    // The form sees every key first: Enter and the arrows move between the fields.
    InstallDialogKeyNavigation(this);

    // Loading the values and setting the date fire the change signals, so the flag is cleared
    // last.
    app::RestorePlacement(*this, false);
    LoadProjectProperties();
    edDate->setDate(QDate::currentDate());
    FModified = false;
}

void TPropertiesForm::LoadProjectProperties()
{
    QString owner, organization;
    GetRegisteredDefaults(owner, organization);
    app::SettingsStore store;
    // Name and number start empty when nothing is stored; author and company fall back to the
    // registered owner and organization.
    edProjectName->setText(store.ReadString(kSection, "Name", ""));
    edProjectNumber->setText(store.ReadString(kSection, "Number", ""));
    edAuthor->setText(store.ReadString(kSection, "Author", owner));
    edCompany->setText(store.ReadString(kSection, "Company", organization));
}

// Setting a different date emits dateChanged, which would mark the form as modified.
void TPropertiesForm::SetStartDate(const QDate& date)
{
    edDate->setDate(date);
    FModified = false;
}

// Only these four fields persist; the comments and the date last for the session.
void TPropertiesForm::SaveProjectProperties()
{
    app::SettingsStore store;
    store.WriteString(kSection, "Name", edProjectName->text());
    store.WriteString(kSection, "Number", edProjectNumber->text());
    store.WriteString(kSection, "Author", edAuthor->text());
    store.WriteString(kSection, "Company", edCompany->text());
}

// These are the six values a rejected close puts back.
void TPropertiesForm::TakeCopies()
{
    FCopies = {edProjectName->text(), edProjectNumber->text(), edDescription->toPlainText(),
               edAuthor->text(),      edCompany->text(),       edDate->date()};
}

void TPropertiesForm::RestoreCopies()
{
    edProjectName->setText(FCopies.name);
    edProjectNumber->setText(FCopies.number);
    edDescription->setPlainText(FCopies.comments);
    edAuthor->setText(FCopies.author);
    edCompany->setText(FCopies.company);
    edDate->setDate(FCopies.date);
}

// Each opening takes a fresh snapshot, starts on the Project tab and clears Keep. Defaults are
// therefore written only when asked for during this opening. Returns the exec result.
int TPropertiesForm::Execute()
{
    TakeCopies();
    FModified = false;
    FlatPageControl1->setCurrentWidget(ProjectTab);
    KeepCheckBox->setChecked(false);
    edProjectName->setFocus();
    return exec();
}

void TPropertiesForm::AcceptBtnClick()
{
    // The values stand for this session even when they cannot be kept as defaults.
    if (KeepCheckBox->isChecked()) app::StoreOrReport([this] { SaveProjectProperties(); });
    accept();
}

// The values are restored before the base class ends exec, so the caller never sees the rejected
// edits. Placement is saved on every close, accepted or not.
void TPropertiesForm::done(int result)
{
    // Cancel, Esc and the close box all end here with Rejected.
    if (result != QDialog::Accepted) RestoreCopies();
    QDialog::done(result);
    app::StoreOrReport([this] { SaveFormPlacement(*this); });
}

QString TPropertiesForm::ProjectName() const
{
    // An empty name reads as "Project"; the number below falls back to "001".
    return edProjectName->text().isEmpty() ? QStringLiteral("Project") : edProjectName->text();
}

QString TPropertiesForm::ProjectNumber() const
{
    return edProjectNumber->text().isEmpty() ? QStringLiteral("001") : edProjectNumber->text();
}

// The comments keep their own line breaks. With an empty name and number and the comment A, the
// text is Project, 001 and A on three CRLF-separated lines.
QString TPropertiesForm::ProjectPropertiesText() const
{
    return ProjectName() + "\r\n" + ProjectNumber() + "\r\n" + edDescription->toPlainText();
}

// The find and replace dialogs.
#include "inipad/MvFindDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <QVBoxLayout>

#include "platform/Seams.h"

namespace {

// Text the 8-bit editor can hold in one line: Latin-1 characters without line breaks.
class TLineTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Each character is checked in turn, and the first one above U+00FF or any CR or LF beeps and
    // rejects the whole input. A paste with one such character is therefore refused entirely,
    // while an empty field is accepted.
    State validate(QString& input, int&) const override
    {
        for (const QChar c : input) {
            if (c.unicode() > 0xFF || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                platform::Beep();
                return Invalid;
            }
        }
        return Acceptable;
    }
};

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // The validator is parented to its own field, so each field gets its own validator and it is
    // destroyed with that field.
    e->setValidator(new TLineTextValidator(e));
    e->setMinimumWidth(200);
    return e;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Without auto-default, a focused button does not take over Enter, so Enter stays with Find
    // Next, the only default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFindDialog::TFindDialog(QWidget* parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget* parent, bool replacing)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    Build(replacing);
}

TFindDialog::~TFindDialog() = default;

void TFindDialog::Build(bool replacing)
{
    // Options() reads this flag to choose between FDown and the hidden radio buttons, so it is set
    // before anything else.
    FReplacing = replacing;
    setObjectName(replacing ? "ReplaceDialog" : "FindDialog");
    setWindowTitle(replacing ? "Replace" : "Find");
    setModal(false);

    FindLabel = new QLabel("Fi&nd what:", this);
    FindEdit = MakeEdit(this, "FindEdit");
    FindLabel->setBuddy(FindEdit);
    WholeWordCheck = new QCheckBox("Match &whole word only", this);
    WholeWordCheck->setObjectName("WholeWordCheck");
    MatchCaseCheck = new QCheckBox("Match &case", this);
    MatchCaseCheck->setObjectName("MatchCaseCheck");
    DirectionGroup = new QGroupBox("Direction", this);
    DirectionGroup->setObjectName("DirectionGroup");
    UpButton = new QRadioButton("&Up", DirectionGroup);
    UpButton->setObjectName("UpButton");
    DownButton = new QRadioButton("&Down", DirectionGroup);
    DownButton->setObjectName("DownButton");
    DownButton->setChecked(true);
    auto* direction = new QHBoxLayout(DirectionGroup);
    direction->addWidget(UpButton);
    direction->addWidget(DownButton);
    // The replace dialog always goes one way, the one its options name.
    DirectionGroup->setVisible(!replacing);

    FindNextButton = MakeButton(this, "FindNextButton", "&Find Next");
    FindNextButton->setDefault(true);
    CancelButton = MakeButton(this, "CancelButton", "Cancel");

    FFields = new QGridLayout;
    FFields->addWidget(FindLabel, 0, 0);
    FFields->addWidget(FindEdit, 0, 1);
    auto* checks = new QVBoxLayout;
    checks->addStretch(1);
    checks->addWidget(WholeWordCheck);
    checks->addWidget(MatchCaseCheck);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addLayout(checks);
    optionsRow->addStretch(1);
    optionsRow->addWidget(DirectionGroup);
    auto* left = new QVBoxLayout;
    left->addLayout(FFields);
    left->addLayout(optionsRow);
    left->addStretch(1);

    FButtonsBox = new QVBoxLayout;
    FButtonsBox->addWidget(FindNextButton);
    FButtonsBox->addWidget(CancelButton);
    FButtonsBox->addStretch(1);

    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(FButtonsBox);
    // The fixed size constraint makes the dialog follow its layout's size hint, so the rows and
    // buttons TReplaceDialog adds afterwards enlarge it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // UpdateButtons is virtual, so in the replace dialog typing also enables or disables Replace
    // and Replace All.
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(FindNextButton, &QPushButton::clicked, this, [this] {
        // Pressed runs before the event so that a handler reading Options() sees frFindNext.
        Pressed(frFindNext);
        if (OnFind) OnFind(*this);
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CloseDialog(); });
    // The base version is named explicitly because the replace dialog's buttons do not exist yet;
    // TReplaceDialog makes its own call once they do.
    TFindDialog::UpdateButtons();
}

QString TFindDialog::FindText() const { return FindEdit->text(); }

void TFindDialog::SetFindText(const QString& Value) { FindEdit->setText(Value); }

TFindOptions TFindDialog::Options() const
{
    // FButtons holds only the button flag, and the direction and checks are added on top. For
    // example, a replace dialog given {frDown, frFindNext} and then pressed on Replace yields
    // {frReplace, frDown} plus whichever checks are ticked.
    TFindOptions o = FButtons;
    if (FReplacing ? FDown : DownButton->isChecked()) o.Include(frDown);
    if (MatchCaseCheck->isChecked()) o.Include(frMatchCase);
    if (WholeWordCheck->isChecked()) o.Include(frWholeWord);
    return o;
}

void TFindDialog::SetOptions(TFindOptions Value)
{
    FDown = Value.Contains(frDown);
    (FDown ? DownButton : UpButton)->setChecked(true);
    MatchCaseCheck->setChecked(Value.Contains(frMatchCase));
    WholeWordCheck->setChecked(Value.Contains(frWholeWord));
    // Only the button flags survive the intersection; direction and checks live in FDown and the
    // widgets.
    FButtons = Value * TFindOptions{frFindNext, frReplace, frReplaceAll};
}

void TFindDialog::Pressed(TFindOption Pressed)
{
    // The whole set is replaced, so exactly one button flag is held after any press.
    FButtons = TFindOptions{Pressed};
}

bool TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    FindEdit->setFocus();
    FindEdit->selectAll();
    // The dialog is modeless, so there is no result to wait for and this always reports true.
    return true;
}

// Hiding rather than destroying keeps the text and options for the next Execute.
void TFindDialog::CloseDialog() { hide(); }

void TFindDialog::UpdateButtons()
{
    // Nothing to look for: nothing to press.
    FindNextButton->setEnabled(!FindEdit->text().isEmpty());
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : TFindDialog(parent, true)
{
    ReplaceLabel = new QLabel("Re&place with:", this);
    ReplaceEdit = MakeEdit(this, "ReplaceEdit");
    ReplaceLabel->setBuddy(ReplaceEdit);
    // Row 1 of the field grid puts the replacement under the text to find.
    FFields->addWidget(ReplaceLabel, 1, 0);
    FFields->addWidget(ReplaceEdit, 1, 1);
    ReplaceButton = MakeButton(this, "ReplaceButton", "&Replace");
    ReplaceAllButton = MakeButton(this, "ReplaceAllButton", "Replace &All");
    // Positions 1 and 2 place the new buttons between Find Next and Cancel.
    FButtonsBox->insertWidget(1, ReplaceButton);
    FButtonsBox->insertWidget(2, ReplaceAllButton);
    setTabOrder(FindEdit, ReplaceEdit);

    connect(ReplaceButton, &QPushButton::clicked, this, [this] {
        Pressed(frReplace);
        if (OnReplace) OnReplace(*this);
    });
    // Replace All shares OnReplace with Replace; the handler tells them apart by frReplaceAll in
    // Options().
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] {
        Pressed(frReplaceAll);
        if (OnReplace) OnReplace(*this);
    });
    UpdateButtons();
}

QString TReplaceDialog::ReplaceText() const { return ReplaceEdit->text(); }

void TReplaceDialog::SetReplaceText(const QString& Value) { ReplaceEdit->setText(Value); }

void TReplaceDialog::UpdateButtons()
{
    TFindDialog::UpdateButtons();
    const bool any = !FindEdit->text().isEmpty();
    ReplaceButton->setEnabled(any);
    ReplaceAllButton->setEnabled(any);
}

TCodeSearchOptions FindOptionsToSearchOptions(TFindOptions Options)
{
    TCodeSearchOptions o;
    // frFindNext has no counterpart, and a missing frDown means backwards. For example,
    // {frFindNext} gives {soBackwards}, and {frDown, frMatchCase, frReplaceAll} gives
    // {soMatchCase, soReplaceAll}.
    if (!Options.Contains(frDown)) o.Include(soBackwards);
    if (Options.Contains(frMatchCase)) o.Include(soMatchCase);
    if (Options.Contains(frWholeWord)) o.Include(soWholeWord);
    if (Options.Contains(frReplace)) o.Include(soReplace);
    if (Options.Contains(frReplaceAll)) o.Include(soReplaceAll);
    return o;
}

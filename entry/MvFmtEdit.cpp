#include "entry/MvFmtEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/MvConv.h"
#include "entry/MvFieldNote.h"
#include "foundation/MvFormat.h"
#include "foundation/MvNumConv.h"
#include "foundation/MvStringUtils.h"
#include "platform/Seams.h"

namespace {

bool HasLetter(const QString& fmt, char lower)
{
    return fmt.contains(QLatin1Char(lower), Qt::CaseInsensitive);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString ApplyString(const QString& fmt, const QString& value)
{
    const std::string v = value.toStdString();
    return Q(Format(fmt.toStdString(), v));
}

QString ApplyFloat(const QString& fmt, double v) { return Q(Format(fmt.toStdString(), v)); }

QString ApplyInt(const QString& fmt, double v)
{
    // Halves go to the even neighbour.
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
        throw std::range_error("integer out of range");
    return Q(Format(fmt.toStdString(), static_cast<long long>(r)));
}

QString ApplyPair(const QString& fmt, double a, double b) { return Q(Format(fmt.toStdString(), a, b)); }

// A number typed or stored as text; throws EConvertError when it is none.
double ParseNumber(const std::string& cleaned) { return StrToFloat(cleaned); }

double ToDisplay(double v, double factor, double offset)
{
    return static_cast<double>(engine::ToDisplayUnits(v, factor, offset));
}

double ToBase(double v, double factor, double offset)
{
    if (factor == 0.0)
        throw std::domain_error("zero unit factor");
    return static_cast<double>(engine::ToBaseUnits(v, factor, offset));
}

// Thrown inside FormatText when the typed text holds no number.
struct ParseFailure {};

std::optional<QLocale> g_typingLocale;

// A text of the user's for a note: quoted, and cut when long.
QString Quoted(const QString& s)
{
    constexpr qsizetype kLongest = 24;
    return QLatin1Char('"') + (s.size() > kLongest ? s.left(kLongest - 1) + QChar(0x2026) : s) + QLatin1Char('"');
}

// A number as a note gives it: as many digits as it takes, and "." whatever the locale.
QString NoteNumber(double v) { return QString::number(v, 'g', 12); }

} // namespace

QLocale TypingLocale() { return g_typingLocale ? *g_typingLocale : QLocale::system(); }

void SetTypingLocale(std::optional<QLocale> locale) { g_typingLocale = std::move(locale); }

bool TypingDecimalComma() { return TypingLocale().decimalPoint() == QLatin1String(","); }

MvFormatClass FormatValueClass(const QString& fmt)
{
    if (HasLetter(fmt, 's'))
        return MvFormatClass::String;
    return FormatFilterClass(fmt);
}

MvFormatClass FormatFilterClass(const QString& fmt)
{
    if (fmt.contains(QLatin1Char('/')))
        return MvFormatClass::Pair;
    if (HasLetter(fmt, 'd'))
        return MvFormatClass::Integer;
    if (HasLetter(fmt, 'g'))
        return MvFormatClass::General;
    if (HasLetter(fmt, 'f'))
        return MvFormatClass::Floating;
    return MvFormatClass::None;
}

bool FormatAcceptsChar(const QString& fmt, QChar ch)
{
    const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    switch (FormatFilterClass(fmt)) {
    case MvFormatClass::Pair:
        return digit || ch == QLatin1Char('-') || ch == QLatin1Char('.') || ch == QLatin1Char('/');
    case MvFormatClass::Integer: return digit || ch == QLatin1Char('-');
    case MvFormatClass::Floating: return digit || ch == QLatin1Char('-') || ch == QLatin1Char('.');
    case MvFormatClass::General:
        return digit || ch == QLatin1Char('-') || ch == QLatin1Char('.') || ch == QLatin1Char('e')
               || ch == QLatin1Char('E');
    default: return true;
    }
}

// ---------------------------------------------------------------------------------------------

MvCustomEdit::MvCustomEdit(QWidget* parent) : QLineEdit(parent)
{
    // Dropped text would bypass the key filter; the edit takes text by typing and pasting only.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, [this] { Modified_ = true; });
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!Loading_)
            Changed();
    });
    Loading_ = true;
    setText(QStringLiteral("0.0"));
    Loading_ = false;
}

MvCustomEdit::~MvCustomEdit() = default;

void MvCustomEdit::SetFormatStr(const QString& s)
{
    FormatStr_ = s;
    Decimals_ = DecimalsFromFormat(s.toStdString());
}

void MvCustomEdit::SetMaxLength(int n)
{
    MaxLength_ = n;
    QLineEdit::setMaxLength(n > 0 ? n : 32767);
}

void MvCustomEdit::EnterEdit()
{
    Modified_ = false;
    OrigText_ = text();
}

int MvCustomEdit::GetSelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

int MvCustomEdit::GetSelEnd() const { return hasSelectedText() ? selectionEnd() : cursorPosition(); }

void MvCustomEdit::SetSel(int start, int end)
{
    const int len = text().size();
    start = std::clamp(start, 0, len);
    end = std::clamp(end, 0, len);
    setSelection(start, end - start);
}

void MvCustomEdit::SetCaretPos(int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(text().size()));
    deselect();
    setCursorPosition(pos);
}

void MvCustomEdit::SetTextIfDiffers(const QString& s)
{
    if (text() != s)
        setText(s);
}

// ---------------------------------------------------------------------------------------------
// values

QVariant MvCustomEdit::GetValue() const
{
    QVariant result = text();
    try {
        switch (FormatValueClass(FormatStr_)) {
        case MvFormatClass::String: result = ApplyString(FormatStr_, text()); break;
        case MvFormatClass::Pair: {
            const std::string cleaned = CleanNumberText(text().toStdString());
            double a = 0.0, b = 0.0;
            if (ParseNumberPair(cleaned, a, b))
                result = ApplyPair(FormatStr_, ToBase(a, Factor_, Offset_), ToBase(b, Factor_, Offset_));
            else
                result = Q(Format("%0.4g", ToBase(a, Factor_, Offset_)));
            break;
        }
        case MvFormatClass::Integer: {
            const double v = ToBase(ParseNumber(CleanNumberText(text().toStdString())), Factor_, Offset_);
            const double r = std::nearbyint(v);
            if (std::isfinite(r) && std::fabs(r) < 9.2e18)
                result = static_cast<qlonglong>(r);
            break;
        }
        default: result = ToBase(ParseNumber(CleanNumberText(text().toStdString())), Factor_, Offset_); break;
        }
    } catch (...) {
        // An unconvertible text comes back as it is.
    }
    return result;
}

QString MvCustomEdit::WriteFloat(double display) const
{
    switch (DisplayMode_) {
    case 0: return ApplyFloat(Q(SignificantFormatStr(Digits_, 12, display)), display);
    case 1: return ApplyFloat(FormatStr_, display);
    case 2:
        if (display >= std::pow(10.0, 2 - Decimals_))
            return ApplyFloat(FormatStr_, display);
        return ApplyFloat(Q(SignificantFormatStr(Digits_, 12, display)), display);
    default: throw std::invalid_argument("display mode");
    }
}

void MvCustomEdit::SetValue(const QVariant& value)
{
    try {
        auto number = [&value]() -> double {
            if (value.typeId() == QMetaType::QString)
                return ParseNumber(CleanNumberText(value.toString().toStdString()));
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok)
                throw std::invalid_argument("not a number");
            return d;
        };
        switch (FormatValueClass(FormatStr_)) {
        case MvFormatClass::String: setText(ApplyString(FormatStr_, value.toString())); break;
        case MvFormatClass::Pair: {
            double a = 0.0, b = 0.0;
            if (ParseNumberPair(CleanNumberText(value.toString().toStdString()), a, b))
                setText(ApplyPair(FormatStr_, ToDisplay(a, Factor_, Offset_), ToDisplay(b, Factor_, Offset_)));
            else // one number: written with the first half of the format
                setText(ApplyFloat(FormatStr_.left(FormatStr_.indexOf(QLatin1Char('/'))), ToDisplay(a, Factor_, Offset_)));
            break;
        }
        case MvFormatClass::Integer: setText(ApplyInt(FormatStr_, ToDisplay(number(), Factor_, Offset_))); break;
        case MvFormatClass::General:
        case MvFormatClass::Floating: setText(WriteFloat(ToDisplay(number(), Factor_, Offset_))); break;
        default: break;
        }
    } catch (...) {
        // The text stays as it was.
    }
}

void MvCustomEdit::SetUnitIndex(int index)
{
    UnitIndex_ = engine::ClampUnitIndex(UnitCategory_, index);
    ApplyUnits();
}

void MvCustomEdit::ApplyUnits()
{
    try {
        const bool wasPair = FormatValueClass(FormatStr_) == MvFormatClass::Pair;
        const QVariant value = GetValue();
        std::string name;
        std::string fmt = FormatStr_.toStdString();
        double factor = Factor_;
        double offset = Offset_;
        engine::GetUnitInfo(UnitCategory_, UnitIndex_, BaseIndex_, name, factor, offset, fmt);
        Factor_ = factor;
        Offset_ = offset;
        UnitName_ = Q(name);
        QString newFmt = Q(fmt);
        if (FormatValueClass(newFmt) != MvFormatClass::String)
            Decimals_ = DecimalsFromFormat(fmt);
        if (wasPair && !newFmt.contains(QLatin1Char('/')))
            newFmt = newFmt + QLatin1Char('/') + newFmt;
        FormatStr_ = newFmt;
        SetValue(value);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// checking and formatting

bool HoldToRange(double& value, double lo, double hi)
{
    if (std::fabs(lo - hi) < 0.00001)
        return true;
    if (value < lo) {
        if (!(lo != 0.0 && std::fabs((lo - value) / lo) <= 0.005)) {
            value = lo;
            return false;
        }
    }
    if (value > hi) {
        if (hi != 0.0 && std::fabs((value - hi) / hi) <= 0.005)
            return true;
        value = hi;
        return false;
    }
    return true;
}

bool MvCustomEdit::RangeCheck(double& value) const
{
    if (FormatValueClass(FormatStr_) == MvFormatClass::String)
        return true;
    return HoldToRange(value, ToDisplay(RangeLo_, Factor_, Offset_), ToDisplay(RangeHi_, Factor_, Offset_));
}

bool MvCustomEdit::FormatText(const QString& textIn)
{
    bool result = true;
    // What an earlier check found is no note for this text (a text field has none to give).
    LimitNote_.clear();
    ReadNote_.clear();
    const MvFormatClass cls = FormatValueClass(FormatStr_);
    if (cls == MvFormatClass::String) {
        try {
            SetTextIfDiffers(ApplyString(FormatStr_, textIn));
        } catch (...) {
        }
        Modified_ = true;
        return true;
    }
    try {
        const std::string cleaned = CleanNumberText(textIn.toStdString());
        // The cleaning drops what does not fit a number ("1.2.5" is read as 1.25, "1e400" as
        // 1E40): a reading that is more than the blanks and the exponent's case is said.
        QString plain = textIn;
        plain.remove(QLatin1Char(' ')).replace(QLatin1Char('e'), QLatin1Char('E'));
        if (plain != Q(cleaned))
            ReadNote_ = (plain.isEmpty() ? QStringLiteral("The empty field") : Quoted(textIn.trimmed())) +
                        QStringLiteral(" was read as ") + Q(cleaned);
        auto parse = [](const std::string& s) {
            double v = 0.0;
            if (!TryStrToFloat(s, v) || !std::isfinite(v))
                throw ParseFailure{};
            return v;
        };
        const QString halfFormat = FormatStr_.left(FormatStr_.indexOf(QLatin1Char('/')));
        // The range check of one number; a value replaced by its limit is noted as the field
        // then shows the limit.
        auto check = [&](double& v) {
            const double typed = v;
            if (RangeCheck(v))
                return true;
            QString limit;
            try {
                if (cls == MvFormatClass::Pair)
                    limit = ApplyFloat(halfFormat, v);
                else if (cls == MvFormatClass::Integer)
                    limit = ApplyInt(FormatStr_, v);
                else
                    limit = DisplayMode_ <= 2 ? WriteFloat(v) : NoteNumber(v);
            } catch (...) {
                limit = NoteNumber(v);
            }
            const QString note = (typed > v ? QStringLiteral("%1 is above the highest value: set to %2")
                                            : QStringLiteral("%1 is below the lowest value: set to %2"))
                                     .arg(NoteNumber(typed), limit);
            LimitNote_ += (LimitNote_.isEmpty() ? QString() : QStringLiteral("; ")) + note;
            return false;
        };
        QString newText;
        if (cls == MvFormatClass::Pair) {
            const auto slash = cleaned.find('/');
            if (slash != std::string::npos) {
                double a = parse(cleaned.substr(0, slash));
                double b = parse(cleaned.substr(slash + 1));
                const bool okA = check(a);
                const bool okB = check(b);
                result = okA && okB;
                newText = ApplyPair(FormatStr_, a, b);
            } else {
                double a = parse(cleaned);
                result = check(a);
                newText = ApplyFloat(halfFormat, a);
            }
        } else if (cls == MvFormatClass::Integer) {
            double v = parse(cleaned);
            result = check(v);
            if (std::fabs(std::nearbyint(v)) > 9.2e18)
                throw ParseFailure{}; // no integer the program could take
            newText = ApplyInt(FormatStr_, v);
        } else {
            double v = parse(cleaned);
            result = check(v);
            if (DisplayMode_ <= 2)
                newText = WriteFloat(v);
            else
                newText = Q(cleaned);
        }
        SetTextIfDiffers(newText);
        Modified_ = true;
    } catch (const ParseFailure&) {
        // Text that holds no number never stands in a numeric field.
        ParseFailed_ = true;
        return false;
    } catch (...) {
        return true;
    }
    return result;
}

void MvCustomEdit::ValidateError() { platform::Beep(); }

void MvCustomEdit::ValidateEdit()
{
    LastValidateOk_ = true;
    if (!Modified_)
        return;
    ParseFailed_ = false;
    const QString typed = text();
    if (!FormatText(typed)) {
        LastValidateOk_ = false;
        QString note = LimitNote_;
        if (ParseFailed_)
            note = Quoted(typed) + QStringLiteral(" is not a number: the value before is kept");
        else if (note.isEmpty())
            note = QStringLiteral("The value is outside its range");
        if (!ParseFailed_ && !ReadNote_.isEmpty())
            note = ReadNote_ + QStringLiteral("; ") + note;
        if (ParseFailed_) {
            // Back to the text at entry; it is no longer an edit.
            SetTextIfDiffers(OrigText_);
            Modified_ = false;
        } else {
            Modified_ = true;
        }
        RefocusAfterError();
        ShowFieldNote(*this, note);
        ValidateError();
    } else if (!ReadNote_.isEmpty()) {
        // Taken, but not as typed: a dialog's Accept or OK waits for the user to see what was
        // read, as it does for a value set to its limit.
        LastValidateOk_ = false;
        platform::Beep();
        ShowFieldNote(*this, ReadNote_);
    }
}

void MvCustomEdit::RefocusAfterError()
{
    // The focus change that triggered the check is still under way; take the focus back after it.
    QPointer<MvCustomEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->isEnabled())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void MvCustomEdit::Reset()
{
    if (!Modified_)
        return;
    SetTextIfDiffers(OrigText_);
    Modified_ = false;
}

// ---------------------------------------------------------------------------------------------
// keys

bool MvCustomEdit::IsValidChar(QChar& key)
{
    Modified_ = true;
    QString put, why;
    if (!AdmitText(QString(key), false, put, why)) {
        Refuse(why);
        return false;
    }
    key = put.at(0);
    return true;
}

QString MvCustomEdit::TakesText() const
{
    const QString point = TypingDecimalComma() ? QStringLiteral("\".\" or \",\"") : QStringLiteral("\".\"");
    switch (FormatFilterClass(FormatStr_)) {
    case MvFormatClass::Pair: return QStringLiteral("digits, \"-\", \"/\" and ") + point;
    case MvFormatClass::Integer: return QStringLiteral("digits and \"-\"");
    case MvFormatClass::General: return QStringLiteral("digits, \"-\", \"E\" and ") + point;
    case MvFormatClass::Floating: return QStringLiteral("digits, \"-\" and ") + point;
    default: return {};
    }
}

bool MvCustomEdit::AdmitText(const QString& typed, bool pasted, QString& put, QString& why) const
{
    put = typed;
    const MvFormatClass cls = FormatFilterClass(FormatStr_);
    if (cls == MvFormatClass::None)
        return true;
    // Where the user's locale writes a decimal comma, a comma in a number is its decimal point.
    bool comma = false;
    if (TypingDecimalComma()) {
        for (QChar& ch : put)
            if (ch == QLatin1Char(',')) {
                ch = QLatin1Char('.');
                comma = true;
            }
    }
    for (qsizetype i = 0; i < put.size(); ++i) {
        if (!FormatAcceptsChar(FormatStr_, put[i])) {
            why = (pasted ? QStringLiteral("The pasted text ") + Quoted(typed) : Quoted(QString(typed[i])))
                  + QStringLiteral(" was refused: this field takes ") + TakesText();
            return false;
        }
    }
    if (comma) {
        // One decimal point to a number: the reading keeps the first only, so a comma after a
        // point ("1.250,5") would make another number of it.
        const QString after = text().left(GetSelStart()) + put + text().mid(GetSelEnd());
        const QStringList numbers = cls == MvFormatClass::Pair ? after.split(QLatin1Char('/')) : QStringList{after};
        for (const QString& n : numbers) {
            if (n.count(QLatin1Char('.')) > 1) {
                why = pasted ? QStringLiteral("The pasted text ") + Quoted(typed)
                                   + QStringLiteral(" was refused: a number has one decimal point")
                             : QStringLiteral("\",\" was refused: the number has a decimal point already");
                return false;
            }
        }
    }
    return true;
}

void MvCustomEdit::Refuse(const QString& why)
{
    platform::Beep();
    ShowFieldNote(*this, why);
}

void MvCustomEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
    if (key == Qt::Key_Backspace) {
        if (EditCanModify() && !isReadOnly())
            DeleteBackward();
        key = 0; // consumed whether or not the text could change
    }
}

void MvCustomEdit::DeleteBackward()
{
    // With a selection the selection goes; otherwise the character before the caret.
    if (hasSelectedText()) {
        del();
    } else {
        const int pos = cursorPosition();
        if (pos > 0) {
            setSelection(pos - 1, 1);
            del();
        }
    }
    Modified_ = true;
}

void MvCustomEdit::KeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(*this, key);
    if (key.isNull())
        return;
    if (key == QChar(0x1b)) {
        Reset();
        key = QChar();
        return;
    }
    if (!EditCanModify() || isReadOnly()) {
        key = QChar();
        return;
    }
    if (key == QLatin1Char('\b')) {
        Modified_ = true;
    } else if (key == QLatin1Char('\r')) {
        ValidateEdit();
    } else if (key.unicode() >= 32) {
        InsertTyped(key);
    }
    key = QChar();
}

void MvCustomEdit::InsertTyped(QChar ch)
{
    // The filter runs before the selection is touched: a refused key leaves the text as it is.
    if (!IsValidChar(ch))
        return;
    insert(QString(ch));
    Modified_ = true;
}

void MvCustomEdit::TypeChar(QChar ch)
{
    KeyPress(ch);
}

void MvCustomEdit::PasteFiltered()
{
    if (!EditCanModify() || isReadOnly())
        return;
    InsertFiltered(QGuiApplication::clipboard()->text());
}

void MvCustomEdit::InsertFiltered(const QString& text)
{
    // One line, without the blanks around it, taken whole or not at all: dropping the refused
    // characters out of the middle would make another number of it ("2,5" would become 25,
    // "1.5e3" 1.53). A refused paste leaves the text as it is, like a refused key.
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
        ++end;
    const QString line = text.left(end).trimmed();
    Modified_ = true;
    QString put, why;
    if (!AdmitText(line, true, put, why)) {
        Refuse(why);
        return;
    }
    if (!put.isEmpty())
        insert(put);
}

void MvCustomEdit::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    KeyDown(key, mods);
    if (key == 0) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        PasteFiltered();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Delete)
        || e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord)
        || e->matches(QKeySequence::DeleteEndOfLine) || e->key() == Qt::Key_Delete) {
        if (EditCanModify() && !isReadOnly())
            QLineEdit::keyPressEvent(e);
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QChar ch;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ch = QLatin1Char('\r'); break;
    case Qt::Key_Escape: ch = QChar(0x1b); break;
    default:
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && e->text().size() == 1
            && e->text().at(0).unicode() >= 32 && e->text().at(0).unicode() != 127)
            ch = e->text().at(0);
        break;
    }
    if (ch.isNull() && !e->text().isEmpty() && e->text().at(0).isPrint()
        && (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // A letter with Ctrl, Alt or Meta is a command for the window (a mnemonic, a short-cut),
        // not typing; the line edit would insert it past the filter.
        e->ignore();
        return;
    }
    if (ch.isNull()) {
        // Undo and redo only go back to texts the filter let through.
        if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
            if (!EditCanModify() || isReadOnly()) {
                e->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    const bool wasModified = Modified_;
    const bool isEnter = ch == QLatin1Char('\r');
    const bool isEscape = ch == QChar(0x1b);
    LastValidateOk_ = true;
    KeyPress(ch);
    if (isEnter && LastValidateOk_) {
        // A good value lets Enter go on to the dialog (its default button).
        e->ignore();
        return;
    }
    if (isEscape && !wasModified) {
        e->ignore(); // nothing to restore: the dialog's cancel button may have it
        return;
    }
    e->accept();
}

bool MvCustomEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Escape && Modified_) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void MvCustomEdit::focusInEvent(QFocusEvent* e)
{
    // Coming back from another window in the middle of an edit keeps the edit.
    const bool returning = e->reason() == Qt::ActiveWindowFocusReason && Modified_;
    if (e->reason() != Qt::PopupFocusReason && !returning)
        EnterEdit();
    QLineEdit::focusInEvent(e);
}

void MvCustomEdit::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        ValidateEdit();
    QLineEdit::focusOutEvent(e);
}

void MvCustomEdit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        ClickX_ = static_cast<int>(e->position().x());
    QLineEdit::mousePressEvent(e);
}

void MvCustomEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // The selection clipboard's middle-button paste would bypass the key filter.
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        e->accept();
        if (EditCanModify() && !isReadOnly() && rect().contains(e->position().toPoint())) {
            deselect();
            setCursorPosition(cursorPositionAt(e->position().toPoint()));
            InsertFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void MvCustomEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Text from an input method is typed text: numbers pass the same filter as keys. A
    // composition in progress is not shown in a numeric edit; only its result counts.
    if (FormatFilterClass(FormatStr_) == MvFormatClass::None) {
        if (EditCanModify() && !isReadOnly())
            QLineEdit::inputMethodEvent(e);
        else
            e->accept();
        return;
    }
    e->accept();
    for (QChar ch : e->commitString()) {
        QChar key = ch;
        KeyPress(key);
    }
}

void MvCustomEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    const bool canModify = EditCanModify() && !isReadOnly();
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("edit-paste")) {
            // Pasting goes through the key filter.
            a->disconnect();
            a->setEnabled(canModify && !QGuiApplication::clipboard()->text().isEmpty());
            connect(a, &QAction::triggered, this, [this] { PasteFiltered(); });
        } else if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete")) {
            if (!canModify)
                a->setEnabled(false);
        }
    }
    menu->exec(e->globalPos());
    delete menu;
}

#pragma once
// Project properties: name, number, comments, date, user and organisation for the reports.
#include <QDate>
#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QDateEdit;
class QCheckBox;
class QPushButton;
class TFlatPageControl;

// The account's full name and organisation, read once (default author and company).
void GetRegisteredDefaults(QString& owner, QString& organization);

class TPropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesForm(QWidget* parent = nullptr);

    // Takes the copies that Cancel, Esc and the close box restore, then shows the form modally.
    int Execute();

    QString ProjectName() const;   // "Project" when empty
    QString ProjectNumber() const; // "001" when empty
    QString ProjectPropertiesText() const;
    bool Modified() const { return FModified; }

    void LoadProjectProperties();
    // The project date a new form shows: the day the program started.
    void SetStartDate(const QDate& date);
    void SaveProjectProperties();

    QPushButton* AcceptBtn;
    QPushButton* CancelBtn;
    QCheckBox* KeepCheckBox;
    TFlatPageControl* FlatPageControl1;
    QWidget* ProjectTab;
    QWidget* UserTab;
    QLineEdit* edProjectName;
    QLineEdit* edProjectNumber;
    QPlainTextEdit* edDescription;
    QDateEdit* edDate;
    QLineEdit* edAuthor;
    QLineEdit* edCompany;

    void done(int result) override;

private:
    void AcceptBtnClick();
    void TakeCopies();
    void RestoreCopies();

    bool FModified = false;
    struct Copies {
        QString name, number, comments, author, company;
        QDate date;
    } FCopies;
};

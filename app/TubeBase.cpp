// The tube-set picker window.
#include "app/TubeBase.h"
#include "app/AppSettings.h"
#include "foundation/MvRegistryToolsQt.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "engine/VtTubes.h"
#include "foundation/MvIniFiles.h"
#include "platform/DrawnPictures.h"
#include "platform/Seams.h"

namespace {

enum class Glyph { Accept, Cancel, Edit, Rebuild };

// The buttons' pictures, drawn here so the window needs no image files.
QPixmap GlyphPicture(Glyph glyph, double ratio)
{
    QPixmap pm = platform::BlankPixmap(QSize(16, 16), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (glyph) {
    case Glyph::Accept: { // a green tick
        QPen pen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF pts[] = {{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}};
        p.drawPolyline(pts, 3);
        break;
    }
    case Glyph::Cancel: { // a red cross
        QPen pen(QColor(200, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    }
    case Glyph::Edit: { // a page with lines of text
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(0, 0, 160), 1));
        for (int y = 4; y <= 12; y += 2) p.drawLine(QPointF(4.5, y + 0.5), QPointF(y % 4 ? 10.5 : 8.5, y + 0.5));
        break;
    }
    case Glyph::Rebuild: { // a copper tube seen end on
        p.setPen(QPen(QColor(150, 75, 20), 1));
        p.setBrush(QColor(205, 120, 50));
        QPainterPath ring;
        ring.addEllipse(QRectF(1.5, 1.5, 13, 13));
        ring.addEllipse(QRectF(4.5, 4.5, 7, 7));
        p.drawPath(ring);
        break;
    }
    }
    return pm;
}

QIcon MakeIcon(Glyph glyph)
{
    return platform::DrawnIcon([glyph](double ratio) { return GlyphPicture(glyph, ratio); });
}

} // namespace

TTubeForm::TTubeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("TubeForm");
    setWindowTitle("Tube Database");
    KeepPlaceWhenShownAgain(*this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    auto makeButton = [this](const char* name, Glyph glyph, const char* hint) {
        QAction* a = ToolBar1->addAction(MakeIcon(glyph), hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    ToolButton1 = makeButton("ToolButton1", Glyph::Accept, "Accept");
    ToolButton2 = makeButton("ToolButton2", Glyph::Cancel, "Cancel");
    ToolBar1->addSeparator();
    ToolButton3 = makeButton("ToolButton3", Glyph::Edit, "Edit Database");
    ToolButton4 = makeButton("ToolButton4", Glyph::Rebuild, "Rebuild default tube");

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(ToolBar1);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(StatusBar1);
    resize(260, 300);
    // Tool bar buttons take no focus of their own: here they are tab stops after the list, so
    // that Edit Database and Rebuild default tube can be reached and pressed (Space) without a
    // mouse. The order is the list, then the buttons from left to right.
    QWidget* previous = ListBox1;
    for (QAction* a : {ToolButton1, ToolButton2, ToolButton3, ToolButton4})
        if (QWidget* button = ToolBar1->widgetForAction(a)) {
            button->setFocusPolicy(Qt::TabFocus);
            setTabOrder(previous, button);
            previous = button;
        }

    connect(ToolButton1, &QAction::triggered, this, [this] { ToolButton1Click(); });
    connect(ToolButton2, &QAction::triggered, this, [this] { ToolButton2Click(); });
    // A failure of the editor or of the rebuild is said here: an exception must not unwind
    // through the tool bar's own code, which would leave its state (and memory) behind.
    auto saying = [this](void (TTubeForm::*click)()) {
        return [this, click] {
            try {
                (this->*click)();
            } catch (const std::exception& e) {
                platform::ShowMessage(e.what(), "Vantrel");
            }
        };
    };
    connect(ToolButton3, &QAction::triggered, this, saying(&TTubeForm::ToolButton3Click));
    connect(ToolButton4, &QAction::triggered, this, saying(&TTubeForm::ToolButton4Click));
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

TTubeForm::~TTubeForm() = default;

void TTubeForm::SetEditDatabase(TEditDatabaseProc Proc)
{
    FEditDatabase = std::move(Proc);
    UpdateButtons();
}

void TTubeForm::UpdateButtons()
{
    // Accepting needs a set to pick: an empty tube file offers none.
    ToolButton1->setEnabled(ListBox1->currentRow() >= 0);
    ToolButton3->setEnabled(static_cast<bool>(FEditDatabase));
}

std::string TTubeForm::FillList()
{
    TIniFile ini(FileName);
    std::vector<std::string> sections;
    ini.ReadSections(sections);
    FSections = std::move(sections);
    ListBox1->clear();
    for (const std::string& s : FSections)
        // Data files are 8-bit text; the editor shows them byte for byte in the same way.
        ListBox1->addItem(QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())));
    if (!FSections.empty()) ListBox1->setCurrentRow(0);
    UpdateButtons();
    // A file that cannot be read lists nothing, as an empty one does: the user is told why.
    return app::UnreadableTubeFileSentence(FileName);
}

void TTubeForm::ListTubeSets()
{
    const std::string cannot = FillList();
    if (!cannot.empty()) platform::ShowMessage(cannot, "Vantrel", platform::MsgIcon::Warning);
}

void TTubeForm::FormActivate()
{
    const std::string cannot = FillList();
    // The list first, whatever had the focus when the window closed: Enter picks, Tab goes on.
    ListBox1->setFocus();
    // Said once the window is up, over its empty list, unless it was closed first.
    if (!cannot.empty())
        QTimer::singleShot(0, this, [this, cannot] {
            if (isVisible()) platform::ShowMessage(cannot, "Vantrel", platform::MsgIcon::Warning);
        });
}

void TTubeForm::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

bool TTubeForm::event(QEvent* e)
{
    // The buttons' hints go to the window's own status bar.
    if (e->type() == QEvent::StatusTip) {
        StatusBar1->showMessage(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QDialog::event(e);
}

bool TTubeForm::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in the list picks the selected set as a double-click does: the tool buttons take no
    // focus, and the window must work from the keyboard alone.
    if (watched == ListBox1 && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ToolButton1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TTubeForm::ToolButton1Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= static_cast<int>(FSections.size())) return;
    TubeSet = FSections[static_cast<std::size_t>(row)];
    accept();
}

void TTubeForm::ListBox1DblClick() { ToolButton1Click(); }

void TTubeForm::ToolButton2Click() { reject(); }

void TTubeForm::reject()
{
    TubeSet.clear();
    QDialog::reject();
}

void TTubeForm::ToolButton3Click()
{
    if (!FEditDatabase) return;
    FEditDatabase(FileName);
    ListTubeSets();
}

void TTubeForm::ToolButton4Click()
{
    engine::WriteDefaultTubeType(FileName);
    ListTubeSets();
}

/*
 * A blue, underlined, clickable label holding a URL. SetURL stores it and shows it unless another
 * caption is on show, while SetCaption falls back to the URL when empty. A left-button release
 * inside opens the URL, reports failure, then emits Clicked.
 */
#include "app/URLLabel.h"

#include <QMouseEvent>
#include <QPalette>

#include "platform/Seams.h"

TURLLabel::TURLLabel(QWidget* parent) : QLabel(parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
}

void TURLLabel::SetURL(const QString& url)
{
    if (url == FURL) return;
    // The text follows the URL only while it is empty or still shows the old URL.
    const bool follow = text().isEmpty() || text() == FURL;
    FURL = url;
    if (follow) setText(FURL);
}

void TURLLabel::SetCaption(const QString& caption) { setText(caption.isEmpty() ? FURL : caption); }

void TURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (!FURL.isEmpty() && !platform::OpenUrl(FURL.toStdString()))
            platform::ShowMessage("Cannot open " + FURL.toStdString());
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

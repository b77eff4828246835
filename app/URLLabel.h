#pragma once
// A label that opens its URL through the desktop when clicked (blue, underlined, hand cursor).
#include <QLabel>
#include <QString>

class TURLLabel : public QLabel {
    Q_OBJECT
public:
    explicit TURLLabel(QWidget* parent = nullptr);

    QString URL() const { return FURL; }
    // The caption follows the URL while it is empty or still shows the old URL.
    void SetURL(const QString& url);
    // An empty caption shows the URL instead.
    void SetCaption(const QString& caption);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FURL;
};

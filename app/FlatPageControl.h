#pragma once
// A tab page control whose pages cover the 3-D frame while Flat is set.
#include <QTabWidget>

class TFlatPageControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
public:
    explicit TFlatPageControl(QWidget* parent = nullptr) : QTabWidget(parent) { SetFlat(true); }
    bool Flat() const { return documentMode(); }
    void SetFlat(bool flat) { setDocumentMode(flat); }
};

#pragma once
// Window placement and fonts for Qt widgets, over the plain routines of MvRegistryTools.
#include <QColor>
#include <QFont>
#include <memory>
#include <string>

#include "foundation/MvRegistryTools.h"

class QWidget;

// Section = the widget's objectName. Placement is taken against the widget's screen
// (the primary screen when it has none yet).
void LoadFormPlacement(QWidget& Form, bool RestoreVisible, bool RestoreSize);
void SaveFormPlacement(const QWidget& Form);

// A colour as the settings store it, 0x00BBGGRR, and back.
int ColorValue(const QColor& Color);
QColor ColorFromValue(int Value);

TFontSettings FontSettingsFromQFont(const QFont& Font, const QColor& Color);
void ApplyFontSettings(const TFontSettings& Settings, QFont& Font, QColor& Color);
void SaveFontSettings(const QFont& Font, const QColor& Color, const std::string& Section);
void LoadFontSettings(QFont& Font, QColor& Color, const std::string& Section);

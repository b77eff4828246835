#pragma once
// Window placement and fonts for Qt widgets, over the plain routines of MvRegistryTools.
#include <QColor>
#include <QFont>
#include <memory>
#include <string>

#include "foundation/MvFormPlacementQt.h"
#include "foundation/MvRegistryTools.h"

class QWidget;

// A window hidden and shown again (a dialog run again) comes back exactly where it was,
// also where the user moved it; Qt would otherwise centre a dialog over its parent anew.
void KeepPlaceWhenShownAgain(QWidget& Form);

// A colour as the settings store it, 0x00BBGGRR, and back.
int ColorValue(const QColor& Color);
QColor ColorFromValue(int Value);

TFontSettings FontSettingsFromQFont(const QFont& Font, const QColor& Color);
void ApplyFontSettings(const TFontSettings& Settings, QFont& Font, QColor& Color);
void SaveFontSettings(const QFont& Font, const QColor& Color, const std::string& Section);
void LoadFontSettings(QFont& Font, QColor& Color, const std::string& Section);

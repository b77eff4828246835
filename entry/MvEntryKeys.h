#pragma once
// Dialog key navigation: Enter and the Down arrow move to the next input control of a dialog,
// the Up arrow to the previous one, as Tab and Shift+Tab do.
class QWidget;

// Called from a form's key handling (for instance an event filter on the dialog) before the
// control sees the key. May consume key (sets it to 0) and move the focus. Grids, list boxes,
// list views and memos that want Enter keep their keys; a focused button keeps Enter (it
// presses it). Returns true when the key was consumed.
bool NavigateDialogKey(QWidget* form, int& key, QWidget* activeControl);

// Installs an application-level filter on the form so that NavigateDialogKey sees Return,
// Enter, Up and Down before the focused control and before the dialog's default-button
// handling. The filter lives as long as the form.
void InstallDialogKeyNavigation(QWidget* form);

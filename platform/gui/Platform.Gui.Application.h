#pragma once
// The application's main form: one process-wide window pointer, set by the program entry when it
// creates the main window. Minimise, close, move and the dialogs reach the window through it.

class QWidget;

// The main window, or null before it exists and after it is gone (the pointer follows the
// window's destruction on its own).
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* form);

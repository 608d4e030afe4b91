/*
 * Holds the main window in a function-local QPointer, which Qt resets to null when that window is
 * destroyed.
 */
#include "Platform.Gui.Application.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& MainForm() {
    static QPointer<QWidget> form;
    return form;
}

} // namespace

QWidget* ApplicationMainForm() {
    return MainForm().data();
}

void SetApplicationMainForm(QWidget* form) {
    MainForm() = form;
}

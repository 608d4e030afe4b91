#pragma once
// Hands a style to a control tree: each custom-drawn control its own part, each form its window
// colours, each screen the whole style; containers are walked down to their children.

struct TBrelvo3Style;
class QWidget;

// `control` may be null (nothing happens). A wheel, button bar, status button, news label, table
// or menu bar takes its part and ends the walk there, so its own child controls keep their look.
// Otherwise: a window (form) takes the window colours (the application's main form also sets the
// main window colour that the controls blend on), a screen runs its ApplyStyle, and every direct
// child widget is styled in turn.
void AssignNewStyle(QWidget* control, const TBrelvo3Style& style);

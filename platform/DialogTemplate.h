#pragma once

#include <initializer_list>

#include <QString>

class QWidget;

// Dialogs are built from their templates: a table of controls, each with its
// id, its text and its rectangle in dialog units, in tab order.

// A control without an id of its own (a frame, a label, an icon).
inline constexpr int kNoControlId = -1;

struct TemplateControl {
    QWidget* control;
    int id;            // the control's object name; kNoControlId for none
    QString text;  // as shown (translated by the dialog); empty for a control without text
    int left, top, width, height;
};

// Gives the dialog its font and its fixed size (in dialog units), then every
// control its id, its text (button, label or frame title) and its rectangle,
// and chains the controls into the tab order of the table.
void ApplyDialogTemplate(QWidget& dialog, int width, int height, std::initializer_list<TemplateControl> controls);

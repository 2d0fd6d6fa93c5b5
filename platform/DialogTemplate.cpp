/*
 * Applies a table of controls to a dialog in one pass, converting dialog units to pixels on the
 * way. The order of the table is also the tab order, so moving a row changes keyboard navigation.
 */
#include "platform/DialogTemplate.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "platform/DialogUnits.h"

void ApplyDialogTemplate(QWidget& dialog, int width, int height, std::initializer_list<TemplateControl> controls) {
    dialog.setFont(DialogFont());
    dialog.setFixedSize(DialogUnitsToPixelsX(width), DialogUnitsToPixelsY(height));
    QWidget* previous = nullptr;
    for (const TemplateControl& place : controls) {
        QWidget* control = place.control;
        if (place.id != kNoControlId) control->setObjectName(QString::number(place.id));
        control->setGeometry(DialogUnitsToPixels(place.left, place.top, place.width, place.height));
        // An empty text leaves whatever the control already shows.
        if (!place.text.isEmpty()) {
            const QString& text = place.text;
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->setText(text);
            else if (auto* label = qobject_cast<QLabel*>(control))
                label->setText(text);
            else if (auto* frame = qobject_cast<QGroupBox*>(control))
                frame->setTitle(text);
        }
        // Qt links two widgets at a time, so each control is chained to the one before it.
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

#include "dialog_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel* wrappedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* dialogButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    if (name != nullptr) button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* buttonRow(const QList<QPushButton*>& leftButtons, QPushButton* closeButton) {
    auto* row = new QHBoxLayout;
    for (QPushButton* button : leftButtons) row->addWidget(button);
    row->addStretch();
    row->addWidget(closeButton);
    return row;
}

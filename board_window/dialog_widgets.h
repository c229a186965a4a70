// The small widgets that the results, population and atlas windows build alike.
#pragma once

#include <QList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// A label of a wrapping text the user may select and copy, found by tests under name.
QLabel* wrappedLabel(const char* name, QWidget* parent);

// A button that Return in another field does not press; name may be null for a button
// that nothing looks up.
QPushButton* dialogButton(const char* text, const char* name, QWidget* parent);

// The buttons of a window's foot: those on the left, then closeButton at the right edge.
QHBoxLayout* buttonRow(const QList<QPushButton*>& leftButtons, QPushButton* closeButton);

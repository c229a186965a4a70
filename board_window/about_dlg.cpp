#include "about_dlg.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "dialog_units.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Cellwhim"));
    setFixedSize(dialogUnitsX(235), dialogUnitsY(47));

    auto* icon = new QLabel(this);
    icon->setGeometry(dialogUnitsRect(11, 17, 20, 20));
    icon->setPixmap(QApplication::windowIcon().pixmap(icon->size()));

    // Shortened with an ellipsis rather than cut off when the font is too wide for it.
    auto* version = new QLabel(this);
    version->setGeometry(dialogUnitsRect(40, 10, 119, 8));
    version->setTextFormat(Qt::PlainText);
    version->setText(version->fontMetrics().elidedText(QStringLiteral("Cellwhim Version 1.0"),
                                                        Qt::ElideRight, version->width()));

    auto* subject = new QLabel(QStringLiteral("Life-like automata"), this);
    subject->setGeometry(dialogUnitsRect(36, 24, 66, 8));

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(dialogUnitsRect(178, 7, 50, 16));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* board = new QLabel(QStringLiteral("on a 40 x 40 torus"), this);
    board->setGeometry(dialogUnitsRect(108, 24, 78, 8));

    okButton->setFocus();
}

#include "board_resources.h"

QString loadString(int id) {
    if (id == ABOUT_MENU_STRING_ID) return QStringLiteral("&About CWM...");
    return {};
}

QIcon applicationIcon() {
    // The resources live in a static library: nothing else would pull them into a program.
    Q_INIT_RESOURCE(cwm);
    QIcon icon;
    for (const char* file : {":/icons/cwm-16.png", ":/icons/cwm-32.png", ":/icons/cwm-48.png"})
        icon.addFile(QString::fromLatin1(file));
    return icon;
}

// CBoardApp: the application object of CWM. Its one job is to run the board window.
#pragma once

#include <QApplication>

class CBoardApp : public QApplication {
public:
    CBoardApp(int& argc, char** argv);

    // Runs CBoardDlg modally, then returns false: the program ends with the window and
    // runs no event loop of its own.
    bool initInstance();
};

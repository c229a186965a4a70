// Runs a test scope inside another current folder and puts the old one back after it.
#pragma once

#include <QDir>
#include <QString>

class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : saved_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

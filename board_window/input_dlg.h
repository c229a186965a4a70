// The rule dialog of Input Rule: one text field for the rule as "0"/"1" characters.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

inline constexpr int RULE_TEXT_MAX_LENGTH = 256;

class CInputDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInputDlg(QWidget* parent = nullptr);

    // The field's text as it was when OK ended the dialog; empty until then.
    QString ruleText() const { return ruleText_; }

    void accept() override;

private:
    QLineEdit* ruleEdit_;
    QString ruleText_;
};

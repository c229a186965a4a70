// CBoardDlg: the one window of CWM. It owns the rule, the board and the generation
// timer; every menu command, button, tick, paint and press runs one of its handlers.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

#include "automaton.h"

struct BoardFileKind;
struct PatternLoad;
class CAtlasDlg;
class CDialogServices;
class CResultsDlg;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;

class CBoardDlg : public QDialog {
    Q_OBJECT

public:
    // The dialogs and message boxes of the commands run through services, which must
    // outlive the window.
    explicit CBoardDlg(CDialogServices& services, QWidget* parent = nullptr);
    ~CBoardDlg() override;

    enum class DataDirection { ToControls, FromControls };

    // State of the window, read and changed by its handlers.
    QString statusText;
    RuleTable rule{};
    Board board{};  // with its work boards nextBoard and scratchBoard
    int running = 0;
    int timerInterval = 0;  // ms; the period that the next Start gives the timer
    int generation = 0;     // generations computed since the last reset

    void exchangeData(DataDirection direction);
    void showStatus(const QString& text);
    void resetDataAndEnvironment();
    void resetEnvironment();
    // Composes the picture of the board and shows it at once.
    void drawBoard();

    // The command routing of menu items and buttons, by command id.
    void onCommand(int id);

    void onStart();
    void onStop();
    void onSpeedChanged();
    void onTimer();
    void onClose();
    void onNew();
    void onRandomNew();
    void onPaint();
    void onLeftButtonDown(Qt::KeyboardModifiers keyFlags, QPoint point);
    void onMoveLeft();
    void onMoveRight();
    void onMoveUp();
    void onMoveDown();
    // A command from the window's system menu; false leaves it to the window system.
    bool onSysCommand(unsigned code, qintptr lParam);
    void onInputRule();
    void onViewRule();
    void onCreateRule();
    void onAbout();
    // Search > Results: the one results window, opened or brought to the front.
    void onResults();
    // Search > Rule Atlas: the one atlas window, opened on the second of the reports.
    void onRuleAtlas();
    // A rule chosen in the results window, applied as Input Rule applies its text.
    void onUseRule(const QString& ruleText);
    void onOpenRule();
    void onOpenData();
    void onOpenBoth();
    void onSaveRule();
    void onSaveData();
    void onSaveBoth();
    void onCopyPattern();
    void onPastePattern();
    void onOpenPattern();
    void onSavePattern();

    // The part of the window below the menu bar: every pixel position of the board
    // picture and of the controls is measured from its top-left corner.
    QWidget* clientArea() const { return client; }
    QMenuBar* menuBar() const { return menus; }
    QPushButton* startButton() const { return start; }
    QPushButton* stopButton() const { return stop; }
    QComboBox* speedCombo() const { return speed; }
    QLineEdit* statusLine() const { return status; }
    QTimer* generationTimer() const { return timer; }
    CResultsDlg* resultsDialog() const { return results; }
    CAtlasDlg* atlasDialog() const { return atlas; }

public slots:
    // OK (Exit, or Enter outside a push button): takes the status line's text back, then ends.
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void onInitDialog();
    void buildControls();
    void buildMenu();
    void extendSystemMenu();
    void resetRun(bool clearTheBoard, const QString& doneStatus);
    void moveBoard(void (*shift)(Board&));
    void openFile(const BoardFileKind& kind);
    void saveFile(const BoardFileKind& kind);
    void applyPattern(const PatternLoad& load, const QString& done);
    // The file dialogs may have moved the current folder that the results window reads.
    void followCurrentFolder();

    CDialogServices& services;
    QIcon icon;
    QWidget* client = nullptr;
    QMenuBar* menus = nullptr;
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
    QComboBox* speed = nullptr;
    QLineEdit* status = nullptr;
    QTimer* timer = nullptr;
    CResultsDlg* results = nullptr;  // made at the first Results, kept while the window lives
    CAtlasDlg* atlas = nullptr;      // made at the first Rule Atlas, likewise
    RandomSource random;
    QImage picture;               // the board as last composed
    bool pictureIsFresh = false;  // composed by drawBoard for the repaint it is running
};

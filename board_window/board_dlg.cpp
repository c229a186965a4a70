#include "board_dlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "atlas_dlg.h"
#include "board_files.h"
#include "board_picture.h"
#include "board_resources.h"
#include "dialog_services.h"
#include "dialog_units.h"
#include "pattern_commands.h"
#include "results_dlg.h"
#include "rule_input.h"
#include "search_launcher.h"

namespace {

constexpr QSize CLIENT_SIZE{dialogUnitsX(388), dialogUnitsY(298)};

struct Speed {
    const char* text;
    int intervalMs;
};

// In the order they are added. The speed box keeps its list sorted, so an entry's index
// is its text's place in that order; each entry carries its own period.
constexpr Speed SPEEDS[] = {{"Slow", 1000}, {"Medium", 500}, {"Fast", 50}};
constexpr Speed MEDIUM = SPEEDS[1];

void addSorted(QComboBox* box, const Speed& entry) {
    const QString text = QString::fromLatin1(entry.text);
    int at = 0;
    while (at < box->count() && QString::compare(box->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
    box->insertItem(at, text, entry.intervalMs);
}

// The part of the window below the menu bar; it has no state of its own and hands its
// paints and left presses to the dialog's handlers.
class CBoardClientArea : public QWidget {
public:
    explicit CBoardClientArea(CBoardDlg& owner) : QWidget(&owner), owner(owner) { setFixedSize(CLIENT_SIZE); }

protected:
    void paintEvent(QPaintEvent*) override { owner.onPaint(); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            owner.onLeftButtonDown(event->modifiers(), event->position().toPoint());
        else
            QWidget::mousePressEvent(event);
    }

private:
    CBoardDlg& owner;
};

}  // namespace

// What one kind of board file means to the File commands: its length, its filters and
// its texts. Its bytes are the rule, then the board, for the parts it holds.
struct BoardFileKind {
    bool holdsRule;
    bool holdsBoard;
    qint64 size;
    QStringList (*filters)();
    const char* loadedStatus;
    const char* wrongLengthMessage;
    const char* wrongLengthStatus;
    const char* savedStatus;
};

CBoardDlg::CBoardDlg(CDialogServices& services, QWidget* parent)
    : QDialog(parent), services(services), icon(applicationIcon()) {
    setWindowTitle(QString::fromLatin1(WINDOW_CAPTION));
    // Fixed size, with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    client = new CBoardClientArea(*this);
    buildMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menus);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildControls();

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("generationTimer"));
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &CBoardDlg::onTimer);

    onInitDialog();
}

CBoardDlg::~CBoardDlg() = default;

void CBoardDlg::buildControls() {
    auto button = [this](const char* text, int id, QRect geometry) {
        auto* pushButton = new QPushButton(QString::fromLatin1(text), client);
        pushButton->setGeometry(geometry);
        // Enter on a focused button clicks it and is OK elsewhere (keyPressEvent); no
        // button is a default button that would take Enter from the other controls.
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, [this, id] { onCommand(id); });
        return pushButton;
    };
    auto groupBox = [this](const char* title, QRect geometry) {
        auto* box = new QGroupBox(QString::fromLatin1(title), client);
        box->setGeometry(geometry);
        box->lower();  // a frame behind the controls it surrounds, never over them
    };

    // Template order, which Qt also takes as the tab order.
    start = button("Start", START_BUTTON_ID, dialogUnitsRect(18, 18, 50, 14));
    stop = button("Stop", STOP_BUTTON_ID, dialogUnitsRect(18, 42, 50, 14));

    speed = new QComboBox(client);
    speed->setEditable(true);
    speed->setInsertPolicy(QComboBox::NoInsert);
    speed->setCompleter(nullptr);
    // Typed text must select nothing: without these connections the box neither matches
    // the typed text against its entries on Enter nor when it loses the focus.
    disconnect(speed->lineEdit(), nullptr, speed, nullptr);
    const QRect speedRect = dialogUnitsRect(18, 66, 54, 30);  // the height includes the list
    speed->setGeometry(speedRect.x(), speedRect.y(), speedRect.width(), speed->sizeHint().height());
    // activated is the user's choice in the list; selections made by the program raise nothing.
    connect(speed, &QComboBox::activated, this, [this] { onSpeedChanged(); });

    button("Input Rule", INPUT_RULE_COMMAND_ID, dialogUnitsRect(18, 108, 50, 14));

    status = new QLineEdit(client);
    status->setReadOnly(true);
    status->setGeometry(dialogUnitsRect(90, 282, 288, 14));

    button("View Rule", VIEW_RULE_COMMAND_ID, dialogUnitsRect(18, 126, 50, 14));
    groupBox("Control", dialogUnitsRect(12, 6, 66, 78));
    groupBox("Rule", dialogUnitsRect(12, 96, 66, 66));
    button("Creat Rule", CREATE_RULE_COMMAND_ID, dialogUnitsRect(18, 144, 50, 14));
}

void CBoardDlg::buildMenu() {
    menus = new QMenuBar(this);
    // Inside the window on every platform, so the client area is below it everywhere.
    menus->setNativeMenuBar(false);
    auto command = [this](QMenu* menu, const char* text, int id) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    };

    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    command(file, "New", NEW_COMMAND_ID);
    command(file, "Random New", RANDOM_NEW_COMMAND_ID);
    file->addSeparator();
    command(file, "Open Rule", OPEN_RULE_COMMAND_ID);
    command(file, "Open Data", OPEN_DATA_COMMAND_ID);
    command(file, "Open Both", OPEN_BOTH_COMMAND_ID);
    file->addSeparator();
    command(file, "Save Rule", SAVE_RULE_COMMAND_ID);
    command(file, "Save Data", SAVE_DATA_COMMAND_ID);
    command(file, "Save Both", SAVE_BOTH_COMMAND_ID);
    file->addSeparator();
    command(file, "Exit", OK_COMMAND_ID);

    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    command(edit, "Move Left", MOVE_LEFT_COMMAND_ID);
    command(edit, "Move Right", MOVE_RIGHT_COMMAND_ID);
    command(edit, "Move Up", MOVE_UP_COMMAND_ID);
    command(edit, "Move Down", MOVE_DOWN_COMMAND_ID);

    QMenu* pattern = menus->addMenu(QStringLiteral("&Pattern"));
    command(pattern, "Copy Pattern", COPY_PATTERN_COMMAND_ID);
    command(pattern, "Paste Pattern", PASTE_PATTERN_COMMAND_ID);
    pattern->addSeparator();
    command(pattern, "Open Pattern...", OPEN_PATTERN_COMMAND_ID);
    command(pattern, "Save Pattern...", SAVE_PATTERN_COMMAND_ID);

    QMenu* search = menus->addMenu(QStringLiteral("&Search"));
    command(search, "Results...", RESULTS_COMMAND_ID);
    command(search, "Rule Atlas...", RULE_ATLAS_COMMAND_ID);

    // Help sits at the right end: a menu bar of its own in the main bar's right corner.
    auto* helpBar = new QMenuBar(menus);
    helpBar->setNativeMenuBar(false);
    QMenu* help = helpBar->addMenu(QStringLiteral("&Help"));
    command(help, "&About...", ABOUT_MENU_COMMAND_ID);
    menus->setCornerWidget(helpBar, Qt::TopRightCorner);
}

void CBoardDlg::onInitDialog() {
    exchangeData(DataDirection::ToControls);
    extendSystemMenu();
    setWindowIcon(icon);
    for (const Speed& entry : SPEEDS) addSorted(speed, entry);
    resetDataAndEnvironment();
    setDefaultRule(rule);
    start->setFocus();
}

void CBoardDlg::exchangeData(DataDirection direction) {
    if (direction == DataDirection::ToControls) {
        status->setText(statusText);
        status->setCursorPosition(0);  // a text longer than the line shows its start
    } else {
        statusText = status->text();
    }
}

void CBoardDlg::showStatus(const QString& text) {
    statusText = text;
    exchangeData(DataDirection::ToControls);
}

void CBoardDlg::resetDataAndEnvironment() {
    resetRun(true, QStringLiteral("Data and environment initialized..."));
}

void CBoardDlg::resetEnvironment() { resetRun(false, QStringLiteral("Environment initialized...")); }

// The steps of both resets; only the full one clears the board, before the status.
void CBoardDlg::resetRun(bool clearTheBoard, const QString& doneStatus) {
    onStop();
    generation = 0;
    // Also puts "Medium" back over any typed text.
    speed->setCurrentIndex(speed->findText(QString::fromLatin1(MEDIUM.text)));
    timerInterval = MEDIUM.intervalMs;
    if (clearTheBoard) clearBoard(board);
    showStatus(doneStatus);
    client->update();
}

void CBoardDlg::onCommand(int id) {
    switch (id) {
    case OK_COMMAND_ID: accept(); break;
    case START_BUTTON_ID: onStart(); break;
    case STOP_BUTTON_ID: onStop(); break;
    case NEW_COMMAND_ID: onNew(); break;
    case RANDOM_NEW_COMMAND_ID: onRandomNew(); break;
    case OPEN_RULE_COMMAND_ID: onOpenRule(); break;
    case OPEN_DATA_COMMAND_ID: onOpenData(); break;
    case OPEN_BOTH_COMMAND_ID: onOpenBoth(); break;
    case SAVE_RULE_COMMAND_ID: onSaveRule(); break;
    case SAVE_DATA_COMMAND_ID: onSaveData(); break;
    case SAVE_BOTH_COMMAND_ID: onSaveBoth(); break;
    case MOVE_LEFT_COMMAND_ID: onMoveLeft(); break;
    case MOVE_RIGHT_COMMAND_ID: onMoveRight(); break;
    case MOVE_UP_COMMAND_ID: onMoveUp(); break;
    case MOVE_DOWN_COMMAND_ID: onMoveDown(); break;
    case INPUT_RULE_COMMAND_ID: onInputRule(); break;
    case VIEW_RULE_COMMAND_ID: onViewRule(); break;
    case CREATE_RULE_COMMAND_ID: onCreateRule(); break;
    case ABOUT_MENU_COMMAND_ID: onAbout(); break;
    case COPY_PATTERN_COMMAND_ID: onCopyPattern(); break;
    case PASTE_PATTERN_COMMAND_ID: onPastePattern(); break;
    case OPEN_PATTERN_COMMAND_ID: onOpenPattern(); break;
    case SAVE_PATTERN_COMMAND_ID: onSavePattern(); break;
    case RESULTS_COMMAND_ID: onResults(); break;
    case RULE_ATLAS_COMMAND_ID: onRuleAtlas(); break;
    default: break;
    }
}

// ---- Run control ----

void CBoardDlg::onStart() {
    if (running == 1) return;
    timer->start(timerInterval);
    start->setEnabled(false);
    stop->setEnabled(true);
    speed->setEnabled(false);
    running = 1;
}

void CBoardDlg::onStop() {
    if (running == 0) return;
    timer->stop();
    start->setEnabled(true);
    stop->setEnabled(false);
    speed->setEnabled(true);
    running = 0;
}

void CBoardDlg::onSpeedChanged() {
    const int index = speed->currentIndex();
    if (index >= 0 && index < speed->count()) timerInterval = speed->itemData(index).toInt();
}

void CBoardDlg::onTimer() {
    ++generation;
    stepBoard(board, rule);
    drawBoard();
    showStatus(QStringLiteral("%1 generation").arg(generation));
}

void CBoardDlg::onClose() {
    // The buttons stay as they are: the window is going.
    if (running == 1) {
        timer->stop();
        running = 0;
    }
}

void CBoardDlg::closeEvent(QCloseEvent* event) {
    onClose();
    QDialog::closeEvent(event);  // ends the modal run the way Cancel does
}

void CBoardDlg::accept() {
    exchangeData(DataDirection::FromControls);
    QDialog::accept();
}

void CBoardDlg::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape is Cancel
}

void CBoardDlg::onNew() { resetDataAndEnvironment(); }

void CBoardDlg::onRandomNew() {
    randomFillBoard(board, random);
    resetEnvironment();
}

// ---- Board view and editing ----

void CBoardDlg::drawBoard() {
    picture = composeBoardPicture(board.cells);
    pictureIsFresh = true;
    client->repaint(PICTURE_RECT);  // paints at once, through onPaint
    pictureIsFresh = false;
}

void CBoardDlg::onPaint() {
    // Any other paint shows the board as it is now.
    if (!pictureIsFresh) picture = composeBoardPicture(board.cells);
    QPainter painter(client);
    painter.drawImage(PICTURE_ORIGIN, picture);
}

void CBoardDlg::onLeftButtonDown(Qt::KeyboardModifiers, QPoint point) {
    const int cell = cellAtClientPoint(point);
    if (running == 0 && cell >= 0) board.cells[cell] = board.cells[cell] == 0 ? 1 : 0;
    client->update();
}

void CBoardDlg::onMoveLeft() { moveBoard(shiftBoardLeft); }
void CBoardDlg::onMoveRight() { moveBoard(shiftBoardRight); }
void CBoardDlg::onMoveUp() { moveBoard(shiftBoardUp); }
void CBoardDlg::onMoveDown() { moveBoard(shiftBoardDown); }

// A running board is shifted between two ticks and goes on from there.
void CBoardDlg::moveBoard(void (*shift)(Board&)) {
    shift(board);
    client->update();
}

// ---- Rule commands and the About box ----

bool CBoardDlg::onSysCommand(unsigned code, qintptr) {
    if (!isAboutSystemCommand(code)) return false;
    onAbout();
    return true;
}

void CBoardDlg::onAbout() { services.showAbout(this); }

void CBoardDlg::onInputRule() {
    const std::optional<QString> text = services.inputRuleText(this);
    if (!text) return;
    const RuleTextOutcome outcome = applyRuleText(rule, *text);
    if (outcome != RuleTextOutcome::Applied)
        services.messageBox(this, QStringLiteral("Invalid rule string!"), CDialogServices::BoxIcon::Warning,
                            QString::fromLatin1(APPLICATION_NAME));
    if (outcome == RuleTextOutcome::Rejected) return;
    showStatus(QStringLiteral("Rule is set to") + *text);
}

void CBoardDlg::onViewRule() {
    showStatus(QStringLiteral("Rule is ") + QString::fromStdString(formatRuleText(rule)));
}

void CBoardDlg::onCreateRule() {
    if (!startRuleSearch(QDir::currentPath())) showStatus(QStringLiteral("Rule search could not be started"));
}

// ---- The results of the search ----

void CBoardDlg::onResults() {
    if (results == nullptr) {
        results = new CResultsDlg(this);
        connect(results, &CResultsDlg::useRule, this, &CBoardDlg::onUseRule);
    }
    if (results->isVisible())
        results->refresh();
    else
        results->show();  // which reads the reports again
    results->raise();
    results->activateWindow();
}

void CBoardDlg::onRuleAtlas() {
    if (atlas == nullptr) {
        atlas = new CAtlasDlg(services, this);
        connect(atlas, &CAtlasDlg::useRule, this, &CBoardDlg::onUseRule);
    }
    atlas->openFromReports();
}

void CBoardDlg::onUseRule(const QString& ruleText) {
    // The text is 18 digits that the report reader has checked; anything else is left alone.
    if (applyRuleText(rule, ruleText) != RuleTextOutcome::Applied) return;
    showStatus(QStringLiteral("Rule is set to") + ruleText);
}

void CBoardDlg::followCurrentFolder() {
    if (results != nullptr && results->isVisible() && results->folder() != QDir::currentPath())
        results->refresh();
}

// ---- Board files ----

namespace {

const BoardFileKind RULE_FILE{true,
                              false,
                              RULE_FILE_SIZE,
                              ruleFileFilters,
                              "Rule loaded",
                              "This is not a normal rule file!",
                              "rule loading fail!",
                              "Rule saved"};
const BoardFileKind BOARD_FILE{false,
                               true,
                               BOARD_FILE_SIZE,
                               boardFileFilters,
                               "Data loaded",
                               "This is not a normal data file!",
                               "Data loading fail!",
                               "Data saved"};
const BoardFileKind COMBINED_FILE{true,
                                  true,
                                  COMBINED_FILE_SIZE,
                                  combinedFileFilters,
                                  "Data and Rule loaded",
                                  "This is not a normal data and rule file!",
                                  "Data loading fail!",
                                  "Data and rule saved"};

}  // namespace

void CBoardDlg::onOpenRule() { openFile(RULE_FILE); }
void CBoardDlg::onOpenData() { openFile(BOARD_FILE); }
void CBoardDlg::onOpenBoth() { openFile(COMBINED_FILE); }
void CBoardDlg::onSaveRule() { saveFile(RULE_FILE); }
void CBoardDlg::onSaveData() { saveFile(BOARD_FILE); }
void CBoardDlg::onSaveBoth() { saveFile(COMBINED_FILE); }

void CBoardDlg::openFile(const BoardFileKind& kind) {
    const std::optional<QString> path = services.chooseOpenFile(this, kind.filters());
    followCurrentFolder();
    if (!path) return;
    resetEnvironment();
    const QString caption = QString::fromLatin1(APPLICATION_NAME);
    const RawFileRead read = readRawFile(*path, kind.size);
    switch (read.outcome) {
    case RawFileRead::Outcome::Failed:
        services.messageBox(this, read.error, CDialogServices::BoxIcon::Warning, caption);
        return;
    case RawFileRead::Outcome::WrongLength:
        services.messageBox(this, QString::fromLatin1(kind.wrongLengthMessage),
                            CDialogServices::BoxIcon::None, caption);
        showStatus(QString::fromLatin1(kind.wrongLengthStatus));
        return;
    case RawFileRead::Outcome::Loaded: break;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.bytes.constData());
    if (kind.holdsRule) {
        std::copy_n(bytes, RULE_LENGTH, rule.begin());
        bytes += RULE_LENGTH;
    }
    if (kind.holdsBoard) std::copy_n(bytes, BOARD_CELLS, board.cells.begin());
    showStatus(QString::fromLatin1(kind.loadedStatus));
}

void CBoardDlg::saveFile(const BoardFileKind& kind) {
    const std::optional<QString> path = services.chooseSaveFile(this, kind.filters());
    followCurrentFolder();
    if (!path) return;
    QByteArray bytes;
    if (kind.holdsRule) bytes.append(reinterpret_cast<const char*>(rule.data()), RULE_LENGTH);
    if (kind.holdsBoard) bytes.append(reinterpret_cast<const char*>(board.cells.data()), BOARD_CELLS);
    const QString error = writeRawFile(*path, bytes);
    if (!error.isEmpty()) {
        services.messageBox(this, error, CDialogServices::BoxIcon::Warning,
                            QString::fromLatin1(APPLICATION_NAME));
        return;
    }
    showStatus(QString::fromLatin1(kind.savedStatus));
}

// ---- Patterns: RLE and plaintext through the clipboard and pattern files ----

void CBoardDlg::onCopyPattern() {
    copyPatternToClipboard(board.cells, rule);
    showStatus(QStringLiteral("Pattern copied"));
}

void CBoardDlg::onPastePattern() { applyPattern(readClipboardPattern(), QStringLiteral("Pattern pasted")); }

void CBoardDlg::onOpenPattern() {
    const std::optional<QString> path = services.chooseOpenFile(this, patternOpenFilters());
    if (!path) return;
    applyPattern(readPatternFile(*path), QStringLiteral("Pattern loaded"));
}

void CBoardDlg::onSavePattern() {
    const std::optional<QString> path = services.chooseSaveFile(this, patternSaveFilters());
    if (!path) return;
    const QString error = savePatternFile(*path, board.cells, rule);
    if (!error.isEmpty()) {
        services.messageBox(this, error, CDialogServices::BoxIcon::Warning,
                            QString::fromLatin1(APPLICATION_NAME));
        return;
    }
    showStatus(QStringLiteral("Pattern saved"));
}

// Unlike the raw Open commands, which reset before they read, a pattern is read and
// checked first: a refused one leaves the run, the board and the rule as they were.
void CBoardDlg::applyPattern(const PatternLoad& load, const QString& done) {
    if (!load.pattern) {
        services.messageBox(this, load.error, CDialogServices::BoxIcon::Warning,
                            QString::fromLatin1(APPLICATION_NAME));
        return;
    }
    resetEnvironment();
    board.cells = load.pattern->cells;
    if (load.pattern->hasRule) rule = load.pattern->rule.rule;
    showStatus(patternLoadedStatus(*load.pattern, done));
}

// ---- The window system's menu ----

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

void CBoardDlg::extendSystemMenu() {
    HMENU systemMenu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    const QString text = loadString(ABOUT_MENU_STRING_ID);
    if (systemMenu == nullptr || text.isEmpty()) return;
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, ABOUT_COMMAND_ID, reinterpret_cast<LPCWSTR>(text.utf16()));
}

bool CBoardDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_SYSCOMMAND &&
        onSysCommand(static_cast<unsigned>(msg->wParam), msg->lParam)) {
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#else
// Other window systems offer no window menu that a program could extend.
void CBoardDlg::extendSystemMenu() {}
#endif

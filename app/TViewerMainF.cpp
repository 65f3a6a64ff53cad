#include "TViewerMainF.h"

#include "HelpSystem.h"
#include "Logger.h"
#include "StartUp.h"
#include "TessarlineApplication.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>

TViewerMainF* ViewerMainF = nullptr;
std::string AppTitle;

namespace {

constexpr int kClientWidth = 673;
constexpr int kClientHeight = 520;
constexpr int kBottomPanelHeight = 110;
constexpr int kHelpContext = 101;
constexpr int kStartupDelay_ms = 10;

// The first dropped file, or an empty string when the drop names no local file.
QString firstDroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    return mime->urls().first().toLocalFile();
}

} // namespace

TViewerMainF::TViewerMainF(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent), MainPanel(new QWidget(this)), BottomPanel(new QWidget(this)),
      StartupTimer(new QTimer(this)) {
    setWindowTitle("Tessarline");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    MainPanel->setObjectName("MainPanel");
    MainPanel->setAutoFillBackground(true);
    QPalette black = MainPanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    MainPanel->setPalette(black);
    BottomPanel->setObjectName("BottomPanel");
    BottomPanel->setFixedHeight(kBottomPanelHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MainPanel, 1);
    layout->addWidget(BottomPanel, 0);
    resize(kClientWidth, kClientHeight);
    move(0, 0);

    DataFolder = GetDataFolder();
    StartLogging(DataFolder);
    if (TessarlineApplication* app = Application())
        AppTitle = app->Title().toStdString();

    StartupFile = StartupFileFrom(arguments);
    setAcceptDrops(true);

    StartupTimer->setInterval(kStartupDelay_ms);
    connect(StartupTimer, &QTimer::timeout, this, &TViewerMainF::StartupTimerTimer);
    StartupTimer->start();
}

TViewerMainF::~TViewerMainF() {
    FormDestroy();
}

void TViewerMainF::FormDestroy() {
    LogMessage("Application closed");
}

void TViewerMainF::StartupTimerTimer() {
    StartupTimer->stop(); // before anything else: the open below may show a modal box
    if (!StartupFile.empty())
        OpenFile(StartupFile);
}

bool TViewerMainF::OpenFile(const std::string& file_name) {
    if (!QFileInfo(QString::fromStdString(file_name)).isFile()) {
        ShowError("File does not exist");
        return false;
    }
    return false;
}

void TViewerMainF::ShowError(const QString& message) {
    QMessageBox::critical(this, QString::fromStdString(AppTitle), message);
}

void TViewerMainF::dragEnterEvent(QDragEnterEvent* event) {
    if (!firstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TViewerMainF::dropEvent(QDropEvent* event) {
    const QString file = firstDroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFile(file.toStdString());
}

void TViewerMainF::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::HelpContents)) {
        HelpSystem::ShowTopic(kHelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}

/*
 * Builds the main window and routes its input. Strip buttons, keys, dialogs, drops and the command
 * line end in a few slots: transport commands go to Transport, and opening goes through Open,
 * which checks the request, loads it and hands over to AfterOpen to show and play it. A timer
 * copies the grid's position to the strip. The helpers are built on one another, so
 * AssembleScreenGrid's order and FormDestroy's order both matter. Events are still handled during
 * a load, which is why several methods ask Loader->Busy() first.
 */
#include "TViewerMainF.h"

#include "ChannelFormats.h"
#include "CommandLine.h"
#include "CommandRouter.h"
#include "DisplayImageFolder.h"
#include "HelpSystem.h"
#include "LocalFileName.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"
#include "OnScreenMessage.h"
#include "OpenRequest.h"
#include "ProbeVideoEdit.h"
#include "QtGridTimerSource.h"
#include "ResourceImages.h"
#include "ScreenGrid.h"
#include "SetLoader.h"
#include "SetOpening.h"
#include "SetSession.h"
#include "StartUp.h"
#include "StripLayout.h"
#include "TPNGComponent.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "TessarlineApplication.h"
#include "TransportControls.h"
#include "VideoSet.h"
#include "WholeSeconds.h"
#include "WindowExtras.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

TViewerMainF* ViewerMainF = nullptr;
std::string AppTitle;
// Both globals are filled by the window's constructor and emptied in FormDestroy. The grid is
// given a plain pointer to the set, so the set must outlive it.
std::unique_ptr<VideoSet> TheVideoSet;
std::unique_ptr<ScreenGrid> TheScreenGrid;

namespace {

// The two panel heights add up to the client height, 410 + 110 = 520; change them together.
constexpr int kClientWidth = 673;
constexpr int kClientHeight = 520;
constexpr int kMainPanelHeight = 410;
constexpr int kBottomPanelHeight = 110;
constexpr int kHelpContext = 101;
constexpr int kStartupDelay_ms = 10;
constexpr int kDisplayInterval_ms = 200;
constexpr double kJump_s = 30.0;
const QColor kButtonColor(64, 64, 64);

// The first dropped item when it is a local file or folder, or an empty URL.
QUrl firstDroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl first = mime->urls().first();
    // toLocalFile() is empty for a URL that is no local file, such as a web address, and such a
    // drop then counts as none.
    return first.toLocalFile().isEmpty() ? QUrl() : first;
}

} // namespace

// The order counts: the data folder is found before the log, the clean-up and the set that use it,
// and the strip, Loader and the set exist before AssembleScreenGrid passes them on. Files from the
// command line are only noted here; StartupTimerTimer opens them.
TViewerMainF::TViewerMainF(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent) {
    CreateComponents();
    DataFolder = GetDataFolder();
    StartLogging(DataFolder);
    // Extracted channels of viewers that were killed would otherwise stay on disk for ever.
    VideoSet::RemoveLeftovers(DataFolder);
    // Read once, before any set changes the application's title. AfterOpen appends this kept text,
    // so opening a second file gives "second - title" and not a growing chain of names.
    if (TessarlineApplication* app = Application())
        AppTitle = app->Title().toStdString();
    Loader = new SetLoader(this, QString::fromStdString(AppTitle));

    AssemblePlayerDisplay(DisplayImageFolder());
    TheVideoSet = std::make_unique<VideoSet>();
    TheVideoSet->SetDataFolder(DataFolder);
    TheVideoSet->SetVideoEdit(TheVideoEdit.get());
    AssembleScreenGrid();

    // main ends the program on a command line that asks for anything but opening.
    const CommandLine::Parsed command = CommandLine::Parse(arguments);
    if (command.action == CommandLine::Action::Open && !command.files.empty()) {
        // Only as_set keeps the whole list; otherwise a.avi and b.avi on the command line open
        // a.avi alone.
        if (command.as_set)
            StartupSet = command.files;
        else
            StartupFile = command.files.front();
    }
    setAcceptDrops(true);
}

TViewerMainF::~TViewerMainF() {
    // Runs in the destructor's body, while MainPanel and the other child widgets still exist;
    // QWidget's own destructor deletes them afterwards.
    FormDestroy();
}

// The window as it is designed at 96 dots per inch; Qt scales these logical pixels to the screen.
void TViewerMainF::CreateComponents() {
    setWindowTitle("Tessarline");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    resize(kClientWidth, kClientHeight);
    move(0, 0);

    MainPanel = new QWidget(this);
    MainPanel->setObjectName("MainPanel");
    // A plain child widget does not paint its palette's background unless this is set, so without
    // it the black below would not show.
    MainPanel->setAutoFillBackground(true);
    QPalette black = MainPanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    MainPanel->setPalette(black);
    MainPanel->resize(kClientWidth, kMainPanelHeight);
    TheVideoEdit = std::make_unique<ProbeVideoEdit>();

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName("BottomPanel");
    BottomPanel->setFixedHeight(kBottomPanelHeight);
    BottomPanel->resize(kClientWidth, kBottomPanelHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 against 0, with the strip's height fixed, gives every extra pixel to the video: in
    // a window 720 high, MainPanel gets 610 and the strip keeps 110.
    layout->addWidget(MainPanel, 1);
    layout->addWidget(BottomPanel, 0);

    GearH = new TPNGComponent(FacePath(Face::GearH), this);
    Gear = new TPNGComponent(FacePath(Face::Gear), this);
    FolderOpen = new TPNGComponent(FacePath(Face::FolderOpen), this);
    FolderOpenH = new TPNGComponent(FacePath(Face::FolderOpenH), this);

    OpenBtn = new TQrPNGButton(BottomPanel);
    OpenBtn->setObjectName("OpenBtn");
    OpenBtn->setGeometry(32, 19, 48, 48);
    OpenBtn->SetColor(kButtonColor);
    OpenBtn->SetImgNormal(FolderOpen);
    OpenBtn->SetImgClick(FolderOpen);
    OpenBtn->SetImgOver(FolderOpenH);
    connect(OpenBtn, &TQrPNGButton::OnClick2, this, &TViewerMainF::OpenBtnClick2);

    SettingsBtn = new TQrPNGButton(BottomPanel);
    SettingsBtn->setObjectName("SettingsBtn");
    SettingsBtn->setGeometry(635, 6, 24, 24);
    SettingsBtn->SetAnchors(TAnchor::Top | TAnchor::Right);
    SettingsBtn->SetColor(kButtonColor);
    SettingsBtn->SetImgNormal(Gear);
    SettingsBtn->SetImgClick(Gear);
    SettingsBtn->SetImgOver(GearH);
    SettingsBtn->hide();
    setTabOrder(OpenBtn, SettingsBtn);

    DispTimer = new QTimer(this);
    DispTimer->setObjectName("DispTimer");
    DispTimer->setInterval(kDisplayInterval_ms);
    connect(DispTimer, &QTimer::timeout, this, &TViewerMainF::DispTimerTimer);
    DispTimer->start();
    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName("StartupTimer");
    StartupTimer->setInterval(kStartupDelay_ms);
    connect(StartupTimer, &QTimer::timeout, this, &TViewerMainF::StartupTimerTimer);
    // Timeouts are delivered by the event loop, so this one finds the files the constructor notes
    // after this method has returned.
    StartupTimer->start();

    QtGridTimerSource timers;
    Message = new OnScreenMessage(*MainPanel, timers);
}

// The keys and the menu do what the matching controls of the strip do, and a few things more.
void TViewerMainF::BindCommands() {
    Router->Bind(KeyAction::PlayPause,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, art::kPlayPauseCode); });
    Router->Bind(KeyAction::JumpBack,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, art::kJumpBackCode); });
    Router->Bind(KeyAction::JumpForward,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, art::kJumpForwardCode); });
    Router->Bind(KeyAction::GoToStart,
                 [this](const auto&) { DisplayMovePlayPos(PlayerDisplay, 0); });
    Router->Bind(KeyAction::Open, [this](const auto&) { OpenBtnClick2(); });
    Router->Bind(KeyAction::OpenFolder, [this](const auto&) { ShowOpenFolderDialog(); });
    Router->Bind(KeyAction::Help, [](const auto&) { HelpSystem::ShowTopic(kHelpContext); });
    Router->Bind(KeyAction::Stop,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, art::kStopCode); });
    // The helpers add their own commands to the same Router, so all of them must exist by now;
    // AssembleScreenGrid calls this method last for that reason.
    Transport->Bind(*Router);
    Session->Bind(*Router);
    Extras->Bind(*Router);
}

// Dereferences Router, Session, TheScreenGrid and PlayerDisplay, so it must follow their creation.
void TViewerMainF::AssembleStatus() {
    // A message stays only until the next command, which says what it did.
    Router->SetBeforeEach([this] { Message->Clear(); });
    // Both callbacks run later, against the live window. The first is true only when no cells are
    // shown and no load is running; the second opens a file through Open, with the same checks as
    // a file from the dialog.
    Extras = std::make_unique<WindowExtras>(
        WindowExtras::Parts{*this, *MainPanel, *TheScreenGrid, *Session, *Message, *PlayerDisplay,
                            *OpenBtn, QSize(kClientWidth, kClientHeight)},
        QFile::decodeName(DataFolder.c_str()),
        [this] { return !TheScreenGrid->HasCells() && !Loader->Busy(); },
        [this](const std::string& file) { return Open(OpenRequest::Named(file)); });
}

void TViewerMainF::AssemblePlayerDisplay(const QString& image_folder) {
    PlayerDisplay = new TPlayerDisplay(BottomPanel);
    PlayerDisplay->setObjectName("PlayerDisplay");
    PlayerDisplay->SetAlign(TAlign::Client);
    PlayerDisplay->resize(width(), kBottomPanelHeight);
    PlayerDisplay->LoadImages(image_folder);
    PlayerDisplay->SetButtonTop(art::kStripTop);
    PlayerDisplay->SetTextTop(27);
    for (std::size_t i = 0; i < std::size(art::kStripButtons); ++i) {
        const art::StripButton& b = art::kStripButtons[i];
        // The row's index becomes the button's number on the strip. Clicks come back through
        // OnButtonClick with a code, which DisplayButtonClick compares with the constants of art.
        PlayerDisplay->SetButton(static_cast<int>(i), b.centre_x, b.centre_y, b.hit_radius,
                                 b.margin, b.alt_code, b.code);
    }
    PlayerDisplay->SetType(-1);
    connect(PlayerDisplay, &TPlayerDisplay::OnButtonClick, this, &TViewerMainF::DisplayButtonClick);
    connect(PlayerDisplay, &TPlayerDisplay::OnMovePlayPos, this, &TViewerMainF::DisplayMovePlayPos);
    // A new child widget is stacked above its older siblings, so the strip, filling the panel,
    // would otherwise cover OpenBtn and SettingsBtn.
    PlayerDisplay->lower();
}

void TViewerMainF::AssembleScreenGrid() {
    TheScreenGrid = std::make_unique<ScreenGrid>();
    TheScreenGrid->SetVideoSet(TheVideoSet.get());
    TheScreenGrid->SetParentPanel(MainPanel);
    TheScreenGrid->CreateCells();
    TheScreenGrid->Render();
    // From here each helper takes references to earlier ones: Session to the grid and the set,
    // Transport to the grid and Session's channels. A new helper belongs after everything it uses,
    // and before it in FormDestroy.
    Session = std::make_unique<SetSession>(*TheScreenGrid, *TheVideoSet, *Message, *PlayerDisplay,
                                           *this, QFile::decodeName(DataFolder.c_str()));
    Transport =
        std::make_unique<TransportControls>(*TheScreenGrid, Session->Channels(), *Message, *this);
    Router = std::make_unique<CommandRouter>(*this, *TheScreenGrid);
    AssembleStatus();
    BindCommands();
}

// Extras and Session hear of the closing while everything they use is still alive, and only then
// are the objects released, users before what they use. The pointers are left null, which the
// timer, resize and strip handlers test for.
void TViewerMainF::FormDestroy() {
    if (Extras)
        Extras->Closing();
    if (Session)
        Session->Closing();
    // The grid first: its players hold the set's files open, and it clears the set.
    Extras.reset();
    Router.reset();
    Transport.reset();
    Session.reset();
    TheScreenGrid.reset();
    TheVideoSet.reset();
    LogMessage("Application closed");
}

void TViewerMainF::FormResize() {
    // While a set loads, the loader owns it: the layout follows when the load is done.
    if (TheScreenGrid && !Loader->Busy())
        TheScreenGrid->Render();
}

void TViewerMainF::StartupTimerTimer() {
    StartupTimer->stop(); // before anything else: the open below may show a modal box
    // The constructor fills at most one of the two; with neither, the window stays empty.
    if (!StartupSet.empty())
        OpenFiles(StartupSet);
    else if (!StartupFile.empty())
        Open(OpenRequest::Named(StartupFile));
}

void TViewerMainF::OpenBtnClick2() {
    ShowOpenDialog();
}

bool TViewerMainF::OpenFile(const std::string& file_name) {
    return Open(OpenRequest::File(file_name));
}

bool TViewerMainF::OpenFolder(const std::string& folder) {
    return Open(OpenRequest::Folder(folder));
}

bool TViewerMainF::OpenFiles(const std::vector<std::string>& files) {
    // An empty list answers false here, before any request is made from it.
    return !files.empty() && Open(OpenRequest::Files(files));
}

bool TViewerMainF::Open(const OpenRequest& request) {
    // Load returns only when the load has ended, yet events arrive meanwhile, so a second open can
    // come in while the first is still on the stack. It is refused, not queued.
    if (Loader->Busy()) {
        LogText("Still loading, not opening " + LogSafeText(request.SetFile()));
        return false;
    }
    // Asked before Load touches the grid or the set, so a refused request leaves what is playing
    // as it was. The box shows the whole text, the log only its first line.
    if (const QString refusal = request.Refusal(); !refusal.isEmpty()) {
        LogText("Not opening " + LogSafeText(request.SetFile()) + ": " +
                LogSafeText(refusal.section('\n', 0, 0).toStdString()));
        ShowError(refusal);
        return false;
    }
    const SetOpening::Result loaded =
        SetOpening::Load(request, *TheScreenGrid, *TheVideoSet, *Session, *Loader);
    // Tested before the cancelled result: closeEvent cancels the load as well, and returning for
    // that first would leave the window open. The zero timer closes only after this call has
    // unwound to the event loop.
    if (CloseAfterLoad) {
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    // A cancelled load ends without an error box.
    if (loaded.cancelled)
        return false;
    if (!loaded.failure.isEmpty()) {
        ShowError(loaded.failure);
        return false;
    }
    return AfterOpen(request);
}

bool TViewerMainF::AfterOpen(const OpenRequest& request) {
    const QString caption = request.Caption() + " - " + QString::fromStdString(AppTitle);
    setWindowTitle(caption);
    if (TessarlineApplication* app = Application())
        app->SetTitle(caption);
    const RenderResult rendered = TheScreenGrid->Render();
    // Session is told of the set even when the playback maximum was reached; the last argument
    // says whether rendering was complete.
    Session->Shown(NativeName::Decode(request.SetFile()), request.IdentityFiles(*TheVideoSet),
                   rendered == RenderResult::Done);
    // A set longer than what is shown still gives the strip its length for the time text and
    // the bar; playback does not start.
    PlayerDisplay->SetDuration(WholeSeconds(TheScreenGrid->GetDuration()));
    // The set stays loaded and shown, but the caller gets false, and Extras->Opened, Play and
    // Offer are left out. Any other result goes on to playback.
    if (rendered == RenderResult::ReachedMaximum) {
        ShowError("Reached video playback maximum");
        return false;
    }
    Extras->Opened(request, *TheVideoSet);
    TheScreenGrid->Play();
    Session->Offer();
    return true;
}

void TViewerMainF::DispTimerTimer() {
    // The timer is started before the grid is made, so a tick without one must do nothing.
    if (!TheScreenGrid)
        return;
    PlayerDisplay->BeginUpdate();
    PlayerDisplay->SetType(TheScreenGrid->GetDisplayType());
    PlayerDisplay->SetPlayPos(WholeSeconds(TheScreenGrid->GetPlayPos()));
    PlayerDisplay->EndUpdate();
    Extras->Refresh();
    // Session is given the timer's nominal 200 ms, not a measured time; the shared constant keeps
    // the interval and this figure equal.
    if (Session)
        Session->Tick(kDisplayInterval_ms);
}

// Serves the strip's signal and the bound keys alike, so both are logged and handled the same way.
// The sender is not used, and a code without a case is logged and otherwise ignored.
void TViewerMainF::DisplayButtonClick(TPlayerDisplay*, int code) {
    LogText("button: " + std::to_string(code));
    if (!TheScreenGrid)
        return;
    switch (code) {
    case art::kJumpBackCode:
        SkipSeconds(-kJump_s);
        break;
    case art::kPlayPauseCode:
        Transport->PlayPause();
        break;
    case art::kStopCode:
        Transport->Stop();
        break;
    case art::kJumpForwardCode:
        SkipSeconds(kJump_s);
        break;
    default:
        break;
    }
}

double TViewerMainF::SkipSeconds(double jump_s) {
    // The grid stands for Transport in this test, as AssembleScreenGrid makes both and FormDestroy
    // releases both. Without them the jump is 0.0.
    return TheScreenGrid ? Transport->Jump(jump_s) : 0.0;
}

void TViewerMainF::DisplayMovePlayPos(TPlayerDisplay*, int seconds) {
    // The position is in whole seconds, the unit DispTimerTimer gives the strip; the GoToStart
    // command passes 0.
    if (TheScreenGrid)
        Transport->MoveTo(seconds);
}

SetMemory* TViewerMainF::GetSetMemory() const {
    // Null before Session is made and after FormDestroy, so callers must test the result.
    return Session ? Session->Memory() : nullptr;
}

void TViewerMainF::ShowError(const QString& message) {
    QMessageBox::critical(this, QString::fromStdString(AppTitle), message);
}

void TViewerMainF::ShowOpenDialog() {
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList filters;
    for (const std::string& filter : ChannelFormats::ChooserFilters())
        filters.append(tr(filter.c_str()));
    dialog.setNameFilters(filters);
    // first() needs a list with something in it, so ChooserFilters must give at least one filter.
    dialog.selectNameFilter(filters.first());
    // URLs are passed on rather than plain names, so that OpenUrls can refuse a name that is not
    // valid UTF-8.
    if (dialog.exec() == QDialog::Accepted)
        OpenUrls(dialog.selectedUrls());
}

void TViewerMainF::ShowOpenFolderDialog() {
    QFileDialog dialog(this);
    dialog.setObjectName("OpenFolderDialog");
    dialog.setWindowTitle(tr("Open a folder of video files"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // mid(0, 1) hands on one URL at most, so a folder takes the single-name branch of OpenUrls and
    // is never treated as a list of files.
    if (dialog.exec() == QDialog::Accepted)
        OpenUrls(dialog.selectedUrls().mid(0, 1));
}

// All or nothing: every name is checked before anything opens, so with three files and a bad
// second name none is opened.
void TViewerMainF::OpenUrls(const QList<QUrl>& urls) {
    std::vector<std::string> files;
    for (const QUrl& url : urls) {
        const std::optional<std::string> file = LocalFileName(url);
        if (!file) {
            // The file the text stands for could be another one, or none: the name is refused.
            LogText("Not opening " +
                    LogSafeText(QFile::encodeName(url.toLocalFile()).toStdString()) +
                    ": its name is not valid UTF-8");
            ShowError(tr("The name of this file is not valid UTF-8 text, so it cannot be opened "
                         "from here. Rename the file, or name it on the command line."));
            return;
        }
        files.push_back(*file);
    }
    // A single name may be a file or a folder, since the folder dialog comes this way too. Several
    // become one set, and an empty list opens nothing.
    if (files.size() == 1)
        Open(OpenRequest::Named(files.front()));
    else
        OpenFiles(files);
}

void TViewerMainF::closeEvent(QCloseEvent* event) {
    // The set is in the loader's hands: stop it, and close once it has let go.
    if (Loader->Busy()) {
        // Open reads this flag once Load has returned and closes the window again; that second
        // close finds Loader idle and goes through.
        CloseAfterLoad = true;
        Loader->Cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TViewerMainF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TViewerMainF::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends the drop only to a widget that accepted the drag, so a drag without a local file
    // first ends here.
    if (!firstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TViewerMainF::dropEvent(QDropEvent* event) {
    // Only the first item counts: dropping three files opens the first one.
    const QUrl file = firstDroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    // Accepted before opening, which may take a whole load or wait on an error box.
    event->acceptProposedAction();
    OpenUrls({file});
}

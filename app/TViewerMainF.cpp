#include "TViewerMainF.h"

#include "AbLoop.h"
#include "CellControls.h"
#include "CommandRouter.h"
#include "DisplayImageFolder.h"
#include "EmptyPanelHint.h"
#include "HelpSystem.h"
#include "KeyListDialog.h"
#include "LocalFileName.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"
#include "OnScreenMessage.h"
#include "ProbeVideoEdit.h"
#include "QtGridTimerSource.h"
#include "RecentSets.h"
#include "ResourceImages.h"
#include "ScreenGrid.h"
#include "SetLoader.h"
#include "SetSession.h"
#include "StartUp.h"
#include "StatusBadge.h"
#include "StripLayout.h"
#include "TPNGComponent.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "TessarlineApplication.h"
#include "TransportControls.h"
#include "VideoSet.h"
#include "ViewerSettings.h"
#include "WholeSeconds.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

TViewerMainF* ViewerMainF = nullptr;
std::string AppTitle;
std::unique_ptr<VideoSet> TheVideoSet;
std::unique_ptr<ScreenGrid> TheScreenGrid;

namespace {

constexpr int kClientWidth = 673;
constexpr int kClientHeight = 520;
constexpr int kMainPanelHeight = 410;
constexpr int kBottomPanelHeight = 110;
constexpr int kHelpContext = 101;
constexpr int kStartupDelay_ms = 10;
constexpr int kDisplayInterval_ms = 200;
constexpr double kJump_s = 30.0;
// The display's button codes.
constexpr int kJumpBackCode = 0;
constexpr int kPlayPauseCode = 1;
constexpr int kStopCode = 2;
constexpr int kJumpForwardCode = 3;
const QColor kButtonColor(64, 64, 64);

// The first dropped item when it is a local file, or an empty URL.
QUrl firstDroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl first = mime->urls().first();
    return first.toLocalFile().isEmpty() ? QUrl() : first;
}

// A regular file (or a link to one) of that name exists; a folder does not count.
bool FileExists(const std::string& file_name) {
    std::error_code error;
    return !file_name.empty() && std::filesystem::is_regular_file(file_name, error);
}

// The name without its folder, for people to read.
QString ExtractFileName(const std::string& file_name) {
    return QFile::decodeName(std::filesystem::path(file_name).filename().string().c_str());
}

// Figures for people: what is needed rounded up, what is free rounded down, so that the first
// always shows larger.
QString NoSpaceMessage(const QString& name, const LoadShortfall& shortfall) {
    constexpr std::uint64_t kMegabyte = 1000 * 1000;
    const std::uint64_t needed_mb =
        shortfall.needed_bytes / kMegabyte + (shortfall.needed_bytes % kMegabyte != 0 ? 1 : 0);
    const std::uint64_t free_mb = shortfall.free_bytes / kMegabyte;
    return QString("Not enough space to unpack %1: %2 MB needed, %3 MB free")
        .arg(name)
        .arg(needed_mb)
        .arg(free_mb);
}

} // namespace

TViewerMainF::TViewerMainF(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent) {
    CreateComponents();
    DataFolder = GetDataFolder();
    StartLogging(DataFolder);
    // Extracted channels of viewers that were killed would otherwise stay on disk for ever.
    VideoSet::RemoveLeftovers(DataFolder);
    if (TessarlineApplication* app = Application())
        AppTitle = app->Title().toStdString();
    Loader = new SetLoader(this, QString::fromStdString(AppTitle));

    AssemblePlayerDisplay(DisplayImageFolder());
    TheVideoSet = std::make_unique<VideoSet>();
    TheVideoSet->SetDataFolder(DataFolder);
    TheVideoSet->SetVideoEdit(TheVideoEdit.get());
    AssembleScreenGrid();

    StartupFile = StartupFileFrom(arguments);
    setAcceptDrops(true);
}

TViewerMainF::~TViewerMainF() {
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
    OpenBtn->setToolTip(tr("Open a video set (Ctrl+O)"));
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
    StartupTimer->start();

    QtGridTimerSource timers;
    Message = new OnScreenMessage(*MainPanel, timers);
    Hint = new EmptyPanelHint(*MainPanel, [this] {
        return !TheScreenGrid || (!TheScreenGrid->HasCells() && !(Loader && Loader->Busy()));
    });
}

// The keys and the menu do what the matching controls of the strip do, and a few things more.
void TViewerMainF::BindCommands() {
    Router->Bind(KeyAction::PlayPause,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, kPlayPauseCode); });
    Router->Bind(KeyAction::JumpBack,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, kJumpBackCode); });
    Router->Bind(KeyAction::JumpForward,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, kJumpForwardCode); });
    Router->Bind(KeyAction::GoToStart,
                 [this](const auto&) { DisplayMovePlayPos(PlayerDisplay, 0); });
    Router->Bind(KeyAction::Open, [this](const auto&) { OpenBtnClick2(); });
    Router->Bind(KeyAction::Help, [](const auto&) { HelpSystem::ShowTopic(kHelpContext); });
    Router->Bind(KeyAction::Stop,
                 [this](const auto&) { DisplayButtonClick(PlayerDisplay, kStopCode); });
    Router->Bind(KeyAction::KeyList, [this](const auto&) { ShowKeyList(); });
    Transport->Bind(*Router);
    Session->Bind(*Router);
    Loop->Bind(*Router);
    Recent->Bind(*Router);
    Placement->Bind(*Router);
}

void TViewerMainF::AssembleStatus() {
    // A message stays only until the next command, which says what it did.
    Router->SetBeforeEach([this] { Message->Clear(); });
    QtGridTimerSource timers;
    Loop = std::make_unique<AbLoop>(*TheScreenGrid, *Message, timers);
    Badge = new StatusBadge(*MainPanel, *TheScreenGrid, Session->Channels(),
                            [this](unsigned cell) { return Session->CellKeys().ZoomOf(cell); });
    Badge->AddItem([this] { return Loop->Text(); });
    Settings = std::make_unique<ViewerSettings>(QFile::decodeName(DataFolder.c_str()));
    Settings->Load();
    Recent = std::make_unique<RecentSets>(
        *Settings, *Message, *this, [this](const std::string& file) { return OpenFile(file); });
    Placement = std::make_unique<WindowPlacement>(*this, *MainPanel, *Settings, *Message,
                                                  QSize(kClientWidth, kClientHeight));
    Placement->Restore();
    CellControls& cells = Session->CellKeys();
    cells.SetBeyondGrid([this] { Placement->LeaveFullScreen(); });
    cells.SetMenuState([this](CellMenu::State& state) {
        state.loop_started = Loop->Start() && !Loop->End();
        state.looping = Loop->End().has_value();
        state.full_screen = Placement->FullScreen();
    });
    // The strip's buttons say what they do and their keys.
    const std::pair<int, KeyAction> button_commands[] = {
        {kJumpBackCode, KeyAction::JumpBack},
        {kPlayPauseCode, KeyAction::PlayPause},
        {kStopCode, KeyAction::Stop},
        {kJumpForwardCode, KeyAction::JumpForward}};
    for (std::size_t i = 0; i < std::size(art::kStripButtons); ++i)
        for (const auto& [code, action] : button_commands)
            if (art::kStripButtons[i].code == code)
                PlayerDisplay->SetButtonHint(static_cast<int>(i), commands::Hint(action));
    OpenBtn->setToolTip(commands::Hint(KeyAction::Open));
}

void TViewerMainF::SetOpened(const std::string& file_name) {
    Loop->Clear();
    Recent->Opened(file_name);
    Placement->Opened(NativeName::Decode(file_name),
                      static_cast<unsigned>(TheVideoSet->Channels.size()),
                      QSize(TheVideoSet->MaxWidth, TheVideoSet->MaxHeight));
}

void TViewerMainF::ShowKeyList() {
    auto* keys = findChild<KeyListDialog*>();
    if (!keys)
        keys = new KeyListDialog(this);
    keys->show();
    keys->raise();
    keys->activateWindow();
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
        PlayerDisplay->SetButton(static_cast<int>(i), b.centre_x, b.centre_y, b.hit_radius,
                                 b.margin, b.alt_code, b.code);
    }
    PlayerDisplay->SetType(-1);
    connect(PlayerDisplay, &TPlayerDisplay::OnButtonClick, this, &TViewerMainF::DisplayButtonClick);
    connect(PlayerDisplay, &TPlayerDisplay::OnMovePlayPos, this, &TViewerMainF::DisplayMovePlayPos);
    PlayerDisplay->lower();
}

void TViewerMainF::AssembleScreenGrid() {
    TheScreenGrid = std::make_unique<ScreenGrid>();
    TheScreenGrid->SetVideoSet(TheVideoSet.get());
    TheScreenGrid->SetParentPanel(MainPanel);
    TheScreenGrid->CreateCells();
    TheScreenGrid->Render();
    Session = std::make_unique<SetSession>(*TheScreenGrid, *TheVideoSet, *Message, *PlayerDisplay,
                                           *this, QFile::decodeName(DataFolder.c_str()));
    Transport = std::make_unique<TransportControls>(*TheScreenGrid, *Message, *this);
    Router = std::make_unique<CommandRouter>(*this, *TheScreenGrid);
    AssembleStatus();
    BindCommands();
}

void TViewerMainF::FormDestroy() {
    if (Placement)
        Placement->Remember();
    if (Session)
        Session->Closing();
    // The grid first: its players hold the set's files open, and it clears the set.
    Placement.reset();
    Recent.reset();
    Loop.reset();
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
    if (!StartupFile.empty())
        OpenFile(StartupFile);
}

void TViewerMainF::OpenBtnClick2() {
    ShowOpenDialog();
}

bool TViewerMainF::OpenFile(const std::string& file_name) {
    if (Loader->Busy()) {
        LogText("Still loading, not opening " + LogSafeText(file_name));
        return false;
    }
    if (!FileExists(file_name)) {
        ShowError("File does not exist");
        return false;
    }
    Session->Leaving();
    TheScreenGrid->Clear();
    TheScreenGrid->Render();
    const SetLoader::Outcome outcome =
        Loader->Run(*TheVideoSet, file_name, ExtractFileName(file_name));
    // A load that raised may have left part of a set; a cancelled one may have finished anyway.
    if (outcome.raised || outcome.cancelled)
        TheScreenGrid->Clear();
    if (CloseAfterLoad) {
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    if (outcome.cancelled)
        return false;
    switch (outcome.result) {
    case LoadResult::LoadOk:
        if (TheVideoSet->Channels.empty()) {
            ShowError(ExtractFileName(file_name) + " holds no video channel");
            return false;
        }
        return AfterOpen(file_name);
    case LoadResult::LoadNoSpace:
        ShowError(NoSpaceMessage(ExtractFileName(file_name), TheVideoSet->GetShortfall()));
        return false;
    case LoadResult::LoadCannotWrite:
        ShowError("Cannot write to " +
                  QFile::decodeName(TheVideoSet->GetShortfall().folder.c_str()));
        return false;
    case LoadResult::LoadOpenFailed:
        ShowError("Could not open file");
        return false;
    case LoadResult::LoadUnsupported:
        ShowError("Unsupported video file format");
        return false;
    default:
        ShowError("Unspecified error");
        return false;
    }
}

bool TViewerMainF::AfterOpen(const std::string& file_name) {
    const QString caption = ExtractFileName(file_name) + " - " + QString::fromStdString(AppTitle);
    setWindowTitle(caption);
    if (TessarlineApplication* app = Application())
        app->SetTitle(caption);
    const RenderResult rendered = TheScreenGrid->Render();
    Session->Shown(NativeName::Decode(file_name), rendered == RenderResult::Done);
    // A set longer than what is shown still gives the strip its length for the time text and
    // the bar; playback does not start.
    PlayerDisplay->SetDuration(WholeSeconds(TheScreenGrid->GetDuration()));
    if (rendered == RenderResult::ReachedMaximum) {
        ShowError("Reached video playback maximum");
        return false;
    }
    SetOpened(file_name);
    TheScreenGrid->Play();
    Session->Offer();
    return true;
}

void TViewerMainF::DispTimerTimer() {
    if (!TheScreenGrid)
        return;
    PlayerDisplay->BeginUpdate();
    PlayerDisplay->SetType(TheScreenGrid->GetDisplayType());
    PlayerDisplay->SetPlayPos(WholeSeconds(TheScreenGrid->GetPlayPos()));
    PlayerDisplay->EndUpdate();
    Badge->Refresh();
    Hint->Refresh();
    if (Session)
        Session->Tick(kDisplayInterval_ms);
}

void TViewerMainF::DisplayButtonClick(TPlayerDisplay*, int code) {
    LogText("button: " + std::to_string(code));
    if (!TheScreenGrid)
        return;
    switch (code) {
    case kJumpBackCode:
        SkipSeconds(-kJump_s);
        break;
    case kPlayPauseCode:
        Transport->PlayPause();
        break;
    case kStopCode:
        Transport->Stop();
        break;
    case kJumpForwardCode:
        SkipSeconds(kJump_s);
        break;
    default:
        break;
    }
}

double TViewerMainF::SkipSeconds(double jump_s) {
    return TheScreenGrid ? Transport->Jump(jump_s) : 0.0;
}

void TViewerMainF::DisplayMovePlayPos(TPlayerDisplay*, int seconds) {
    if (TheScreenGrid)
        Transport->MoveTo(seconds);
}

SetMemory* TViewerMainF::GetSetMemory() const {
    return Session ? Session->Memory() : nullptr;
}

void TViewerMainF::ShowError(const QString& message) {
    QMessageBox::critical(this, QString::fromStdString(AppTitle), message);
}

void TViewerMainF::ShowOpenDialog() {
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {tr("Video file set (*.zip)"), tr("Video file (*.wmv)"), tr("All files (*.*)")});
    dialog.selectNameFilter(dialog.nameFilters().first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return;
    const QUrl chosen = dialog.selectedUrls().first();
    OpenNamedFile(LocalFileName(chosen), chosen.toLocalFile());
}

void TViewerMainF::OpenNamedFile(const std::optional<std::string>& file_name, const QString& text) {
    if (file_name) {
        OpenFile(*file_name);
        return;
    }
    // Opening the file the text stands for could open another one, or none: the name is refused.
    LogText("Not opening " + LogSafeText(QFile::encodeName(text).toStdString()) +
            ": its name is not valid UTF-8");
    ShowError(tr("The name of this file is not valid UTF-8 text, so it cannot be opened from "
                 "here. Rename the file, or name it on the command line."));
}

void TViewerMainF::closeEvent(QCloseEvent* event) {
    // The set is in the loader's hands: stop it, and close once it has let go.
    if (Loader->Busy()) {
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
    if (!firstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TViewerMainF::dropEvent(QDropEvent* event) {
    const QUrl file = firstDroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    OpenNamedFile(LocalFileName(file), file.toLocalFile());
}

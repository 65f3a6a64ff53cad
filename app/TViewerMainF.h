// The viewer's main window: the video panel above, the transport strip and the open button below;
// opens sets and turns the strip's events into playback commands. UI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class CommandRouter;
class OnScreenMessage;
class OpenRequest;
class QTimer;
class ScreenGrid;
class SetLoader;
class SetMemory;
class SetSession;
class TPNGComponent;
class TPlayerDisplay;
class TQrPNGButton;
class TransportControls;
class VideoEdit;
class VideoSet;
class WindowExtras;

class TViewerMainF : public QWidget {
    Q_OBJECT
public:
    // arguments: the command-line arguments after the program name.
    explicit TViewerMainF(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TViewerMainF() override;

    const std::string& GetDataFolderPath() const { return DataFolder; }
    const std::string& GetStartupFile() const { return StartupFile; }
    QWidget* GetMainPanel() const { return MainPanel; }
    QWidget* GetBottomPanel() const { return BottomPanel; }
    TPlayerDisplay* GetPlayerDisplay() const { return PlayerDisplay; }
    SetLoader* GetLoader() const { return Loader; }
    OnScreenMessage* GetOnScreenMessage() const { return Message; }
    SetMemory* GetSetMemory() const;
    const CommandRouter* GetCommandRouter() const { return Router.get(); }
    const WindowExtras& GetExtras() const { return *Extras; }

    // Opens a video set; file_name is in the file system's encoding. False when it was not shown.
    bool OpenFile(const std::string& file_name);
    // Opens the recordings in a folder as one set, in name order.
    bool OpenFolder(const std::string& folder);
    // Opens several recordings as one set, in this order; one file (or folder) opens as itself.
    bool OpenFiles(const std::vector<std::string>& files);

protected:
    // A modal error box captioned with the application title.
    virtual void ShowError(const QString& message);
    // The file chooser; opens the chosen file, or the chosen files as one set.
    virtual void ShowOpenDialog();
    // The folder chooser; opens the chosen folder's recordings as one set.
    void ShowOpenFolderDialog();

    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents();
    void AssemblePlayerDisplay(const QString& image_folder);
    void AssembleScreenGrid();
    // Every way of opening ends here: a refused request leaves the set on show as it was.
    bool Open(const OpenRequest& request);
    // Shows a loaded set and starts it; false when it had to report that it could not.
    bool AfterOpen(const OpenRequest& request);
    // Opens what the chooser or a drop named by URLs (the files of one set), when the bytes of
    // their names on disk are known; refuses them with a message when they are not.
    void OpenUrls(const QList<QUrl>& urls);
    void FormDestroy();
    void FormResize();
    void OpenBtnClick2();
    void StartupTimerTimer();
    void DispTimerTimer();
    // Returns where it went.
    double SkipSeconds(double jump_s);
    // What the keys and the cell menu do.
    void BindCommands();
    // What says and offers what the viewer is doing: the badge, the empty panel's hint, the
    // strip's tooltips, the loop, the recent sets and the window's size.
    void AssembleStatus();
    void DisplayButtonClick(TPlayerDisplay* sender, int code);
    void DisplayMovePlayPos(TPlayerDisplay* sender, int seconds);

    // Components.
    QWidget* MainPanel = nullptr;
    std::unique_ptr<VideoEdit> TheVideoEdit; // measures the channels of a set
    QWidget* BottomPanel = nullptr;
    TPNGComponent* GearH = nullptr;
    TPNGComponent* Gear = nullptr;
    TPNGComponent* FolderOpen = nullptr;
    TPNGComponent* FolderOpenH = nullptr;
    TQrPNGButton* OpenBtn = nullptr;
    TQrPNGButton* SettingsBtn = nullptr; // never shown
    QTimer* DispTimer = nullptr;
    QTimer* StartupTimer = nullptr;
    OnScreenMessage* Message = nullptr;           // over the video panel
    std::unique_ptr<SetSession> Session;          // the set on show and what works on it
    std::unique_ptr<TransportControls> Transport; // jumps, go to, steps and speed
    std::unique_ptr<CommandRouter> Router;        // the keys and the cell menu
    std::unique_ptr<WindowExtras> Extras;         // the badge, the loop, recent sets, placement

    std::string DataFolder;              // without a trailing separator
    std::string StartupFile;             // last non-empty argument; never cleared
    std::vector<std::string> StartupSet; // the files named after --set
    TPlayerDisplay* PlayerDisplay = nullptr;
    SetLoader* Loader = nullptr;
    bool CloseAfterLoad = false; // the window was closed while a set was loading
};

// The main window, while it exists.
extern TViewerMainF* ViewerMainF;
// The application title as it was when the main window was created: every error box's caption.
extern std::string AppTitle;
// The one video set and the one screen grid, from the main window's construction to its
// destruction; the grid goes first.
extern std::unique_ptr<VideoSet> TheVideoSet;
extern std::unique_ptr<ScreenGrid> TheScreenGrid;

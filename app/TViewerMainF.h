// The viewer's main window: the video panel above, the transport strip and the open button below;
// opens sets and turns the strip's events into playback commands. UI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CellControls;
class ChannelOffsets;
class CommandRouter;
class GridReview;
class MarkControls;
class OnScreenMessage;
class QTimer;
class ScreenGrid;
class SetLoader;
class SetMemory;
class SnapshotSaver;
class TPNGComponent;
class TPlayerDisplay;
class TQrPNGButton;
class VideoEdit;
class VideoSet;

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
    CellControls* GetCellControls() const { return Cells.get(); }
    SnapshotSaver* GetSnapshotSaver() const { return Snapshots.get(); }
    SetMemory* GetSetMemory() const { return Memory.get(); }
    const CommandRouter* GetCommandRouter() const { return Router.get(); }

    // Opens a video set; file_name is in the file system's encoding. False when it was not shown.
    bool OpenFile(const std::string& file_name);

protected:
    // A modal error box captioned with the application title.
    virtual void ShowError(const QString& message);
    // The file chooser; opens the chosen file.
    virtual void ShowOpenDialog();

    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents();
    void AssemblePlayerDisplay(const QString& image_folder);
    void AssembleScreenGrid();
    // Shows a loaded set and starts it; false when it had to report that it could not.
    bool AfterOpen(const std::string& file_name);
    // Opens the file the chooser or a drop named by text, when its bytes on disk are known;
    // refuses it with a message when they are not.
    void OpenNamedFile(const std::optional<std::string>& file_name, const QString& text);
    void FormDestroy();
    void FormResize();
    void OpenBtnClick2();
    void StartupTimerTimer();
    void DispTimerTimer();
    // Returns where it went.
    double SkipSeconds(double jump_s);
    // What the keys and the cell menu do.
    void BindCommands();
    // Steps every cell by a frame and says where on screen.
    void StepFrames(int frames, bool repeat);
    // Says the speed the grid was set to; nothing when it did not change.
    void ShowSpeed(std::optional<double> speed);
    // The repeats of a held step key, in one line.
    void LogHeldSteps();
    // A jump that says on screen where it went; the strip's 30 second jumps say nothing.
    void ShortJump(double jump_s);
    // Asks for a time and puts every cell there.
    void GoToTime();
    // The channels' offsets changed: the strip's length follows, and the set remembers them.
    void OffsetsChanged();
    void GoToLastViewed();
    void ForgetSet();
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
    OnScreenMessage* Message = nullptr;       // over the video panel
    std::unique_ptr<GridReview> Review;       // steps of the grid
    std::unique_ptr<CellControls> Cells;      // enlarging, zoom, sound and labels of single cells
    std::unique_ptr<SnapshotSaver> Snapshots; // the S and Ctrl+S keys
    std::unique_ptr<SetMemory> Memory;        // what is remembered of the set on show
    std::unique_ptr<ChannelOffsets> Offsets;  // the offset keys and boxes
    std::unique_ptr<MarkControls> Marks;      // the mark keys and box
    std::unique_ptr<CommandRouter> Router;    // the keys and the cell menu
    std::optional<double> LastViewed_s;       // offered when the set on show opened
    QString ShownSetFile;                     // the set on show, as opened
    int HeldSteps = 0;                        // repeats of a held step key not logged yet
    QString LastHeldStep;                     // where the last of them went

    std::string DataFolder;  // without a trailing separator
    std::string StartupFile; // last non-empty argument; never cleared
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

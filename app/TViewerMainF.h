// The viewer's main window: the video panel above, the transport strip below. UI thread only.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QTimer;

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

    // Opens a video set; false when it was not shown.
    bool OpenFile(const std::string& file_name);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormDestroy();
    void StartupTimerTimer();
    void ShowError(const QString& message);

    // Components.
    QWidget* MainPanel;
    QWidget* BottomPanel;
    QTimer* StartupTimer;

    std::string DataFolder;  // without a trailing separator
    std::string StartupFile; // last non-empty argument; never cleared
};

// The main window, while it exists.
extern TViewerMainF* ViewerMainF;
// The application title as it was when the main window was created: every error box's caption.
extern std::string AppTitle;

// Exports the range of the set on show: asks how (ExportDialog), runs the export off the UI thread
// with a progress box to cancel it, writes the .zip of the folder when asked, and says the outcome
// on screen and in the log, a failure in a box with the export's own words. UI thread only; the
// export runs on a thread of its own.
#pragma once

#include "ExportRequest.h"
#include "ExportZip.h"
#include "UiMailbox.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <variant>

class CommandRouter;
class ExportJob;
class OnScreenMessage;
class QProgressDialog;
class QWidget;
class SetMemory;
class ShownChannels;

class ExportControls : public QObject {
    Q_OBJECT
public:
    // set_file: the set on show, as opened; window: the boxes' parent.
    ExportControls(const ShownChannels& channels, SetMemory& memory, OnScreenMessage& message,
                   std::function<QString()> set_file, QWidget& window);
    // Ends an export under way.
    ~ExportControls() override;

    // Binds the export command.
    void Bind(CommandRouter& router);
    // Asks how to export the range and starts the export, unless one is under way.
    void Start();
    // Ends an export under way, leaving nothing of it (the set is about to go).
    void Stop();
    bool Busy() const { return static_cast<bool>(Job); }

private:
    struct Step {
        double fraction = 0.0; // of the whole, the .zip included
        bool zipping = false;
    };
    struct Finished {
        ExportResult result;
        std::size_t channels = 0;
        bool zip_asked = false;
        ExportZip::Result zip;
    };
    using Report = std::variant<Step, Finished>;

    void Run(ExportRequest request, bool zip);
    void Delivered(std::vector<Report> reports);
    void Done(const Finished& finished);
    // Said on screen and logged.
    void Say(const QString& text);

    const ShownChannels& Channels;
    SetMemory& Memory;
    OnScreenMessage& Message;
    std::function<QString()> SetFile;
    QWidget& Window;
    QPointer<QProgressDialog> Progress; // while exporting
    std::unique_ptr<ExportJob> Job;     // while exporting
    std::atomic<bool> ZipCancelled{false};
    std::thread Worker; // runs Job, then the .zip; joined once it has reported
    UiMailbox<Report> Mailbox;
};

// The scan of the set on show, on the window's side: starts the activity scanner on the threads
// playback leaves free, takes its reports on the window's thread, and keeps what it found in a
// map the timeline and the jumps read; one scan at a time, the last one's reports dropped when
// another starts or it is stopped. UI thread only (not thread-safe); the scanner's threads only
// post into its mailbox.
#pragma once

#include "ActivityMap.h"
#include "ActivityScanner.h"
#include "UiMailbox.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ActivityScan : public QObject {
    Q_OBJECT
public:
    // What one cell's playback decodes: its pictures' pixels a second.
    struct Decoding {
        double pixels_per_s = 0.0;
    };
    // One core decodes about a 1080p channel at 25 pictures a second at playing pace.
    static constexpr double kPixelsPerCore_s = 1920.0 * 1080.0 * 25.0;
    // The threads a scan may take on a machine of `cores` while cells decode this much: the cores
    // left when the window and the presenter have one and the cells' decoding its share, rounded
    // up; at least one (it runs at idle priority, so it still gives way).
    static unsigned ThreadsFor(unsigned cores, const std::vector<Decoding>& cells);

    // data_folder: where the scans' cache is kept.
    explicit ActivityScan(QString data_folder, QObject* parent = nullptr);
    ~ActivityScan() override;

    // Measures files (the channels, in their cells' order) into a new map; with an identity the
    // set's cache is read first and a whole measure kept.
    void Start(std::vector<std::string> files, const QString& identity, unsigned threads);
    // Cancels the scan; its map stays as far as it was measured, and nothing is kept.
    void Stop();
    // The set's cache is removed; a scan under way goes on measuring but keeps nothing.
    void Forget();

    // Null before the first Start.
    const std::shared_ptr<ActivityMap>& Map() const { return CurrentMap; }
    bool Running() const { return Scanner != nullptr && !Done; }
    // 0..1 while running.
    double Progress() const { return Fraction; }
    // The last scan's report, once it finished.
    const std::optional<ActivityScanner::Report>& Report() const { return Finished; }
    unsigned Threads() const { return ThreadCount; }

signals:
    // The map holds more, or the scan moved on or ended.
    void Changed();

private:
    struct Note {
        std::optional<double> fraction;                  // progress
        std::optional<ActivityScanner::Report> finished; // the end
    };
    void Launch(const QString& identity);
    void Take(std::vector<Note> notes);

    const QString DataFolder;
    UiMailbox<Note> Mailbox;
    std::vector<std::string> Files;
    QString Identity;
    unsigned ThreadCount = 1;
    std::shared_ptr<ActivityMap> CurrentMap;
    std::unique_ptr<ActivityScanner> Scanner;
    bool Done = false;
    double Fraction = 0.0;
    std::optional<ActivityScanner::Report> Finished;
};

/*
 * Builds the labelled states that the store and writer tests save and load back, with helpers that
 * read and write whole files byte for byte and list a folder including its hidden entries.
 * CapturedLog turns AppLog to a file in its own temporary folder and reads it back as plain
 * messages. The two PrintTo overloads are found by GoogleTest when it prints a failed comparison,
 * so a mismatch shows as text.
 */
#include "SetStateSamples.h"

#include "Logger.h"
#include "SetStateFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

std::vector<SampleState> SampleStates() {
    SetState offsets;
    offsets.SetOffsetMs("cam 1", 1500);
    offsets.SetOffsetMs("cam 2", -250);
    offsets.SetOffsetMs(QString::fromUtf8("Überwachung Tür"), -3'600'000);
    offsets.SetOffsetMs(QString::fromUtf8("监控摄像头 😀"), 3'600'000);

    SetState marks;
    marks.marks.Add(0.0, "start");
    marks.marks.Add(12.345, "quote \" and comma , here");
    marks.marks.Add(61.5, "two\nlines\r\nand a tab\t");
    marks.marks.Add(3600.25, QString::fromUtf8("=SUM(A1) – ünïcödé"));
    marks.marks.Add(7200.0, "");

    SetState view;
    view.last_position_s = 4321.125;
    view.speed = 0.125;
    view.enlarged_cell = 0;
    view.audible_cell = 31;
    view.labels_shown = false;
    view.zooms[0] = {1.0, 0.0, 1.0};
    view.zooms[7] = {8.0, 0.25, 0.75};
    view.zooms[31] = {2.5, 0.5, 0.5};

    SetState full = offsets;
    full.marks = marks.marks;
    full.last_position_s = 59.96;
    full.speed = 4.0;
    // The audible cell is set while the enlarged one stays unset, so the two must be kept
    // independently.
    full.audible_cell = 3; // no enlarged cell
    full.zooms = view.zooms;
    full.in_out = {12.345, 61.5};

    SetState in_only;
    // An in point at 0.0 with no out point tells a point set at the very start from one not set.
    in_only.in_out.in_s = 0.0;

    // "everything" has to stay last: tests take SampleStates().back() as the fullest state.
    return {
        {"nothing remembered", SetState{}}, {"offsets", offsets}, {"marks", marks}, {"view", view},
        {"an in point alone", in_only},     {"everything", full}};
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList NamesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

CapturedLog::CapturedLog() {
    AppLog.SetLogFile(dir_.filePath("viewer.log").toStdString(), 2);
}

// The body runs before dir_ is destroyed, so the log has left the folder by the time it is
// deleted.
CapturedLog::~CapturedLog() {
    AppLog.SetLogFile("", 0);
}

QStringList CapturedLog::Lines() const {
    QFile file(dir_.filePath("viewer.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // Each line starts with its date and time, then a space.
    for (QString& line : lines)
        line = line.section(' ', 2);
    // Fields 0 and 1, the date and the time, are gone; the spaces within the message remain.
    return lines;
}

void PrintTo(const Mark& mark, std::ostream* os) {
    *os << mark.time_s << " s \"" << mark.note.toStdString() << '"';
}

void PrintTo(const SetState& state, std::ostream* os) {
    *os << SetStateFile::Json(state).toStdString();
}

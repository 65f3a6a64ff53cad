/*
 * Starts the viewer over a temp folder holding one abandoned folder and one still in use, then
 * checks on disk and in the log that just the abandoned one went.
 */
#include "ExtractFolder.h"
#include "Logger.h"
#include "TViewerMainF.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(LeftoverSweep, StartingTheViewerRemovesWhatDeadViewersLeftAndNothingHeld) {
    QTemporaryDir dir;
    // Set before the window is built, as the data folder, and so the temp folder swept, is found
    // through it.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString temp = dir.path() + "/Quorvane/Tessarline/temp";
    ASSERT_TRUE(QDir().mkpath(temp + "/viewer-dead"));
    QFile dead_file(temp + "/viewer-dead/clip.wmv");
    ASSERT_TRUE(dead_file.open(QIODevice::WriteOnly));
    dead_file.close();

    // Stays in scope to the end of the test, so its folder is in use throughout the sweep.
    ExtractFolder held; // a viewer that is still running
    ASSERT_EQ(held.Create(temp.toStdString()), "");
    std::string error;
    ExtractFolder::PartFile part = held.CreatePart(error);
    ASSERT_EQ(part.Commit("playing.wmv"), "");

    { TViewerMainF form({}); }
    AppLog.SetLogFile("", 0);

    EXPECT_FALSE(QFile::exists(temp + "/viewer-dead"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(held.Path()) + "/playing.wmv"));
    QFile log(dir.path() + "/Quorvane/Tessarline/viewer.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(" Removed leftover " + temp + "/viewer-dead\r\n"))
        << text.toStdString();
    // The folder in use must not be mentioned at all, not even as a failed removal.
    EXPECT_FALSE(text.contains(QString::fromStdString(held.Path()))) << text.toStdString();
}

} // namespace

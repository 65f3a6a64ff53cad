// The command table: each action one row with its own name and keys, every row bound once the
// window is made; the help page and the README list exactly the keys the table has, each
// command's keys in one row of theirs, so that neither can drift from the shortcuts.
#include "CommandTable.h"

#include "CommandRouter.h"
#include "WindowExtras.h"
#include "WindowPlacement.h"
#include "WindowTestSupport.h"

#include <QFile>
#include <QKeySequence>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QString>
#include <gtest/gtest.h>

namespace {

QString readSource(const QString& path) {
    QFile file(QStringLiteral(TESSARLINE_SOURCE_DIR "/") + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The text between the first match of `from` and the next match of `to` after it.
QString section(const QString& text, const QString& from, const QString& to) {
    const qsizetype start = text.indexOf(from);
    EXPECT_GE(start, 0) << from.toStdString();
    const qsizetype end = text.indexOf(to, start + from.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

// The keys named in the first column of each table row that `row` finds, "A / B" naming two.
QList<QStringList> rowsOf(const QString& table, const QRegularExpression& row) {
    QList<QStringList> rows;
    for (const QRegularExpressionMatch& match : row.globalMatch(table)) {
        QStringList keys;
        for (const QString& key : match.captured(1).split(" / "))
            keys.append(key.trimmed());
        rows.append(keys);
    }
    return rows;
}

QSet<QString> keysOf(const QList<QStringList>& rows) {
    QSet<QString> keys;
    for (const QStringList& row : rows)
        for (const QString& key : row)
            keys.insert(key);
    return keys;
}

QSet<QString> tableKeys() {
    QSet<QString> keys;
    for (const CommandRow& row : kCommandTable)
        for (const QString& key : commands::KeysOf(row))
            keys.insert(key);
    return keys;
}

int keyCount() {
    int count = 0;
    for (const CommandRow& row : kCommandTable)
        count += static_cast<int>(commands::KeysOf(row).size());
    return count;
}

QString joined(const QSet<QString>& keys) {
    QStringList list(keys.begin(), keys.end());
    list.sort();
    return list.join(", ");
}

// Every command whose keys are not all in one of the rows.
QStringList splitCommands(const QList<QStringList>& rows) {
    QStringList split;
    for (const CommandRow& row : kCommandTable) {
        const QStringList keys = commands::KeysOf(row);
        if (keys.isEmpty())
            continue;
        bool together = false;
        for (const QStringList& listed : rows) {
            bool all = true;
            for (const QString& key : keys)
                all = all && listed.contains(key);
            together = together || all;
        }
        if (!together)
            split.append(row.name);
    }
    return split;
}

QList<QStringList> helpRows() {
    const QString keys = section(readSource("app/help/index.html"), "<h2 id=\"keys\">", "</table>");
    return rowsOf(keys, QRegularExpression("<tr><td>([^<]*)</td>"));
}

QList<QStringList> readmeRows() {
    const QString keys = section(readSource("README.md"), "### Keys", "\n## ");
    return rowsOf(keys,
                  QRegularExpression("^\\| ([^|]*[^| ]) \\|", QRegularExpression::MultilineOption));
}

TEST(KeyTable, EveryKeyIsOneKeySequence) {
    for (const CommandRow& row : kCommandTable)
        for (const QString& key : commands::KeysOf(row)) {
            const QKeySequence sequence(key);
            EXPECT_EQ(sequence.count(), 1) << key.toStdString();
            EXPECT_EQ(sequence.toString(QKeySequence::PortableText), key);
        }
    EXPECT_EQ(tableKeys().size(), keyCount()) << "a key of two commands";
}

TEST(KeyTable, EveryActionHasOneRowOfItsOwnName) {
    QSet<QString> names;
    for (int action = 0; action <= static_cast<int>(KeyAction::KeyList); ++action) {
        int rows = 0;
        for (const CommandRow& row : kCommandTable)
            rows += row.action == static_cast<KeyAction>(action) ? 1 : 0;
        EXPECT_EQ(rows, 1) << "action " << action;
        const CommandRow& row = commands::RowOf(static_cast<KeyAction>(action));
        EXPECT_EQ(row.action, static_cast<KeyAction>(action));
        EXPECT_TRUE(QRegularExpression("^[a-z]+(-[a-z]+)*$").match(row.name).hasMatch())
            << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), static_cast<qsizetype>(std::size(kCommandTable)));
}

TEST(KeyTable, KeysOfACellAreNumberedInTheirOrder) {
    EXPECT_EQ(commands::KeyOf(KeyAction::EnlargeCell, 0), "1");
    EXPECT_EQ(commands::KeyOf(KeyAction::EnlargeCell, 9), "0");
    EXPECT_EQ(commands::KeyOf(KeyAction::EnlargeCell, 10), "");
    EXPECT_EQ(commands::KeyOf(KeyAction::HearCell, 5), "A");
    EXPECT_EQ(commands::KeyOf(KeyAction::ForgetSet), "");
}

TEST(KeyTable, TheHelpPageListsEveryKey) {
    const QList<QStringList> rows = helpRows();
    EXPECT_EQ(joined(keysOf(rows)).toStdString(), joined(tableKeys()).toStdString());
    EXPECT_EQ(splitCommands(rows), QStringList());
}

TEST(KeyTable, TheReadmeListsEveryKey) {
    const QList<QStringList> rows = readmeRows();
    QSet<QString> expected = tableKeys();
    expected.insert("key"); // the heading
    EXPECT_EQ(joined(keysOf(rows)).toStdString(), joined(expected).toStdString());
    EXPECT_EQ(splitCommands(rows), QStringList());
}

class CommandsOfTheWindow : public windowtest::WindowFixture {};

TEST_F(CommandsOfTheWindow, EveryCommandIsBound) {
    const CommandRouter* router = form->GetCommandRouter();
    ASSERT_NE(router, nullptr);
    for (const CommandRow& row : kCommandTable)
        EXPECT_TRUE(router->Bound(row.action)) << row.name;
}

// A key held down repeats what moves the grid, and does what the window does (the help, a box,
// full screen) once: F1 held for a moment opened a browser for every repeat.
TEST_F(CommandsOfTheWindow, AHeldKeyRepeatsOnlyWhatMovesTheGrid) {
    QMap<QString, bool> repeats;
    for (const QShortcut* shortcut : form->findChildren<QShortcut*>())
        repeats[shortcut->key().toString()] = shortcut->autoRepeat();
    for (const char* key : {"F1", "Ctrl+O", "F11", "F", "Shift+F1", "Ctrl+R"})
        EXPECT_FALSE(repeats.value(key, true)) << key;
    for (const char* key : {"Right", "Shift+Left", "]", "PgDown", "Tab"})
        EXPECT_TRUE(repeats.value(key, false)) << key;
}

} // namespace

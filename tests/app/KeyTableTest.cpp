// The help page and the README list exactly the keys the main window has, so that neither can
// drift from the shortcuts.
#include "KeyTable.h"

#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <QSet>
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

// Every key named in the first column of the table rows that `row` finds, "A / B" naming two.
QSet<QString> keysOf(const QString& table, const QRegularExpression& row) {
    QSet<QString> keys;
    for (const QRegularExpressionMatch& match : row.globalMatch(table))
        for (const QString& key : match.captured(1).split(" / "))
            keys.insert(key.trimmed());
    return keys;
}

QSet<QString> tableKeys() {
    QSet<QString> keys;
    for (const KeyBinding& binding : kKeyTable)
        keys.insert(QString::fromLatin1(binding.key));
    return keys;
}

QString joined(const QSet<QString>& keys) {
    QStringList list(keys.begin(), keys.end());
    list.sort();
    return list.join(", ");
}

TEST(KeyTable, EveryKeyIsOneKeySequence) {
    for (const KeyBinding& binding : kKeyTable) {
        const QKeySequence sequence(QString::fromLatin1(binding.key));
        EXPECT_EQ(sequence.count(), 1) << binding.key;
        EXPECT_EQ(sequence.toString(QKeySequence::PortableText).toStdString(), binding.key);
    }
    EXPECT_EQ(tableKeys().size(), static_cast<qsizetype>(std::size(kKeyTable)));
}

TEST(KeyTable, TheHelpPageListsEveryKey) {
    const QString keys = section(readSource("app/help/index.html"), "<h2 id=\"keys\">", "</table>");
    const QSet<QString> listed = keysOf(keys, QRegularExpression("<tr><td>([^<]*)</td>"));
    EXPECT_EQ(joined(listed).toStdString(), joined(tableKeys()).toStdString());
}

TEST(KeyTable, TheReadmeListsEveryKey) {
    const QString keys = section(readSource("README.md"), "### Keys", "\n## ");
    const QSet<QString> listed = keysOf(
        keys, QRegularExpression("^\\| ([^|]*[^| ]) \\|", QRegularExpression::MultilineOption));
    QSet<QString> expected = tableKeys();
    expected.insert("key"); // the heading
    EXPECT_EQ(joined(listed).toStdString(), joined(expected).toStdString());
}

} // namespace

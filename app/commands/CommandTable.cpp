/*
 * Looks up rows of the command table and turns them into keys and words for the router, the menu
 * and tooltips. A row's keys are one string, split again at each call, and their order matters
 * because numbered keys stand for cells.
 */
#include "CommandTable.h"

#include <QCoreApplication>

namespace commands {

const CommandRow& RowOf(KeyAction action) {
    for (const CommandRow& row : kCommandTable)
        if (row.action == action)
            return row;
    // Every action has its row, as the table's test checks.
    return kCommandTable[0];
}

QStringList KeysOf(const CommandRow& row) {
    // Skipping empty parts makes "" an empty list rather than one empty key.
    return QString::fromLatin1(row.keys).split(' ', Qt::SkipEmptyParts);
}

QString KeyOf(KeyAction action, unsigned cell) {
    const CommandRow& row = RowOf(action);
    const QStringList keys = KeysOf(row);
    // For enlarge-cell, cell 2 gives "3", while cell 10 is past the ten keys and gives none.
    const unsigned index = row.target == Target::KeyCell ? cell : 0;
    return index < keys.size() ? keys[static_cast<qsizetype>(index)] : QString();
}

QString Description(const CommandRow& row) {
    QStringList words;
    // Equal wordings are listed once, as with "Reset zoom", whose two texts are the same.
    for (const char* text : {row.menu.text, row.menu.second_text, row.menu.on_text})
        if (text && !words.contains(QCoreApplication::translate("CellMenu", text)))
            words.push_back(QCoreApplication::translate("CellMenu", text));
    if (!words.isEmpty())
        return words.join(" / ").remove(QChar(0x2026));
    QString name = QString::fromLatin1(row.name).replace('-', ' ');
    name[0] = name[0].toUpper();
    return name;
}

QString KeysText(const CommandRow& row) {
    const QStringList keys = KeysOf(row);
    return keys.isEmpty() ? QString("menu") : keys.join(" / ");
}

QString Hint(KeyAction action) {
    const CommandRow& row = RowOf(action);
    const QString key = KeyOf(action);
    return key.isEmpty() ? Description(row) : Description(row) + " (" + key + ")";
}

} // namespace commands

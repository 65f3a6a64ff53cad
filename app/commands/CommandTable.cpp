#include "CommandTable.h"

namespace commands {

const CommandRow& RowOf(KeyAction action) {
    for (const CommandRow& row : kCommandTable)
        if (row.action == action)
            return row;
    // Every action has its row, as the table's test checks.
    return kCommandTable[0];
}

QStringList KeysOf(const CommandRow& row) {
    return QString::fromLatin1(row.keys).split(' ', Qt::SkipEmptyParts);
}

QString KeyOf(KeyAction action, unsigned cell) {
    const CommandRow& row = RowOf(action);
    const QStringList keys = KeysOf(row);
    const unsigned index = row.target == Target::KeyCell ? cell : 0;
    return index < keys.size() ? keys[static_cast<qsizetype>(index)] : QString();
}

} // namespace commands

/*
 * Draws a centred block of text on a panel by filtering the panel's paint events, without
 * subclassing it. Whether to draw comes from WasEmpty, which the constructor and Refresh take from
 * the callback; painting does not ask the callback, so a change shows only after a Refresh.
 */
#include "EmptyPanelHint.h"

#include "CommandTable.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int kTitlePixels = 20;
constexpr int kLinePixels = 14;
constexpr int kLineGap = 8;

} // namespace

EmptyPanelHint::EmptyPanelHint(QWidget& panel, std::function<bool()> empty)
    : QObject(&panel), Panel(panel), Empty(std::move(empty)) {
    // The callback is called here already, so what it reads must be ready before this object is
    // made.
    WasEmpty = Empty();
    Panel.installEventFilter(this);
}

QStringList EmptyPanelHint::Lines() {
    using commands::KeyOf;
    return {
        tr("No set open"),
        tr("%1 or the folder button below opens a set: a .zip of recordings, or a recording")
            .arg(KeyOf(KeyAction::Open)),
        tr("%1 opens a folder of recordings as one set, or drop one on this window")
            .arg(KeyOf(KeyAction::OpenFolder)),
        tr("%1 recent sets  \u00b7  %2 the keys  \u00b7  %3 help")
            .arg(KeyOf(KeyAction::RecentSets), KeyOf(KeyAction::KeyList), KeyOf(KeyAction::Help))};
}

void EmptyPanelHint::Refresh() {
    const bool empty = Empty();
    if (empty == WasEmpty)
        return;
    WasEmpty = empty;
    Panel.update();
}

bool EmptyPanelHint::eventFilter(QObject* watched, QEvent* event) {
    // Painted after the panel's black background; the cells, its children, paint over it.
    if (watched == &Panel && event->type() == QEvent::Paint && WasEmpty)
        Paint();
    // False lets the event go on to the panel, which still handles it itself.
    return false;
}

void EmptyPanelHint::Paint() {
    QPainter painter(&Panel);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList lines = Lines();
    QFont title = Panel.font();
    title.setPixelSize(kTitlePixels);
    title.setBold(true);
    QFont body = Panel.font();
    body.setPixelSize(kLinePixels);
    // The title's row is 20 + 2 * 8 = 36 high and each other row 14 + 8 = 22, so the four lines
    // take 102: in a panel 400 high they start at 149. In a panel well below that height top is
    // negative, and the block is cut off at both ends.
    const int height = kTitlePixels + kLineGap * 2 + (kLinePixels + kLineGap) * (lines.size() - 1);
    int top = (Panel.height() - height) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.setFont(i == 0 ? title : body);
        painter.setPen(i == 0 ? QColor(230, 230, 230) : QColor(170, 170, 170));
        const int line_height = i == 0 ? kTitlePixels + kLineGap * 2 : kLinePixels + kLineGap;
        painter.drawText(QRect(0, top, Panel.width(), line_height), Qt::AlignCenter, lines[i]);
        top += line_height;
    }
}

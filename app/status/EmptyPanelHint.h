// What the empty video panel says while no set is on show: how to open one, and where the recent
// sets and the keys are, painted on the panel itself (the cells cover it once a set is shown).
// UI thread only (not thread-safe).
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

class EmptyPanelHint : public QObject {
    Q_OBJECT
public:
    // empty: whether the panel has nothing on show (no set, none loading).
    EmptyPanelHint(QWidget& panel, std::function<bool()> empty);

    // Looks again whether the panel is empty, and repaints it when that changed.
    void Refresh();
    bool Shown() const { return WasEmpty; }
    // The lines painted, the first one larger.
    static QStringList Lines();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Paint();

    QWidget& Panel;
    const std::function<bool()> Empty;
    bool WasEmpty = false;
};

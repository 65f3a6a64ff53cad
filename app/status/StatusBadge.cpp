/*
 * Collects what is out of the ordinary into a list of texts and paints them in one rounded box.
 * Refresh drives it: ReadItems reads the grid, the zoom callback and the added items, the result
 * is kept in Shown, and paintEvent draws from Shown alone. Nothing here watches the grid or the
 * panel, so a change in either appears at the next Refresh.
 */
#include "StatusBadge.h"

#include "ScreenGrid.h"
#include "ShownChannels.h"
#include "StateTexts.h"

#include <QPainter>

namespace {

constexpr int kMargin = 12; // from the panel's top right corner
constexpr int kPadding = 6; // around the text
constexpr int kPixelSize = 14;
const QString kSeparator = QStringLiteral("  \u00b7  ");

} // namespace

StatusBadge::StatusBadge(QWidget& panel, const ScreenGrid& grid, const ShownChannels& channels,
                         std::function<double(unsigned)> zoom_of)
    : QWidget(&panel), Grid(grid), Channels(channels), ZoomOf(std::move(zoom_of)) {
    setObjectName("StatusBadge");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    QFont small = font();
    small.setPixelSize(kPixelSize);
    small.setBold(true);
    setFont(small);
    // Hidden explicitly, so that showing the panel does not show the badge before Refresh has
    // something to say.
    hide();
}

void StatusBadge::AddItem(Item item) {
    Extra.push_back(std::move(item));
}

QStringList StatusBadge::ReadItems() const {
    QStringList items;
    // Without cells the added items are left out too.
    if (!Grid.HasCells())
        return items;
    // The strip shows a stopped grid with the pause bars, as a paused one, while the cells keep
    // the pictures they had.
    if (Grid.GetState() == GridState::Stopped)
        items.push_back("Stopped");
    if (Grid.GetSpeed() != 1.0)
        items.push_back(statetext::Speed(Grid.GetSpeed()));
    // While muted, the volume is left out even when it is not 1.0.
    if (Grid.GetMuted())
        items.push_back("Muted");
    else if (Grid.GetVolume() != 1.0)
        items.push_back(statetext::Volume(Grid.GetVolume()));
    // Cells count from 0 here and from 1 for people: cell 2 without a channel reads "cell 3".
    const auto name = [this](unsigned cell) {
        const std::optional<ShownChannel> channel = Channels.Of(cell);
        return channel ? channel->full_name : QString("cell %1").arg(cell + 1);
    };
    const std::optional<unsigned> enlarged = Grid.GetEnlargedCell();
    for (unsigned cell = 0; cell < Grid.GetCells().size(); ++cell) {
        // With one cell enlarged, the zoom of the others is not listed.
        if (enlarged && cell != *enlarged)
            continue;
        if (const double zoom = ZoomOf(cell); zoom > 1.0)
            items.push_back(QString("%1 (%2)").arg(statetext::Zoom(zoom), name(cell)));
    }
    if (const std::optional<unsigned> heard = Grid.GetAudibleCell();
        heard && *heard != Grid.GetMainIndex())
        items.push_back("Hearing " + name(*heard));
    for (const Item& item : Extra)
        if (const QString text = item(); !text.isEmpty())
            items.push_back(text);
    return items;
}

void StatusBadge::Refresh() {
    const QStringList items = ReadItems();
    if (items.isEmpty()) {
        Shown.clear();
        hide();
        return;
    }
    const QWidget* panel = parentWidget();
    const QSize text_size = fontMetrics().size(Qt::TextSingleLine, items.join(kSeparator));
    const int width = text_size.width() + 2 * kPadding;
    // For a text of 100 by 17 in a panel 800 wide, the box is 112 by 29 with its left edge at 676.
    // The place is compared as well as the items, so a resized panel moves the badge even though
    // its text is the same.
    const QRect place(panel->width() - kMargin - width, kMargin, width,
                      text_size.height() + 2 * kPadding);
    if (items != Shown || geometry() != place) {
        Shown = items;
        setGeometry(place);
        update();
    }
    show();
    // Keeps the badge above siblings that were added or raised since the last call.
    raise();
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(rect(), 5, 5);
    painter.setPen(QColor(255, 214, 90));
    painter.drawText(rect(), Qt::AlignCenter, Shown.join(kSeparator));
}

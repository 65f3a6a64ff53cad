#include "OnScreenMessage.h"

#include "GridTimer.h"
#include "GridTimerSource.h"
#include "SafeText.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kMargin = 12; // from the panel's top left corner
constexpr int kPadding = 8; // around the text
constexpr int kPixelSize = 18;

} // namespace

OnScreenMessage::OnScreenMessage(QWidget& panel, GridTimerSource& timers, int shown_ms, int fade_ms)
    : QWidget(&panel), Shown_ms(shown_ms), Fade_ms(std::clamp(fade_ms, 0, shown_ms)) {
    setObjectName("OnScreenMessage");
    // Clicks go on to the cells beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    QFont big = font();
    big.setPixelSize(kPixelSize);
    big.setBold(true);
    setFont(big);
    FadeTimer = timers.createRepeating([this](GridTimer&) { Step(); });
    hide();
}

OnScreenMessage::~OnScreenMessage() = default;

void OnScreenMessage::Show(const QString& text, int shown_ms) {
    // Notes and names come from outside: a control or a direction mark in them is shown as an
    // escape, never turning the text round or hiding part of it.
    Message = SafeText::Shown(text);
    Current_ms = std::max(shown_ms > 0 ? shown_ms : Shown_ms, Fade_ms);
    Elapsed_ms = 0;
    // A long text (a path) keeps its start and its end, where the reason is, within the panel.
    const int room = parentWidget()->width() - 2 * (kMargin + kPadding);
    Drawn = fontMetrics().elidedText(Message, Qt::ElideMiddle, std::max(room, 0));
    const QSize text_size = fontMetrics().size(Qt::TextSingleLine, Drawn);
    setGeometry(kMargin, kMargin, text_size.width() + 2 * kPadding,
                text_size.height() + 2 * kPadding);
    show();
    raise();
    update();
    FadeTimer->start(kStep_ms);
}

void OnScreenMessage::Clear() {
    FadeTimer->stop();
    Message.clear();
    hide();
}

double OnScreenMessage::Opacity() const {
    if (!isVisible())
        return 0.0;
    const int fading_ms = Elapsed_ms - (Current_ms - Fade_ms);
    if (fading_ms <= 0)
        return 1.0;
    return std::max(0.0, 1.0 - static_cast<double>(fading_ms) / Fade_ms);
}

void OnScreenMessage::Step() {
    Elapsed_ms += kStep_ms;
    if (Elapsed_ms >= Current_ms) {
        Clear();
        return;
    }
    update();
}

void OnScreenMessage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(Opacity());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(rect(), 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, Drawn);
}

/*
 * Builds a one-line entry box whose accept override lets OK close it only with a target that could
 * be read. The text goes to TimeEntry::Parse together with the limits given at construction. A
 * refusal appears in the error label, hidden until then, while a success fills the two targets
 * before the base class closes the box.
 */
#include "GoToDialog.h"

#include "TimeEntry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

GoToDialog::GoToDialog(double duration_s, double frame_rate_hz, double frame_origin_s,
                       std::optional<long> last_frame, const QString& counted_name, QWidget* parent)
    : QDialog(parent), Duration_s(duration_s), FrameRate_hz(frame_rate_hz),
      FrameOrigin_s(frame_origin_s), LastFrame(last_frame) {
    setObjectName("GoToDialog");
    setWindowTitle(tr("Go to"));
    auto* layout = new QVBoxLayout(this);
    const QString frames_of =
        counted_name.isEmpty() ? QString() : tr(" of %1, the counted cell").arg(counted_name);
    // Both texts go in through one arg call, so a channel name that holds "%2" is not itself
    // filled in.
    layout->addWidget(new QLabel(tr("Time (1:02:03.040, 12:30, 95.5) or frame number%1 (#2375), "
                                    "up to %2:")
                                     .arg(frames_of, TimeEntry::Format(duration_s)),
                                 this));
    Entry = new QLineEdit(this);
    Entry->setObjectName("TimeEntry");
    layout->addWidget(Entry);
    Error = new QLabel(this);
    Error->setObjectName("TimeError");
    QPalette red = Error->palette();
    red.setColor(QPalette::WindowText, QColor(176, 0, 0));
    Error->setPalette(red);
    Error->hide();
    layout->addWidget(Error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GoToDialog::reject);
    layout->addWidget(buttons);
    // A new text is not yet wrong.
    connect(Entry, &QLineEdit::textEdited, Error, &QLabel::hide);
}

void GoToDialog::accept() {
    const TimeEntry::Result result =
        TimeEntry::Parse(Entry->text(), Duration_s, FrameRate_hz, FrameOrigin_s, LastFrame);
    if (!result.seconds) {
        Error->setText(result.error);
        Error->show();
        Entry->setFocus();
        // With the whole text selected, the next key typed replaces it, and that edit hides the
        // error again.
        Entry->selectAll();
        return;
    }
    // Both are set only here, so a cancelled box leaves them empty.
    Target_s = result.seconds;
    TargetFrame = result.frame;
    QDialog::accept();
}

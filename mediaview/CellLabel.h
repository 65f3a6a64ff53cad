// A cell's label: its channel's name, its offset on the grid's clock when it has one, the media
// time of the picture it shows and, on the audible cell, a speaker mark, small in the cell's
// bottom-left corner on a translucent dark plate, so that the white text reads on bright and dark
// pictures alike. Only ever painted on screen, over the picture: saved pictures are made from
// decoded frames and never carry it. A plain value; not thread-safe.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

class CellLabel {
public:
    // Where the parts of a label go in a cell.
    struct Layout {
        QRect plate;   // the dark plate behind everything; empty when the cell is too small
        QRect speaker; // the speaker mark; empty on a silent cell
        QRect text;    // the name, the offset and the time
        QString shown; // the text as it fits: the name shortened with "…" first
    };

    void setName(const QString& name) { name_ = name; }
    const QString& name() const { return name_; }
    // How much later than the grid's other channels this one is shown; 0: not mentioned.
    void setOffset(double offset_s) { offset_s_ = offset_s; }
    double offset() const { return offset_s_; }
    void setAudible(bool audible) { audible_ = audible; }
    bool audible() const { return audible_; }
    // Frame numbers are counted in this cell's frames: "# " goes before its name.
    void setCounted(bool counted) { counted_ = counted; }
    bool counted() const { return counted_; }

    // The label's font for a cell that high: small, growing a little with the cell.
    static QFont font(int cell_height);
    // time_s: the media time of the picture shown, none when the cell shows no picture.
    Layout layout(const QRect& cell, std::optional<double> time_s) const;
    void paint(QPainter& painter, const QRect& cell, std::optional<double> time_s) const;

private:
    QString name_;
    double offset_s_ = 0.0;
    bool audible_ = false;
    bool counted_ = false;
};

// The small pictures shown while the pointer hovers the position bar or the timeline: the main
// cell's picture at the hovered time, or every cell's as a small grid, with the time under them;
// a cell without a picture there is black. It stands above the point it is placed at, inside the
// window, and takes no input. UI thread only (not thread-safe).
#pragma once

#include "PreviewReader.h"

#include <QString>
#include <QWidget>
#include <vector>

class PreviewPopup : public QWidget {
    Q_OBJECT
public:
    // The box one picture fits when it is shown alone; a grid's tiles share a wider one.
    static constexpr int kSingleWidth = 160;
    static constexpr int kSingleHeight = 120;
    static constexpr int kGridWidth = 480;

    explicit PreviewPopup(QWidget& window);

    // `tiles` pictures from now on, the time under them; the pictures shown so far stay until
    // their tiles get others.
    void SetTiles(std::size_t tiles, const QString& time_text);
    void SetPicture(std::size_t tile, PreviewReader::Picture picture);
    std::size_t Tiles() const { return Pictures.size(); }
    const PreviewReader::Picture& PictureOf(std::size_t tile) const { return Pictures.at(tile); }
    const QString& TimeText() const { return Time; }
    // Stands centred above `point` of the window, inside it.
    void PlaceAbove(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize TileSize() const;
    int Columns() const;

    std::vector<PreviewReader::Picture> Pictures;
    QString Time;
};

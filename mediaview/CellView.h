// What a grid cell's picture area offers the grid and the cell controls, whatever paints it: the
// label over it, black while its channel has no picture, its pictures frozen while cells seek
// together, and its zoom. Implementations are used on the UI thread only (not thread-safe).
#pragma once

#include <QPointF>

class QString;

class CellView {
public:
    virtual ~CellView() = default;

    // The label: the channel's name, the time of the picture shown, a speaker mark while the
    // cell is the audible one and a "#" on the cell frames are counted in; painted only while
    // shown.
    virtual void setLabel(const QString& name) = 0;
    // How much later than the others the cell's channel is shown; 0: not mentioned.
    virtual void setLabelOffset(double offset_s) = 0;
    virtual void setAudible(bool audible) = 0;
    // The cell whose frames the grid's frame numbers count: its name has a "#" before it.
    virtual void setCounted(bool counted) = 0;
    virtual void setLabelsShown(bool shown) = 0;

    // While frozen, the cell goes on showing the picture it shows; the pictures presented
    // meanwhile are kept, and the newest appears once it thaws. Cells seeking together are frozen
    // until each has its picture of the new position, so that all change at once.
    virtual void setFrozen(bool frozen) = 0;
    // While set, the cell shows black (the label without a time), whatever it is given: its
    // channel has no picture at the grid's time. The pictures presented meanwhile are kept for
    // when it shows pictures again. Frozen, the change shows once it thaws.
    virtual void setNoPicture(bool none) = 0;

    // 1 (the whole picture) to 8.
    virtual double zoom() const = 0;
    virtual void resetZoom() = 0;
    // The point of the picture at the cell's centre, and a zoom shown again on such a point.
    virtual QPointF zoomCentre() const = 0;
    virtual void zoomOn(double zoom, QPointF centre) = 0;

protected:
    CellView() = default;
    CellView(const CellView&) = default;
    CellView& operator=(const CellView&) = default;
};

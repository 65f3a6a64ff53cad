// A stand-in for a cell's picture area that keeps what the grid last told it, for the grid's
// tests on scripted players. Single-threaded (not thread-safe).
#pragma once

#include "CellView.h"

#include <QString>

// The grid writes through the CellView overrides and a test reads the same fields back through the
// plain getters. Nothing is drawn, limited or reported back.
class FakeCellView : public CellView {
public:
    void setLabel(const QString& name) override { label_ = name; }
    void setLabelOffset(double offset_s) override { offset_s_ = offset_s; }
    void setAudible(bool audible) override { audible_ = audible; }
    void setCounted(bool counted) override { counted_ = counted; }
    void setLabelsShown(bool shown) override { labels_shown_ = shown; }
    void setFrozen(bool frozen) override { frozen_ = frozen; }
    void setNoPicture(bool none) override { no_picture_ = none; }
    double zoom() const override { return zoom_; }
    // Goes through zoomOn so that zoom and centre change together, back to the values the fields
    // start with.
    void resetZoom() override { zoomOn(1.0, QPointF(0.5, 0.5)); }
    QPointF zoomCentre() const override { return centre_; }
    // Both values are kept exactly as given: a zoom of 4 about a centre outside the picture is
    // read back unchanged.
    void zoomOn(double zoom, QPointF centre) override {
        zoom_ = zoom;
        centre_ = centre;
    }

    const QString& label() const { return label_; }
    double labelOffset() const { return offset_s_; }
    bool audible() const { return audible_; }
    bool counted() const { return counted_; }
    bool labelsShown() const { return labels_shown_; }
    bool frozen() const { return frozen_; }
    bool noPicture() const { return no_picture_; }

private:
    QString label_;
    double offset_s_ = 0.0;
    // The flags start as false, so a true proves that the grid set it, while a false may also mean
    // that it was never told.
    bool audible_ = false;
    bool counted_ = false;
    bool labels_shown_ = false;
    bool frozen_ = false;
    bool no_picture_ = false;
    double zoom_ = 1.0;
    QPointF centre_{0.5, 0.5};
};

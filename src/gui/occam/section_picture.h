// Drawing of the results viewer's pictures: the resistivity section of an
// iteration with its distance and depth scales, sites and colour bar, and
// the misfit pseudosections. Each returns an image and the mapping the
// mouse read-outs use.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

#include "occam/model_section.h"
#include "occam/response_views.h"

namespace occam {

// The colour of an entry of the model's colour table.
QColor palette_colour(const occam::ModelPalette& palette, int index);

struct SectionPicture {
    QImage image;
    occam::SectionMapping mapping;                // in pixels of the image
    QRect plot;                                   // the section's rectangle in the image
    std::vector<occam::ColourBarMark> bar_marks;  // the colour bar's marks, in pixels
};

// The section with its frame: distance along the top and bottom, depth at the
// left, the sites as triangles on the surface and the colour bar at the
// right. Blocks are drawn in the colour of their value's entry; with
// `draw_mesh` each gets a black outline.
SectionPicture draw_section(const occam::ModelSection& section, const occam::ModelPalette& palette,
                            const occam::SectionLimits& limits, bool draw_mesh, bool log_depth,
                            const std::vector<double>& site_offsets, const QSize& size,
                            const QFont& font);

// An empty picture that says why nothing is drawn.
QImage draw_empty_picture(const QSize& size, const QString& why, const QFont& font);

// A misfit pseudosection: a caption and a legend of the colours from -6 to
// 6 in its top strip (misfit_caption_height high), then one box per site and
// frequency in the colour of its misfit's entry.
int misfit_caption_height(const QFont& font);
QImage draw_misfit_picture(const std::vector<occam::MisfitBox>& boxes,
                           const occam::ModelPalette& palette, const QSize& size,
                           const QString& caption, const QFont& font);

}  // namespace occam
